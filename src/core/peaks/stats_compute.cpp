// Filling and editing the statistics grid.
#include "peaks/stats_compute.h"

#include "error.h"
#include "peaks/line_table.h"
#include "text/number_format.h"
#include "text/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrane {
namespace {

// Below this a divisor gives "NaN": the smallest positive single-precision value.
constexpr double kRatioDivisorFloor = 1.5e-45;

// Strips spaces only, unlike the Trim of stats_table.cpp, which also strips tabs.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The first peak of the curve whose LineRow matches; nullptr when that spectrum found none on the
// line.
const PeakPoint* PeakOfLine(const CurvePeaks& curve, int lineRow) {
    for (const PeakPoint& p : curve.Points)
        if (p.LineRow == lineRow)
            return &p;
    return nullptr;
}

// Three spaces, then the 1-based spectrum number in brackets, e.g. "   [3]"; StatsHeaderHint reads
// the number back from this form.
std::string SpectrumHeader(int p) {
    return "   [" + std::to_string(p) + "]";
}

// A derived cell from the numbers of its row's spectrum cells (nullopt: the cell shows none).
std::string RatioCell(const std::vector<std::optional<double>>& shown, const RatioDefinition& def,
                      char separator) {
    const int spectra = static_cast<int>(shown.size());
    // Spectrum numbers outside 1 … spectra count are not an error; they give the missing cell.
    if (def.A < 1 || def.A > spectra || def.B < 1 || def.B > spectra)
        return kMissingCell;
    const auto& a = shown[static_cast<std::size_t>(def.A - 1)];
    const auto& b = shown[static_cast<std::size_t>(def.B - 1)];
    if (!a || !b)
        return kMissingCell;
    // Zero and negative divisors also give "NaN". Example: K 2, a 10, b 4 gives 2 · 10 / 4 = 5.
    if (*b < kRatioDivisorFloor)
        return "NaN";
    return text::FormatGeneral((def.K * *a) / *b, 5, separator);
}

// Mean over the cells that show a number, skipping the others: 4, none, 6 gives 5; nullopt when no
// cell shows a number.
std::optional<double> Average(const std::vector<std::optional<double>>& shown) {
    double sum = 0;
    int numeric = 0;
    for (const std::optional<double>& v : shown) {
        if (v) {
            sum += *v;
            ++numeric;
        }
    }
    if (numeric == 0)
        return std::nullopt;
    return sum / numeric;
}

} // namespace

