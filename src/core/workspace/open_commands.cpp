// Open and Add of the "Файл" menu.
#include "workspace/open_commands.h"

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

std::vector<std::string> ReadWithHooks(Workspace& ws, const std::filesystem::path& path,
                                       int filterIndex, const OpenHooks& hooks) {
    std::vector<std::string> warnings;
    if (hooks.RunLong) {
        hooks.RunLong([&] { warnings = ReadSpectrumFile(ws, path, filterIndex); });
    } else {
        warnings = ReadSpectrumFile(ws, path, filterIndex);
    }
    return warnings;
}

void Warn(Prompts& prompts, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        prompts.Warning(warning);
    }
}

} // namespace

std::vector<std::string> ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                                          int filterIndex) {
    if (filterIndex == 1) {
        LoadTextSpectrum(ws, path);
        return {};
    }
    return LoadContainerSpectra(ws, path);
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
    const auto warnings = ReadWithHooks(ws, choice->Path, choice->FilterIndex, hooks);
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
    ClearPeakMarks(ws);
    const auto warnings = ReadWithHooks(ws, choice->Path, choice->FilterIndex, hooks);
    FinishAdd(ws, countStatus);
    Warn(prompts, warnings);
}

void AddDroppedSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                            std::string& countStatus, const OpenHooks& hooks) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ClearPeakMarks(ws);
    ReadWithHooks(ws, path, ext == ".spectrs" ? 2 : 1, hooks);
    FinishAdd(ws, countStatus);
}

} // namespace kestrane
