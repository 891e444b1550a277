// Filling the statistics grid: spectrum and derived columns, the line rows of the active
// range, sorting, the lines offered in the input row, and the chooser's derived columns.
#pragma once

#include "peaks/peak_types.h"
#include "peaks/stats_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

struct ActiveLineRange;

struct RatioDefinition {
    double K = 1;
    int A = 0; // spectrum numbers (grid columns), 1-based
    int B = 0;
};

// "K*[a]/[b]" as the chooser writes it; K is read with `separator`. Throws kestrane::Error
// when a piece does not convert.
RatioDefinition ParseRatioHeader(std::string_view text, char separator);

// A line number cell; throws kestrane::Error "'<text>' is not a valid integer value".
int ParseLineNumber(std::string_view text);

// Nearest integer with halves to even, as a decimal integer ("2" for 2.5).
std::string FormatRoundedIntensity(double y);

// The number a spectrum cell shows for this peak (its height rounded half to even); nullopt
// where it shows none: no peak ("--"), "NaN" or an infinity.
std::optional<double> ShownIntensity(const PeakPoint* peak);

// Refills the headers and the spectrum and derived columns from the peak table. Each cell
// takes the peak of its line by line row; "--" where that spectrum has none. The ratio and
// average columns are computed from the numbers the spectrum cells show (ShownIntensity), not
// from their text.
void RecomputeStats(StatsTable& table, const std::vector<CurvePeaks>& peakTable, char separator);

// Deletes the line rows whose line lies outside the range; the input row stays.
void DropRowsOutsideRange(StatsTable& table, const ActiveLineRange& range);

// The line rows in ascending order of the integer in `column`; equal keys keep their order.
void SortStatsRows(StatsTable& table, int column);

// The line numbers the input row offers: FirstLineRow … LastLineRow.
std::vector<std::string> FillLineCombo(const ActiveLineRange& range);

// A line picked in the input row's list: the input row's line number becomes `entry`.
// Returns false (nothing changes, the list stays open) while the peak table is empty.
bool PickStatsLine(StatsTable& table, const std::vector<CurvePeaks>& peakTable,
                   const std::string& entry);
// The list lost the focus with `entry` picked: as PickStatsLine, then a new input row and a
// recomputation.
bool CommitStatsLine(StatsTable& table, const std::vector<CurvePeaks>& peakTable,
                     const std::string& entry, char separator);

// Whether a press on this cell opens the chooser.
bool IsAddColumnCell(const StatsTable& table, int column, int row);
// Appends a derived column defined by the chooser's result and recomputes.
void AddDerivedColumn(StatsTable& table, const std::vector<CurvePeaks>& peakTable,
                      const std::string& definition, char separator);

} // namespace kestrane
