// The temperature-curves window's commands that read the main window's workspace or ask the
// user: building the curves and "Экспорт данных в Origin".
#pragma once

#include "curves/coefficient_table.h"
#include "fit/series_model.h"
#include "workspace/prompts.h"

namespace kestrane {

class Workspace;

// "Рассчитать температурные кривые" from the workspace's peak table; without peak data it
// tells the user kNoPeakDataText and returns false, and the caller hides the curves window.
bool CalculateTemperatureCurves(fit::SeriesModel& chart, const Workspace& ws,
                                const CoefficientTable& table, Prompts& prompts);

// The main window's text save dialog, named for this export.
FileDialogSpec CurvesExportDialog();

// "Экспорт данных в Origin": nothing without series; a cancelled dialog is told with
// "Сохранение не произведено!"; returns whether the file was written. Throws kestrane::Error
// when it cannot be written.
bool ExportCurves(const fit::SeriesModel& chart, Prompts& prompts);

} // namespace kestrane
