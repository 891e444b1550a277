// Open and Add of the "Файл" menu.
#include "workspace/open_commands.h"

#include "error.h"
#include "peaks/stats_compute.h"
#include "spectra/spectrs_reader.h"
#include "spectra/text_spectrum.h"
#include "workspace/command_table.h"
#include "workspace/peak_commands.h"
#include "workspace/spectrometer_loading.h"
#include "workspace/spectrum_loading.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kestrane {

namespace {

// On cancel the user is told and nullopt comes back; a choice is stored in the dialog settings, so
// the next dialog opens with the same file and type.
std::optional<FileChoice> AskForFile(Prompts& prompts, SpectrumFileDialog& dialog) {
    auto choice = prompts.OpenFile(dialog.Settings);
    if (!choice) {
        prompts.Information(kNoFileChosen);
        return std::nullopt;
    }
    dialog.Settings.FileName = choice->Path;
    dialog.Settings.FilterIndex = choice->FilterIndex;
    return choice;
}

// Add's steps after the reader, shared by the dialog and the drop.
void FinishAdd(Workspace& ws, std::string& countStatus) {
    // A text in cell (1, 0) means a peak search filled the grid: search the new spectra too.
    if (!ws.Stats.Cell(1, 0).empty()) {
        // SearchPeaks clears every mark and searches all spectra, old and new.
        SearchPeaks(ws);
    }
    RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
    countStatus = ws.SpectrumCountStatusText();
}

// Without a RunLong hook the work runs here, and its exceptions reach the caller directly.
void RunWithHooks(const OpenHooks& hooks, const std::function<void()>& work) {
    if (hooks.RunLong) {
        hooks.RunLong(work);
    } else {
        work();
    }
}

void AttachRead(Workspace& ws, const std::filesystem::path& path, spectra::SpectrumFileRead read,
                const OpenHooks& hooks) {
    // The summary is taken first because the read is moved into the workspace on the next line.
    const std::string summary = ReadSummary(path.string(), read);
    AttachFileSpectra(ws, std::move(read));
    if (hooks.Note) {
        hooks.Note(summary);
    }
}

std::vector<std::string> ReadByType(Workspace& ws, const std::filesystem::path& path,
                                    int filterIndex, const OpenHooks& hooks) {
    // The text reader goes first; if it throws and the delimited reader gives nothing, the bare
    // throw re-raises the text reader's Error.
    if (ReadsAsText(path, filterIndex)) {
        try {
            LoadTextSpectrum(ws, path);
        } catch (const Error&) {
            auto read = ReadAsDelimitedText(path);
            if (!read) {
                throw;
            }
            AttachRead(ws, path, std::move(*read), hooks);
        }
        // Text reads give no warnings.
        return {};
    }
    return LoadContainerSpectra(ws, path);
}

std::vector<std::string> ReadWithHooks(Workspace& ws, const std::filesystem::path& path,
                                       int filterIndex, const OpenHooks& hooks) {
    std::vector<std::string> warnings;
    // The lambda returns nothing, so the warnings come out through the captured vector.
    RunWithHooks(hooks, [&] { warnings = ReadByType(ws, path, filterIndex, hooks); });
    return warnings;
}

void Warn(Prompts& prompts, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        prompts.Warning(warning);
    }
}

// A spectrometer file is read whole before anything changes, so one that does not read is
// refused with the session as it was.
std::optional<spectra::SpectrumFileRead> ReadSpectrometerFirst(const std::filesystem::path& path,
                                                               const OpenHooks& hooks) {
    // An empty result sends the caller on to the reader of the chosen type.
    std::optional<spectra::SpectrumFileRead> read;
    try {
        RunWithHooks(hooks, [&] { read = ReadRecognizedSpectrometerFile(path); });
    } catch (const Refusal&) {
        // A Refusal passes through unchanged; any other Error becomes a Refusal with the same
        // message.
        throw;
    } catch (const Error& e) {
        throw Refusal(e.what());
    }
    return read;
}

