// The line table model, its file and the editor's key rules.
#include "peaks/line_table.h"

#include "error.h"
#include "text/atomic_file.h"
#include "text/file_numbers.h"
#include "text/number_format.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kestrane {

// Editor row r lives in rows_[r − 1], because row 0 is the title. The model starts with one blank
// row so that it never holds zero rows.
LineTable::LineTable() : rows_({LineTableRow{}}) {}

const LineTableRow& LineTable::Row(int row) const {
    // Both the title row 0 and any row from RowCount() up throw. For example, with two stored rows
    // RowCount() is 3, so rows 1 and 2 pass and row 3 throws.
    if (!IsDataRow(row))
        throw Error("List index out of bounds (" + std::to_string(row) + ")");
    return rows_[static_cast<std::size_t>(row - 1)];
}

void LineTable::SetValue(int row, std::string text) {
    // The call is made only for its throw, so a bad row fails before Edit touches the shared rows.
    Row(row); // bounds check
    rows_.Edit(static_cast<std::size_t>(row - 1)).Value = std::move(text);
}

bool LineTable::KeyIsFree(int row, const std::string& key) const {
    // An empty key never clashes, so any number of rows may lack a line number. The row's own key
    // is skipped, so setting a row's key to the key it already has succeeds.
    for (int r = 1; r < RowCount(); ++r)
        if (r != row && !key.empty() && rows_[static_cast<std::size_t>(r - 1)].Key == key)
            return false;
    return true;
}

bool LineTable::SetKey(int row, std::string text) {
    Row(row);
    // The check comes before the write, so a refused key leaves the row as it was.
    if (!KeyIsFree(row, text))
        return false;
    rows_.Edit(static_cast<std::size_t>(row - 1)).Key = std::move(text);
    return true;
}

bool LineTable::InsertRowBefore(int row) {
    // IsDataRow is tested first, so an out-of-range row returns false instead of letting Key
    // throw.
    if (!IsDataRow(row) || Key(row).empty())
        return false;
    // The blank row takes editor row `row`, and the old row moves to row + 1.
    rows_.insert(static_cast<std::size_t>(row - 1), LineTableRow{});
    return true;
}

bool LineTable::AppendRowAfterLast() {
    // back() always has a row here, since the model is never empty. The test also keeps blank rows
    // from piling up at the end.
    if (rows_.back().Key.empty())
        return false;
    rows_.push_back({});
    return true;
}

void LineTable::DeleteRow(int row) {
    Row(row);
    rows_.erase(static_cast<std::size_t>(row - 1));
    // This restores the one blank row, so row 1 exists even after the last row is deleted.
    if (rows_.empty())
        rows_.push_back({});
}

bool LineTable::DeleteRowIfEmpty(int row) {
    // IsDataRow comes first so that Key and Value cannot throw.
    if (!IsDataRow(row) || !Key(row).empty() || !Value(row).empty())
        return false;
    DeleteRow(row);
    return true;
}

void LineTable::RenumberLines() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        std::string key = std::to_string(i + 1);
        // The compare goes through as_const, so only rows whose key differs reach Edit. For
        // example, keys "1", "5", "" become "1", "2", "3", and only the last two rows are edited.
        if (std::as_const(rows_)[i].Key != key)
            rows_.Edit(i).Key = std::move(key);
    }
}

void LineTable::Assign(std::vector<LineTableRow> rows) {
    rows_ = SharedRows<LineTableRow>(rows);
    if (rows_.empty())
        rows_.push_back({});
}

bool LineTableKeyPress(LineTable& table, char key, int selectionTopRow, int selectionLeftColumn) {
    // Digits and both decimal marks go on to the editor. Any key not handled below returns false.
    if ((key >= '0' && key <= '9') || key == '.' || key == ',')
        return true;
    if (key == kKeyBackspace) {
        // Backspace deletes a row only when the selection starts in the key column; in any other
        // column the key still passes on as an ordinary edit.
        if (selectionLeftColumn == 0 && table.IsDataRow(selectionTopRow))
            table.DeleteRow(selectionTopRow);
        return true;
    }
    if (key == kKeyEnter) {
        table.RenumberLines();
        return true;
    }
    return false;
}

