// The I-V window's commands that ask the user: the export folder and the CSV exports.
#pragma once

#include "fit/series_model.h"
#include "workspace/prompts.h"

#include <optional>
#include <string>

namespace kestrane::iv {

// Asks for the export folder; on cancel tells the user "Путь сохранения не выбран!".
std::optional<std::string> SelectSaveFolder(Prompts& prompts);
// Exports every curve as folder/title + suffix + ".csv"; equal titles get " (2)", " (3)", ...
// Returns false, writing nothing, when no folder was chosen.
bool SaveSeriesAsCSV(const fit::SeriesModel& chart, const std::string& suffix, Prompts& prompts);

} // namespace kestrane::iv
