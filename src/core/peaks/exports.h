// "Сохранить пики" (Peaks.txt), "Экспорт пиков в Origin" (PeaksForOrigin.txt) and
// "Экспортировать в Origin" (Stats.txt): Windows-1251 text with CR LF line ends.
#pragma once

#include "peaks/peak_types.h"
#include "peaks/stats_table.h"

#include <string>
#include <vector>

namespace kestrane {

// The files' bytes.
std::string PeaksFileText(const std::vector<CurvePeaks>& peakTable);
// One row per peak of the first spectrum; each spectrum's column takes its peak of the same
// line row, "--" when it has none.
std::string PeaksForOriginFileText(const std::vector<CurvePeaks>& peakTable);
// Rows 0 … RowCount − 2, columns 0 … ColumnCount − 2, TAB-separated.
std::string StatsFileText(const StatsTable& table);

} // namespace kestrane
