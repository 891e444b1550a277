// "Сохранить пики" (Peaks.txt), "Экспорт пиков в Origin" (PeaksForOrigin.txt) and
// "Экспортировать в Origin" (Stats.txt): Windows-1251 text with CR LF line ends.
#pragma once

#include "peaks/peak_intensity.h"
#include "peaks/peak_types.h"
#include "peaks/stats_table.h"

#include <string>
#include <vector>

namespace kestrane {

// The files' bytes. Intensities are written with four decimals; with a rule other than the
// highest sample a value below 1 in magnitude (not 0) is written with five significant
// digits instead ("0.00012346", "1.2346E-5"), so that it never rounds to zero.
std::string PeaksFileText(const std::vector<CurvePeaks>& peakTable,
                          PeakIntensityRule rule = PeakIntensityRule::HighestSample);
// One row per peak of the first spectrum; each spectrum's column takes its peak of the same
// line row, "--" when it has none.
std::string PeaksForOriginFileText(const std::vector<CurvePeaks>& peakTable,
                                   PeakIntensityRule rule = PeakIntensityRule::HighestSample);
// Rows 0 … RowCount − 2, columns 0 … ColumnCount − 2, TAB-separated.
std::string StatsFileText(const StatsTable& table);

} // namespace kestrane