int ParseLineNumber(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // One leading "+" is accepted. A sign-only text, spaces, trailing characters or a value beyond
    // int make from_chars fail or stop early, and each of these throws.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || stop != end)
        throw Error("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

RatioDefinition ParseRatioHeader(std::string_view text, char separator) {
    RatioDefinition def;
    std::size_t open = text.find('[');
    // The one character in front of "[" (the "*") is not part of K.
    const std::size_t kLength = (open == std::string_view::npos || open < 1) ? 0 : open - 1;
    def.K = text::ParseNumber(text.substr(0, kLength), separator);
    std::string_view rest = text.substr(open + 1);
    std::size_t close = rest.find(']');
    def.A = ParseLineNumber(rest.substr(0, close == std::string_view::npos ? 0 : close));
    open = rest.find('[');
    // With no second "[" B is read from an empty text, and ParseLineNumber throws.
    rest = open == std::string_view::npos ? std::string_view() : rest.substr(open + 1);
    close = rest.find(']');
    def.B = ParseLineNumber(rest.substr(0, close == std::string_view::npos ? 0 : close));
    return def;
}

std::string FormatRoundedIntensity(double y) {
    if (std::isnan(y))
        return "NaN";
    // %.0f of the largest finite double prints 309 digits, which this buffer holds.
    char buf[400];
    // Adding 0.0 turns −0 (from −0.5 and the like) into 0.
    std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(y) + 0.0);
    return buf;
}

std::optional<double> ShownIntensity(const PeakPoint* peak) {
    if (peak == nullptr)
        return std::nullopt;
    // Rounded exactly as FormatRoundedIntensity, so a derived column uses the number the cell
    // shows: a height of 2.5 counts as 2.
    const double y = std::nearbyint(peak->Y) + 0.0;
    if (!std::isfinite(y))
        return std::nullopt; // the cell shows "NaN" or an infinity
    return y;
}

void RecomputeStats(StatsTable& table, const std::vector<CurvePeaks>& peakTable, char separator) {
    // Nothing is done without peaks, or while row 1's line cell is empty.
    if (peakTable.empty() || table.Cell(0, 1).empty())
        return;
    const int spectra = static_cast<int>(peakTable.size());
    const int derived = table.DerivedColumnCount();
    // Columns: 0 holds line numbers, 1 … spectra the spectra, then the derived columns, then " +".
    // Three spectra and one derived column give 6 columns, with " +" in column 5.
    table.SetColumnCount(spectra + derived + 2);
    table.SetCell(spectra + derived + 1, 0, kAddColumnHeader);
    // A shrinking grid would otherwise leave old numbers under " +".
    for (int r = 1; r < table.RowCount(); ++r)
        table.SetCell(spectra + derived + 1, r, "");
    // The last row is the input row, so the line rows run 1 … RowCount − 2.
    const int lastLineRow = table.RowCount() - 2;
    // The derived columns take the numbers the spectrum cells show, row by row.
    std::vector<std::vector<std::optional<double>>> shown(
        static_cast<std::size_t>(std::max(lastLineRow, 0)),
        std::vector<std::optional<double>>(static_cast<std::size_t>(spectra)));
    for (int p = 1; p <= spectra; ++p) {
        table.SetCell(p, 0, SpectrumHeader(p));
        const CurvePeaks& curve = peakTable[static_cast<std::size_t>(p - 1)];
        for (int r = 1; r <= lastLineRow; ++r) {
            // A line cell that is not an integer throws Error here, with the grid partly refilled.
            const PeakPoint* peak = PeakOfLine(curve, ParseLineNumber(table.Cell(0, r)));
            table.SetCell(p, r, peak ? FormatRoundedIntensity(peak->Y) : kMissingCell);
            shown[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(p - 1)] =
                ShownIntensity(peak);
        }
    }
    for (int d = 0; d < derived; ++d) {
        const int c = spectra + 1 + d;
        const std::string& definition = table.Derived[static_cast<std::size_t>(d)];
        table.SetCell(c, 0, " " + definition);
        const std::string_view header = Trim(definition);
        const bool average = header == kAverageFunction;
        // The ratio is parsed once per column, and not at all when there are no line rows, so a
        // header that does not parse throws only when rows need it.
        const RatioDefinition ratio =
            average || lastLineRow < 1 ? RatioDefinition{} : ParseRatioHeader(header, separator);
        for (int r = 1; r <= lastLineRow; ++r) {
            const auto& row = shown[static_cast<std::size_t>(r - 1)];
            if (average) {
                const auto mean = Average(row);
                table.SetCell(c, r, mean ? FormatRoundedIntensity(*mean) : kMissingCell);
            } else {
                table.SetCell(c, r, RatioCell(row, ratio, separator));
            }
        }
    }
}

void DropRowsOutsideRange(StatsTable& table, const ActiveLineRange& range) {
    // Fewer than two rows, or an empty first line cell, means there are no line rows to check.
    if (table.RowCount() < 2 || table.Cell(0, 1).empty())
        return;
    int r = 1;
    while (r < table.RowCount() - 1) {
        const int line = ParseLineNumber(table.Cell(0, r));
        if (line >= range.FirstLineRow && line <= range.LastLineRow)
            ++r;
        else
            table.DeleteRow(r);
    }
}

void SortStatsRows(StatsTable& table, int column) {
    std::vector<std::pair<int, int>> keyed;
    // Every cell of the column must hold an integer; any other text, "--" included, throws Error
    // before a row moves.
    for (int r = 1; r < table.RowCount() - 1; ++r)
        keyed.emplace_back(ParseLineNumber(table.Cell(column, r)), r);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> order;
    order.reserve(keyed.size());
    // order lists the old row indices in their new sequence, which is what OrderLineRows takes.
    for (const auto& [key, row] : keyed)
        order.push_back(row);
    // The rows move whole: an undo step keeps them shared.
    table.OrderLineRows(order);
}

std::vector<std::string> FillLineCombo(const ActiveLineRange& range) {
    std::vector<std::string> items;
    // Empty when FirstLineRow exceeds LastLineRow.
    for (int r = range.FirstLineRow; r <= range.LastLineRow; ++r)
        items.push_back(std::to_string(r));
    return items;
}

bool PickStatsLine(StatsTable& table, const std::vector<CurvePeaks>& peakTable,
                   const std::string& entry) {
    if (peakTable.empty())
        return false;
    // The text is stored as given; it is parsed only when RecomputeStats reads the line cell.
    table.SetCell(0, table.InputRow(), entry);
    return true;
}

bool CommitStatsLine(StatsTable& table, const std::vector<CurvePeaks>& peakTable,
                     const std::string& entry, char separator) {
    if (!PickStatsLine(table, peakTable, entry))
        return false;
    // The filled input row becomes the last line row and a blank row becomes the new input row;
    // recomputing after this counts the new line within RowCount − 2.
    table.AppendRow();
    RecomputeStats(table, peakTable, separator);
    return true;
}

bool IsAddColumnCell(const StatsTable& table, int column, int row) {
    // Bounds are checked first because Cell throws outside the grid.
    return row >= 0 && row < table.RowCount() && column >= 0 && column < table.ColumnCount() &&
           table.Cell(column, row) == kAddColumnHeader;
}

void AddDerivedColumn(StatsTable& table, const std::vector<CurvePeaks>& peakTable,
                      const std::string& definition, char separator) {
    // The column count grows by one: the old " +" column becomes the new derived column, and " +"
    // moves to the new last column.
    table.Derived.push_back(definition);
    table.SetColumnCount(table.ColumnCount() + 1);
    table.SetCell(table.ColumnCount() - 2, 0, " " + definition);
    table.SetCell(table.ColumnCount() - 1, 0, kAddColumnHeader);
    RecomputeStats(table, peakTable, separator);
}

} // namespace kestrane
