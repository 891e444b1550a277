// The line table: the model behind the line editor, its file "TableValues.txt" and the key
// rules of the editor.
#pragma once

#include "spectra/shared_rows.h"
#include "text/working_file.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The rows of the line table whose lines are searched: FirstLineRow … LastLineRow.
struct ActiveLineRange {
    int FirstLineRow = 1;
    int LastLineRow = 1;
};

struct LineTableRow {
    std::string Key;   // line number as text; "r" for row r after renumbering
    std::string Value; // wavelength text, exactly as read or typed
};

// Rows are numbered as the editor shows them: row 0 is the title row ("N", "Дл.волны"),
// rows 1 … RowCount() − 1 hold the lines. An empty table still shows one blank row, so the
// model always holds at least one row.
class LineTable {
public:
    LineTable();

    int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
    // True when `row` is a data row (1 … RowCount() − 1).
    bool IsDataRow(int row) const { return row >= 1 && row < RowCount(); }
    const LineTableRow& Row(int row) const;
    const std::string& Key(int row) const { return Row(row).Key; }
    const std::string& Value(int row) const { return Row(row).Value; }

    // editing:
    void SetValue(int row, std::string text);
    // False (and nothing changes) when another row already has this key.
    bool SetKey(int row, std::string text);
    bool KeyIsFree(int row, const std::string& key) const;
    // Insert before `row`: only while that row has a non-empty line number.
    bool InsertRowBefore(int row);
    // Down on the last row: appends an empty row while the last row has a line number.
    bool AppendRowAfterLast();
    // Ctrl+Delete. Deleting the only row leaves the one blank row.
    void DeleteRow(int row);
    // Esc without an edit in progress: deletes `row` when both its cells are empty.
    bool DeleteRowIfEmpty(int row);
    // The key of every row r becomes "r".
    void RenumberLines();
    // Replaces every row; an empty list leaves the one blank row.
    void Assign(std::vector<LineTableRow> rows);
    const SharedRows<LineTableRow>& Rows() const { return rows_; }

    // Set by LoadLineTable when the file could not be read to its end: SaveLineTable then
    // leaves that file alone while the table is as read (TextAsRead), and otherwise keeps it
    // as "<name>.bak" before writing, so unread lines are never lost.
    bool SourceReadFailed = false;
    // Set when the file read holds text after the Ctrl+Z that ended it: a write-back would
    // lose it, so SaveLineTable keeps the file as "<name>.bak" first.
    bool SourceHoldsMore = false;
    // The file text of the table just after a load that failed.
    std::string TextAsRead;
    // The file's content as last read or written, so a change by someone else is not lost.
    text::WorkingFileState FileState;

private:
    // Shared with the copies undo keeps: an edit copies only the rows near it.
    SharedRows<LineTableRow> rows_;
};

// Characters typed into the editor; see LineTableKeyPress.
inline constexpr char kKeyBackspace = 8;
inline constexpr char kKeyEnter = 13;

// ValueListSpectrKeyPress: returns whether the key passes on to the editor. Backspace with
// the selection starting in column 0 deletes the row `selectionTopRow`; Enter renumbers.
bool LineTableKeyPress(LineTable& table, char key, int selectionTopRow, int selectionLeftColumn);

// Lines read from the file at most: each costs far more in memory than in the file, and no
// lab's table comes near it. Reading stops there as at a bad number.
inline constexpr int kMaxLineTableLines = 100000;

struct LineTableLoad {
    bool Ok = true;
    std::string Message; // the error to tell the user when !Ok
    int LinesRead = 0;
};

// Reads the table from the file's bytes; as LoadLineTable without the file.
LineTableLoad ParseLineTableText(std::string_view bytes, LineTable& table, char& decimalSeparator);
// Reads the table from `path` into `table`; a missing file leaves the table empty without a
// message. The separator becomes "." after each line read. On a bad number the lines read
// before it stay and the result carries "Invalid numeric input" naming the line and the run
// (the caller names the file). A file holding NUL bytes (UTF-16, binary) is refused whole: the
// table is empty.
LineTableLoad LoadLineTable(const std::filesystem::path& path, LineTable& table,
                            char& decimalSeparator);

// The bytes of the file: each wavelength text with "." for "," and CR LF.
std::string LineTableFileText(const LineTable& table);
// Writes the file atomically; throws kestrane::Error when it cannot be written.
// A file that did not read at start is not written while the table is as read from it. A file
// changed on disk since it was read or last written, one that did not read, and one holding
// more than the table took from it, are first kept as "<name>.bak"; the message tells the user.
text::WorkingFileSave SaveLineTableFile(const std::filesystem::path& path, LineTable& table);
// The same, the message alone.
std::string SaveLineTable(const std::filesystem::path& path, LineTable& table);

} // namespace kestrane
