// The statistics grid as strings: its cells, rows, derived column definitions and the small
// edits the grid offers (delete a row, header hints). Computation lives in stats_compute.h.
#pragma once

#include "spectra/spectrum.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrane {

inline constexpr const char* kStatsLineHeader = " N линии";
inline constexpr const char* kAddColumnHeader = " +";
inline constexpr const char* kAverageFunction = "Average";
// A cell of a line that has no peak in that spectrum, or a value that cannot be computed.
inline constexpr const char* kMissingCell = "--";

// Row 0 is the header, rows 1 … RowCount() − 2 the line rows, the last row the input row.
// Columns: 0 the line number, 1 … S the spectra of the peak table, then one per derived
// column, then the " +" column. A row holds a cell a spectrum, so copies (undo steps) share
// the rows and a write copies only the row it lands in.
class StatsTable {
public:
    StatsTable() { Reset(); }

    // "Сбросить всё": 2 rows, 5 empty columns, " N линии" in cell (0, 0), no derived column.
    void Reset();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColumnCount() const { return columns_; }
    int InputRow() const { return RowCount() - 1; }
    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string text);
    void SetColumnCount(int count);
    void AppendRow();
    // "Удалить выделение": nothing for the header row; the rows below move up. Deleting the
    // last remaining row under the header empties it instead, so an input row always exists.
    void DeleteRow(int row);
    // Replaces the line rows 1 … RowCount() − 2 (sorting); the input row stays last.
    void SetLineRows(std::vector<std::vector<std::string>> rows);
    // The line rows in a new order: line row i becomes the one that was row order[i] (rows
    // from 1), shared as it was.
    void OrderLineRows(const std::vector<int>& order);
    std::vector<std::string> RowCells(int row) const;

    // The derived columns, by definition ("Average" or a ratio such as "1*[1]/[2]"), in
    // column order. DerivedColumnCount is their number.
    std::vector<std::string> Derived;
    int DerivedColumnCount() const { return static_cast<int>(Derived.size()); }

private:
    using Row = std::vector<std::string>;
    Row& EditRow(std::size_t row);

    std::vector<std::shared_ptr<Row>> rows_;
    int columns_ = 5;
};

// The hint of a header cell: the title of spectrum n for the header "   [n]", empty for any
// other cell.
std::string StatsHeaderHint(const StatsTable& table, int column, int row,
                            const SpectrumSet& spectra);

// The grid cell last seen under the mouse; the hint is renewed only when it changes.
struct StatsHintTracker {
    int LastHintCol = 0;
    int LastHintRow = 0;
    // True (and remembers the cell) when the mouse is over another cell than before.
    bool MoveTo(int column, int row);
};

} // namespace kestrane