LineTableLoad ParseLineTableText(std::string_view bytes, LineTable& table, char& decimalSeparator) {
    LineTableLoad result;
    // Rows are gathered locally and assigned even after an error, so the lines read before a bad
    // number stay in the table.
    std::vector<LineTableRow> rows;
    bool holdsMore = false;
    try {
        text::RequireSingleByteText(bytes, {});
        text::FileNumberReader reader(bytes);
        while (!reader.AtEnd()) {
            // The limit is tested before the next number is read. This keeps exactly
            // kMaxLineTableLines rows and raises the error only when more text follows.
            if (rows.size() >= static_cast<std::size_t>(kMaxLineTableLines)) {
                throw Error("В файле больше " + std::to_string(kMaxLineTableLines) +
                            " строк; прочитаны первые " + std::to_string(kMaxLineTableLines));
            }
            const double v = reader.ReadNumber();
            reader.SkipLine();
            decimalSeparator = '.';
            // The key is the row's 1-based position. The value is the number reformatted with '.',
            // not the file's own text. An empty file leaves decimalSeparator as the caller passed
            // it.
            rows.push_back({std::to_string(rows.size() + 1), text::FormatShortest(v, '.')});
        }
        // This is reached only when reading ended without a throw.
        holdsMore = text::HoldsTextFrom(bytes, reader.Position());
    } catch (const text::NumberInputError& e) {
        result.Ok = false;
        result.Message = text::NumberInputMessage(e, bytes, {});
    } catch (const Error& e) {
        result.Ok = false;
        result.Message = e.what();
    }
    result.LinesRead = static_cast<int>(rows.size());
    table.Assign(std::move(rows));
    table.SourceReadFailed = !result.Ok;
    table.SourceHoldsMore = holdsMore;
    // TextAsRead is kept only after a failure. SaveLineTableFile compares it with the table's text
    // so that an unchanged partial table is never written over the file it came from.
    table.TextAsRead = result.Ok ? std::string() : LineTableFileText(table);
    return result;
}

LineTableLoad LoadLineTable(const std::filesystem::path& path, LineTable& table,
                            char& decimalSeparator) {
    std::error_code ec;
    // Forgetting first keeps a previously loaded file's content from standing in for this path.
    table.FileState.Forget();
    // An error from exists also counts as absent. The result is then the default: Ok, no message,
    // zero lines.
    if (!std::filesystem::exists(path, ec)) {
        table.FileState.RememberAbsent();
        return {};
    }
    std::string bytes;
    try {
        text::RequireRegularFile(path);
        bytes = text::ReadWholeFile(path);
    } catch (const Error& e) {
        table.Assign({});
        table.SourceReadFailed = true;
        table.SourceHoldsMore = false;
        // After Assign({}) the table holds one blank row, so TextAsRead is "\r\n".
        table.TextAsRead = LineTableFileText(table);
        return {false, e.what(), 0};
    }
    // The bytes are remembered before parsing, so a later save can detect a change on disk even
    // when the parse fails.
    table.FileState.Remember(bytes);
    return ParseLineTableText(bytes, table, decimalSeparator);
}

std::string LineTableFileText(const LineTable& table) {
    std::string out;
    for (const LineTableRow& row : table.Rows()) {
        // For example, the values "3,5" and "" give "3.5\r\n\r\n".
        std::string value = row.Value;
        // The file always takes "."; a comma typed in the editor would stop the next start.
        std::replace(value.begin(), value.end(), ',', '.');
        out += value;
        out += "\r\n";
    }
    return out;
}

text::WorkingFileSave SaveLineTableFile(const std::filesystem::path& path, LineTable& table) {
    const std::string bytes = LineTableFileText(table);
    const std::string name = path.filename().string();
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // The load failed, the file is still there and the table is unchanged, so a write would
    // replace the unread file with the partial table. The flags stay set.
    if (table.SourceReadFailed && exists && bytes == table.TextAsRead) {
        return {false, "Файл " + name +
                           " не записан: он не был прочитан, а таблица линий с тех "
                           "пор не менялась"};
    }
    std::string message;
    if ((table.SourceReadFailed || table.SourceHoldsMore) && exists) {
        std::filesystem::path backup = path;
        backup += ".bak";
        // If reading the file or writing the copy throws, the flags below stay set. Each time this
        // runs, an existing .bak is replaced.
        text::WriteFileAtomically(backup, text::ReadWholeFile(path));
        message = "Файл " + name + " был прочитан не полностью; прежняя версия сохранена как " +
                  backup.filename().string();
    }
    // Kept once: a later write must not put the program's own file over that copy.
    table.SourceReadFailed = false;
    table.SourceHoldsMore = false;
    const std::string changed = text::WriteWorkingFile(path, bytes, table.FileState);
    if (message.empty()) {
        // The backup notice takes precedence over the write's own message.
        message = changed;
    }
    return {true, message};
}

std::string SaveLineTable(const std::filesystem::path& path, LineTable& table) {
    // The Ok flag is dropped, so a refused write shows only in the message text.
    return SaveLineTableFile(path, table).Message;
}

} // namespace kestrane