// Add's read: a failed read takes nothing away (the peak marks come back, so the labels stay),
// and its message names the file and the reader tried. A spectrometer file is recognised by
// its content first. Returns the reader's warnings.
std::vector<std::string> AddWithHooks(Workspace& ws, const std::filesystem::path& path,
                                      int filterIndex, const OpenHooks& hooks) {
    // The spectrometer read comes before the marks are cleared, so a refused file leaves the marks
    // in place.
    auto spectrometer = ReadSpectrometerFirst(path, hooks);
    // A copy kept so a failed read can put the marks back.
    auto marks = ws.PeakMarks;
    ClearPeakMarks(ws);
    if (spectrometer) {
        AttachRead(ws, path, std::move(*spectrometer), hooks);
        return {};
    }
    // The count tells afterwards whether the failed read attached any spectra.
    const std::size_t count = ws.Spectra.size();
    try {
        return ReadWithHooks(ws, path, filterIndex, hooks);
    } catch (const Error& e) {
        ws.PeakMarks = std::move(marks);
        const std::string message =
            std::string(e.what()) + "\nФайл: " + path.string() + "\nЧтение: " +
            (ReadsAsText(path, filterIndex) ? "текстовый спектр" : "контейнер спектров (.spectrs)");
        // A container's spectra before the bad one stay; with none, nothing changed.
        if (ws.Spectra.size() == count) {
            // Nothing was attached, so the session is as it was.
            throw Refusal(message);
        }
        // Some spectra stayed, so this is a plain Error rather than a Refusal.
        throw Error(message);
    }
}

} // namespace

// Filter 1 means text, 2 or anything at or below 0 means container, and higher filters go by the
// extension. Example: filter 3 with "A.SPECTRS" lowers to ".spectrs" and gives false; "a.csv"
// gives true.
bool ReadsAsText(const std::filesystem::path& path, int filterIndex) {
    if (filterIndex <= 2) {
        return filterIndex == 1;
    }
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension != ".spectrs";
}

std::vector<std::string> ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                                          int filterIndex) {
    // Empty hooks run the read on this thread and send no note.
    return ReadByType(ws, path, filterIndex, {});
}

void OpenSpectrumFile(Workspace& ws, Prompts& prompts, SpectrumFileDialog& dialog,
                      std::string& countStatus, const OpenHooks& hooks) {
    auto choice = AskForFile(prompts, dialog);
    if (!choice) {
        return;
    }
    // The spectrometer read comes before ResetAll, so a refused file leaves the session untouched.
    auto spectrometer = ReadSpectrometerFirst(choice->Path, hooks);
    ResetAll(ws);
    ws.Spectra.clear();
    // The status is set right after clearing, so a reader that throws leaves it showing the empty
    // set.
    countStatus = ws.SpectrumCountStatusText();
    std::vector<std::string> warnings;
    if (spectrometer) {
        AttachRead(ws, choice->Path, std::move(*spectrometer), hooks);
    } else {
        warnings = ReadWithHooks(ws, choice->Path, choice->FilterIndex, hooks);
    }
    // No peak search here: ResetAll has cleared the marks and the grid.
    RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
    countStatus = ws.SpectrumCountStatusText();
    Warn(prompts, warnings);
}

void AddSpectrumFile(Workspace& ws, Prompts& prompts, SpectrumFileDialog& dialog,
                     std::string& countStatus, const OpenHooks& hooks) {
    auto choice = AskForFile(prompts, dialog);
    if (!choice) {
        return;
    }
    const std::vector<std::string> warnings =
        AddWithHooks(ws, choice->Path, choice->FilterIndex, hooks);
    // Reached only when AddWithHooks did not throw.
    FinishAdd(ws, countStatus);
    Warn(prompts, warnings);
}

void PutFileRead(Workspace& ws, const std::filesystem::path& path, spectra::SpectrumFileRead read,
                 bool replace, std::string& countStatus, const OpenHooks& hooks) {
    // Replace follows Open's steps after its read, and the other branch follows Add's, with the
    // given read in place of a reader.
    if (replace) {
        ResetAll(ws);
        ws.Spectra.clear();
        AttachRead(ws, path, std::move(read), hooks);
        RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
        countStatus = ws.SpectrumCountStatusText();
    } else {
        ClearPeakMarks(ws);
        AttachRead(ws, path, std::move(read), hooks);
        FinishAdd(ws, countStatus);
    }
}

void AddDroppedSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                            std::string& countStatus, const OpenHooks& hooks) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // ".spectrs" maps to filter 2 (container) and anything else to filter 1 (text), the two
    // filters that ReadsAsText decides without the extension.
    AddWithHooks(ws, path, ext == ".spectrs" ? 2 : 1, hooks);
    FinishAdd(ws, countStatus);
}

} // namespace kestrane
