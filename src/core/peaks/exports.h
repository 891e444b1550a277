// "Сохранить пики" (Peaks.txt), "Экспорт пиков в Origin" (PeaksForOrigin.txt) and
// "Экспортировать в Origin" (Stats.txt): Windows-1251 text with CR LF line ends.
#pragma once

#include "peaks/peak_types.h"
#include "peaks/stats_table.h"
#include "workspace/prompts.h"

#include <string>
#include <vector>

namespace kestrane {

class Workspace;

// SaveDataDialog with the file name a command presets.
FileDialogSpec SaveDataDialog(const std::string& fileName);

// The files' bytes.
std::string PeaksFileText(const std::vector<CurvePeaks>& peakTable);
// One row per peak of the first spectrum; each spectrum's column takes its peak of the same
// line row, "--" when it has none.
std::string PeaksForOriginFileText(const std::vector<CurvePeaks>& peakTable);
// Rows 0 … RowCount − 2, columns 0 … ColumnCount − 2, TAB-separated.
std::string StatsFileText(const StatsTable& table);

// The commands: ask for the file through `prompts`, then write it atomically. The two peak
// exports do nothing while the peak table is empty and tell the user when cancelled.
void ExportPeaks(const Workspace& ws, Prompts& prompts);
void ExportPeaksForOrigin(const Workspace& ws, Prompts& prompts);
void ExportStats(const Workspace& ws, Prompts& prompts);

} // namespace kestrane
