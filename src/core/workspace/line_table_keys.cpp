/*
 * Maps the line table's key words to LineTableKey values and back, using one six-entry table
 * searched linearly in both directions, and presses a key on a LineTable. Insert, Down and Escape
 * return the table call's own result. CtrlDelete, Backspace and Enter report whether the rows
 * differ from those held before the key acted, as judged by SameRows.
 */
#include "workspace/line_table_keys.h"

#include <array>
#include <utility>

namespace kestrane {

namespace {

constexpr std::array<std::pair<LineTableKey, std::string_view>, 6> kNames = {{
    {LineTableKey::Insert, "insert"},
    {LineTableKey::Down, "down"},
    {LineTableKey::CtrlDelete, "ctrl-delete"},
    {LineTableKey::Escape, "escape"},
    {LineTableKey::Backspace, "backspace"},
    {LineTableKey::Enter, "enter"},
}};

// Rows that share storage are equal without a scan. Otherwise a size mismatch or any differing Key
// or Value at the same index makes them different.
bool SameRows(const SharedRows<LineTableRow>& a, const SharedRows<LineTableRow>& b) {
    if (a.SharesWith(b)) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Key != b[i].Key || a[i].Value != b[i].Value) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<LineTableKey> LineTableKeyNamed(std::string_view word) {
    // An unknown word, including any casing other than the lowercase names, gives nullopt.
    for (const auto& [key, name] : kNames) {
        if (name == word) {
            return key;
        }
    }
    return std::nullopt;
}

std::string_view LineTableKeyName(LineTableKey key) {
    for (const auto& [k, name] : kNames) {
        if (k == key) {
            return name;
        }
    }
    // A key value not in the table gives an empty view.
    return {};
}

bool PressLineTableKey(LineTable& lines, LineTableKey key, int row, int column) {
    // This is held before the key acts, for the comparison at the end.
    const SharedRows<LineTableRow> before = lines.Rows();
    switch (key) {
    case LineTableKey::Insert:
        return lines.InsertRowBefore(row);
    case LineTableKey::Down:
        // Down acts only on the last row, index RowCount() - 1. On any other row it returns false
        // without calling the table.
        return row == lines.RowCount() - 1 && lines.AppendRowAfterLast();
    case LineTableKey::CtrlDelete:
        // On a row that is not a data row nothing is deleted, so the comparison below returns
        // false.
        if (lines.IsDataRow(row)) {
            lines.DeleteRow(row);
        }
        break;
    case LineTableKey::Escape:
        return lines.DeleteRowIfEmpty(row);
    case LineTableKey::Backspace:
        // Backspace and Enter go to the general key handler with the column, and the effect is
        // judged only by the row comparison.
        LineTableKeyPress(lines, kKeyBackspace, row, column);
        break;
    case LineTableKey::Enter:
        LineTableKeyPress(lines, kKeyEnter, row, column);
        break;
    }
    return !SameRows(lines.Rows(), before);
}

} // namespace kestrane
