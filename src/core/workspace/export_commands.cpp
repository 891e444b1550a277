// The main window's export commands.
#include "workspace/export_commands.h"

#include "peaks/exports.h"
#include "text/atomic_file.h"
#include "text/cp1251.h"
#include "workspace/workspace.h"

namespace kestrane {
namespace {

// This is the only message the exports show when their save dialog is cancelled.
constexpr const char* kNotSaved = "Сохранение не произведено!";

// All three exports share this path. It asks with the preset file name, and only when a path comes
// back is the UTF-8 text converted to CP1251 and written atomically.
void ExportWith(Prompts& prompts, const char* fileName, const std::string& utf8,
                bool tellWhenCancelled) {
    const auto choice = prompts.SaveFile(SaveDataDialog(fileName));
    if (!choice) {
        // ExportStats passes false, so a cancelled stats export says nothing.
        if (tellWhenCancelled)
            prompts.Information(kNotSaved);
        return;
    }
    text::WriteFileAtomically(choice->Path, text::Utf8ToCp1251(utf8));
}

} // namespace

FileDialogSpec SaveDataDialog(const std::string& fileName) {
    FileDialogSpec dialog;
    dialog.Title = "Сохранить пики как";
    dialog.Filter = "Text Files (*.txt)|*.txt";
    dialog.DefaultExt = "*.txt";
    dialog.FileName = fileName;
    return dialog;
}

void ExportPeaks(const Workspace& ws, Prompts& prompts) {
    // An empty table returns before the dialog, so nothing is asked or written.
    if (ws.PeakTable.empty())
        return;
    ExportWith(prompts, "Peaks.txt", PeaksFileText(ws.PeakTable, ws.PeakIntensity.Rule), true);
}

void ExportPeaksForOrigin(const Workspace& ws, Prompts& prompts) {
    if (ws.PeakTable.empty())
        return;
    ExportWith(prompts, "PeaksForOrigin.txt",
               PeaksForOriginFileText(ws.PeakTable, ws.PeakIntensity.Rule), true);
}

void ExportStats(const Workspace& ws, Prompts& prompts) {
    // There is no emptiness check here; whatever StatsFileText produces is offered for saving.
    ExportWith(prompts, "Stats.txt", StatsFileText(ws.Stats), false);
}

} // namespace kestrane
