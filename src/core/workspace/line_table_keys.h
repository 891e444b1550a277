// The line table's own keys as the "line-key" row takes them: the key's word, the row and the
// column it was pressed on.
#pragma once

#include "peaks/line_table.h"

#include <optional>
#include <string_view>

namespace kestrane {

enum class LineTableKey {
    Insert,     // Insert: an empty line before the row
    Down,       // Down on the last row: an empty line after it
    CtrlDelete, // Ctrl+Delete: the row goes
    Escape,     // Escape: the row goes when both its cells are empty
    Backspace,  // Backspace in the number column: the row goes
    Enter,      // Enter: the lines are numbered again
};

// "insert", "down", "ctrl-delete", "escape", "backspace", "enter"; nullopt for another word.
std::optional<LineTableKey> LineTableKeyNamed(std::string_view word);
std::string_view LineTableKeyName(LineTableKey key);

// Presses `key` on table row `row` (from 1), column `column` (0 the number, 1 the
// wavelength). True when the table changed.
bool PressLineTableKey(LineTable& lines, LineTableKey key, int row, int column);

} // namespace kestrane
