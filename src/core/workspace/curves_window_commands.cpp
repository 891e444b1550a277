// Building and exporting the temperature curves from the workspace.
#include "workspace/curves_window_commands.h"

#include "curves/curves_export.h"
#include "curves/temperature_curves.h"
#include "text/atomic_file.h"
#include "workspace/workspace.h"

namespace kestrane {

bool CalculateTemperatureCurves(fit::SeriesModel& chart, const Workspace& ws,
                                const CoefficientTable& table, Prompts& prompts) {
    // BuildCurves reports false when there is no peak data to build from. Only then is the user
    // told, and the caller gets false.
    if (BuildCurves(chart, ws.PeakTable, table, ws.FirstK, ws.PeakIntensity.Rule)) {
        return true;
    }
    prompts.Information(kNoPeakDataText);
    return false;
}

FileDialogSpec CurvesExportDialog() {
    FileDialogSpec dialog;
    dialog.Title = "Сохранить пики как";
    dialog.Filter = "Text Files (*.txt)|*.txt";
    dialog.DefaultExt = "*.txt";
    dialog.FileName = "Curves.txt";
    return dialog;
}

bool ExportCurves(const fit::SeriesModel& chart, Prompts& prompts) {
    // An empty chart returns before any dialog opens, so the user is neither asked nor told.
    if (chart.Empty()) {
        return false;
    }
    const std::optional<FileChoice> choice = prompts.SaveFile(CurvesExportDialog());
    if (!choice) {
        prompts.Information("Сохранение не произведено!");
        return false;
    }
    // The text is written exactly as FormatCurvesExport returns it, with no Utf8ToCp1251 step like
    // the one the peak exports use.
    text::WriteFileAtomically(choice->Path, FormatCurvesExport(chart));
    return true;
}

} // namespace kestrane
