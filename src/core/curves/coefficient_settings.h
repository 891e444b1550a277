// The settings window's core: the coefficient table, its grid of texts and its life from
// the load at start to the save at exit.
#pragma once

#include "curves/coefficient_table.h"
#include "text/working_file.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

class CoefficientSettings {
public:
    static constexpr int kColumnCount = 4;
    using GridRow = std::array<std::string, kColumnCount>;

    // At start: 24 rows, the headers, the file, then the grid. A file that does not read
    // is not fatal: the table keeps what was read (the rest zero) and LoadError() tells why.
    // A file holding NUL bytes (UTF-16, binary) does not read at all.
    void Create(const std::filesystem::path& path, float firstK, char separator);
    // Reads another file as the table and the file written at exit. Throws kestrane::Error
    // naming the file when it does not read; the table, the grid and the file written at exit
    // then stay as they were.
    void Load(const std::filesystem::path& path, float firstK, char separator);

    // Replaces the table (a computed line set): the grid shows it, the file stays the one
    // written at exit.
    void Assign(CoefficientTable table, float firstK, char separator);

    const CoefficientTable& Table() const { return table_; }
    CoefficientTable& Table() { return table_; }

    // grid (SGSettings): row 0 holds the headers, row r + 1 coefficient row r; column 0 is K.
    int RowCount() const { return static_cast<int>(grid_.size()); }
    const std::string& Cell(int col, int row) const;
    // Only the value cells are editable; returns false for fixed or missing cells.
    bool SetCell(int col, int row, std::string text);

    // When the window closes: converts the value cells with `separator` and takes them into the
    // table. Throws kestrane::Error "'<text>' is not a valid floating point value" for the first
    // cell that does not convert; the table is then left unchanged and the window stays open.
    void ApplyGrid(char separator);

    // Set when the file existed but did not read; the message of the failure.
    const std::optional<std::string>& LoadError() const { return loadError_; }
    // Set when the file read holds rows beyond the count on its first line: a write-back
    // would lose them.
    bool SourceHoldsMore() const { return holdsMore_; }
    const std::filesystem::path& Path() const { return path_; }
    // What the window tells the user after a failed load.
    std::string LoadFailureNotice() const;
    // Where the unread original is kept at exit: "<name>.bak".
    std::filesystem::path BackupPath() const;

    // At exit: writes the table to the file it was loaded from. A file that did not read
    // is left alone while the table is as read from it. When it did not read, holds rows
    // beyond its count, or was changed on disk since it was read, the original is first
    // copied to BackupPath(), so its rows are never lost, and the message tells the user.
    text::WorkingFileSave Save();
    // The same, the message alone (empty when all went as usual).
    std::string SaveAndGetMessage();

private:
    void FillGrid(float firstK, char separator);

    CoefficientTable table_;
    SharedRows<GridRow> grid_; // shared with the copies undo keeps, as the table's rows
    std::filesystem::path path_;
    std::optional<std::string> loadError_;
    bool holdsMore_ = false;
    std::string textAsRead_; // the file form of the table after a failed read
    text::WorkingFileState fileState_;
};

} // namespace kestrane
