// Open and Add of the "Файл" menu.
#include "workspace/open_commands.h"

#include "error.h"
#include "peaks/stats_compute.h"
#include "spectra/spectrs_reader.h"
#include "spectra/text_spectrum.h"
#include "workspace/peak_commands.h"
#include "workspace/spectrum_loading.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kestrane {

namespace {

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
        SearchPeaks(ws);
    }
    RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
    countStatus = ws.SpectrumCountStatusText();
}

void ReadWithHooks(Workspace& ws, const std::filesystem::path& path, int filterIndex,
                   const OpenHooks& hooks) {
    if (hooks.RunLong) {
        hooks.RunLong([&] { ReadSpectrumFile(ws, path, filterIndex); });
    } else {
        ReadSpectrumFile(ws, path, filterIndex);
    }
}

// Add's read: a failed read takes nothing away (the peak marks come back, so the labels stay),
// and its message names the file and the reader tried.
void AddWithHooks(Workspace& ws, const std::filesystem::path& path, int filterIndex,
                  const OpenHooks& hooks) {
    auto marks = ws.PeakMarks;
    ClearPeakMarks(ws);
    try {
        ReadWithHooks(ws, path, filterIndex, hooks);
    } catch (const Error& e) {
        ws.PeakMarks = std::move(marks);
        throw Error(std::string(e.what()) + "\nФайл: " + path.string() + "\nЧтение: " +
                    (filterIndex == 1 ? "текстовый спектр" : "контейнер спектров (.spectrs)"));
    }
}

} // namespace

void ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path, int filterIndex) {
    if (filterIndex == 1) {
        LoadTextSpectrum(ws, path);
    } else {
        LoadContainerSpectra(ws, path);
    }
}

void OpenSpectrumFile(Workspace& ws, Prompts& prompts, SpectrumFileDialog& dialog,
                      std::string& countStatus, const OpenHooks& hooks) {
    auto choice = AskForFile(prompts, dialog);
    if (!choice) {
        return;
    }
    ResetAll(ws);
    ws.Spectra.clear();
    countStatus = ws.SpectrumCountStatusText();
    ReadWithHooks(ws, choice->Path, choice->FilterIndex, hooks);
    RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
    countStatus = ws.SpectrumCountStatusText();
}

void AddSpectrumFile(Workspace& ws, Prompts& prompts, SpectrumFileDialog& dialog,
                     std::string& countStatus, const OpenHooks& hooks) {
    auto choice = AskForFile(prompts, dialog);
    if (!choice) {
        return;
    }
    AddWithHooks(ws, choice->Path, choice->FilterIndex, hooks);
    FinishAdd(ws, countStatus);
}

void AddDroppedSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                            std::string& countStatus, const OpenHooks& hooks) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    AddWithHooks(ws, path, ext == ".spectrs" ? 2 : 1, hooks);
    FinishAdd(ws, countStatus);
}

} // namespace kestrane
