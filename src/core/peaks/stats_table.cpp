// The statistics grid model.
#include "peaks/stats_table.h"

#include "error.h"

#include <charconv>

namespace kestrane {

// A new grid has 5 columns and two rows: the header row, with kStatsLineHeader in its first cell,
// and an empty input row. Rows are held by shared_ptr so that several holders can share one, and
// EditRow copies a shared row before it changes.
void StatsTable::Reset() {
    columns_ = 5;
    rows_.clear();
    rows_.push_back(std::make_shared<Row>(5));
    rows_.push_back(std::make_shared<Row>(5));
    (*rows_[0])[0] = kStatsLineHeader;
    Derived.clear();
}

// Copy on write: a row also held elsewhere is copied first, so the other holder keeps its cells.
StatsTable::Row& StatsTable::EditRow(std::size_t row) {
    std::shared_ptr<Row>& r = rows_[row];
    if (r.use_count() > 1)
        r = std::make_shared<Row>(*r);
    return *r;
}

// Both indices are checked; SetCell and RowCells rely on this to throw Error for a cell outside
// the grid.
const std::string& StatsTable::Cell(int column, int row) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        throw Error("Grid index out of range");
    return (*rows_[static_cast<std::size_t>(row)])[static_cast<std::size_t>(column)];
}

void StatsTable::SetCell(int column, int row, std::string text) {
    // A cell written with the text it holds leaves its row shared.
    if (Cell(column, row) == text)
        return;
    EditRow(static_cast<std::size_t>(row))[static_cast<std::size_t>(column)] = std::move(text);
}

void StatsTable::SetColumnCount(int count) {
    // At least one column. Only rows of another size are resized, so rows that already have the
    // right width stay shared; shrinking drops the last cells.
    columns_ = count < 1 ? 1 : count;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r]->size() != static_cast<std::size_t>(columns_))
            EditRow(r).resize(static_cast<std::size_t>(columns_));
}

void StatsTable::AppendRow() {
    rows_.push_back(std::make_shared<Row>(static_cast<std::size_t>(columns_)));
}

void StatsTable::DeleteRow(int row) {
    // The header row 0 and indices outside the grid are ignored.
    if (row < 1 || row >= RowCount())
        return;
    // With only the header and one row left, that row is blanked instead, so the grid keeps its
    // input row.
    if (RowCount() == 2) {
        rows_[1] = std::make_shared<Row>(static_cast<std::size_t>(columns_));
        return;
    }
    rows_.erase(rows_.begin() + row);
}

void StatsTable::SetLineRows(std::vector<std::vector<std::string>> rows) {
    std::vector<std::shared_ptr<Row>> next;
    next.reserve(rows.size() + 2);
    // The header and the input row keep their objects; only the rows between them are replaced,
    // each padded or cut to the column count.
    next.push_back(std::move(rows_.front()));
    for (auto& row : rows) {
        row.resize(static_cast<std::size_t>(columns_));
        next.push_back(std::make_shared<Row>(std::move(row)));
    }
    next.push_back(std::move(rows_.back()));
    rows_ = std::move(next);
}

void StatsTable::OrderLineRows(const std::vector<int>& order) {
    std::vector<std::shared_ptr<Row>> next;
    next.reserve(order.size() + 2);
    next.push_back(rows_.front());
    for (const int r : order) {
        // All indices are checked before rows_ is replaced, so a bad index throws with the grid
        // unchanged. The pointers are copied, not the rows.
        if (r < 1 || r >= InputRow())
            throw Error("Grid index out of range");
        next.push_back(rows_[static_cast<std::size_t>(r)]);
    }
    next.push_back(rows_.back());
    rows_ = std::move(next);
}

std::vector<std::string> StatsTable::RowCells(int row) const {
    // Called only for its bounds check.
    Cell(0, row);
    return *rows_[static_cast<std::size_t>(row)];
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string StatsHeaderHint(const StatsTable& table, int column, int row,
                            const SpectrumSet& spectra) {
    // Only header cells from column 1 up to one past the spectrum columns get through; the parse
    // below turns away anything whose inner text is not a whole number.
    if (row != 0 || column < 1 || column > table.ColumnCount() - table.DerivedColumnCount() - 1)
        return {};
    const std::string_view text = Trim(table.Cell(column, 0));
    if (text.size() < 3)
        return {};
    // "   [3]" trims to "[3]", and its inner "3" picks spectra[2]. The bracket characters
    // themselves are not checked, only that the inner text is an integer in 1 … spectra.size().
    const std::string_view inner = text.substr(1, text.size() - 2);
    int n = -1;
    const auto [end, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), n);
    if (ec != std::errc() || end != inner.data() + inner.size())
        return {};
    if (n < 1 || static_cast<std::size_t>(n) > spectra.size())
        return {};
    return spectra[static_cast<std::size_t>(n - 1)].Title;
}

bool StatsHintTracker::MoveTo(int column, int row) {
    // True only when the mouse reaches a cell other than the last one seen, so a caller can act
    // once per cell.
    if (column == LastHintCol && row == LastHintRow)
        return false;
    LastHintCol = column;
    LastHintRow = row;
    return true;
}

} // namespace kestrane
