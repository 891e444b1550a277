// The settings window's core: load at start, the grid texts, conversion back, save at exit.
#include "curves/coefficient_settings.h"

#include "error.h"
#include "text/atomic_file.h"
#include "text/file_numbers.h"
#include "text/number_format.h"
#include "text/number_parse.h"

#include <system_error>
#include <utility>

namespace kestrane {

namespace {

// Absent is set and Bytes stays unset when the file does not exist; Bytes is set once the whole
// file was read; Error holds the message of whatever stopped the read.
struct FileRead {
    CoefficientTable Table;
    std::optional<std::string> Error;
    bool HoldsMore = false;
    bool Absent = false;
    std::optional<std::string> Bytes; // set once the file was read
};

FileRead ReadCoefficientFile(const std::filesystem::path& path) {
    FileRead result;
    // Starting as 24 zero rows means a file refused before its count line still leaves the default
    // table.
    result.Table.ResetToZeros(kDefaultCoefficientCount);
    std::error_code ec;
    // An error while checking existence counts as absent, since exists returns false then.
    if (!std::filesystem::exists(path, ec)) {
        result.Absent = true;
        return result;
    }
    try {
        text::RequireRegularFile(path);
        result.Bytes = text::ReadWholeFile(path);
        text::RequireSingleByteText(*result.Bytes, {});
        const std::size_t stop = ParseCoefficients(*result.Bytes, result.Table);
        result.HoldsMore = text::HoldsTextFrom(*result.Bytes, stop);
    } catch (const text::NumberInputError& e) {
        result.Error = text::NumberInputMessage(e, *result.Bytes, {});
    } catch (const Error& e) {
        result.Error = e.what();
    }
    return result;
}

} // namespace

void CoefficientSettings::Create(const std::filesystem::path& path, float firstK, char separator) {
    path_ = path;
    FileRead read = ReadCoefficientFile(path);
    table_ = std::move(read.Table);
    loadError_ = std::move(read.Error);
    holdsMore_ = read.HoldsMore;
    // Only after a failed read is the formatted table kept, so Save can tell whether it has
    // changed since.
    textAsRead_ = loadError_ ? FormatCoefficients(table_) : std::string();
    // A file that exists but failed before its bytes were read leaves the state forgotten, neither
    // remembered nor absent.
    fileState_.Forget();
    if (read.Absent) {
        fileState_.RememberAbsent();
    } else if (read.Bytes) {
        fileState_.Remember(*read.Bytes);
    }
    FillGrid(firstK, separator);
}

void CoefficientSettings::Load(const std::filesystem::path& path, float firstK, char separator) {
    // Everything is read and checked before any member changes, which lets a failed Load leave the
    // settings untouched.
    FileRead read = ReadCoefficientFile(path);
    if (read.Absent) {
        throw Error(path.string() + ": no such file");
    }
    if (read.Error) {
        throw Error(path.string() + ": " + *read.Error);
    }
    path_ = path;
    table_ = std::move(read.Table);
    loadError_.reset();
    holdsMore_ = read.HoldsMore;
    textAsRead_.clear();
    // Bytes is set here: with neither Absent nor Error, the read got past ReadWholeFile.
    fileState_.Remember(*read.Bytes);
    FillGrid(firstK, separator);
}

void CoefficientSettings::Assign(CoefficientTable table, float firstK, char separator) {
    // Path, load error and file state stay, so Save still guards a file that did not read.
    table_ = std::move(table);
    FillGrid(firstK, separator);
}

void CoefficientSettings::FillGrid(float firstK, char separator) {
    grid_.clear();
    grid_.push_back({"K", "k(вес линии)", "S", "F(K)"});
    for (std::size_t r = 0; r < table_.Rows.size(); ++r) {
        const CoefficientRow& row = std::as_const(table_.Rows)[r];
        // K is computed, not stored: with firstK 1.5, table row 2 shows 3.5.
        const double K = static_cast<double>(firstK) + static_cast<double>(r);
        grid_.push_back({text::FormatShortest(K, separator), text::FormatShortest(row.k, separator),
                         text::FormatShortest(row.S, separator),
                         text::FormatShortest(row.FK, separator)});
    }
}

const std::string& CoefficientSettings::Cell(int col, int row) const {
    // Out-of-range cells get a reference to one static empty string, which lives for the whole
    // program.
    static const std::string empty;
    if (col < 0 || col >= kColumnCount || row < 0 || row >= RowCount()) {
        return empty;
    }
    return grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

bool CoefficientSettings::SetCell(int col, int row, std::string text) {
    // Column 0 (K), row 0 (headers) and cells past the grid are refused.
    if (col < 1 || col >= kColumnCount || row < 1 || row >= RowCount()) {
        return false;
    }
    grid_.Edit(static_cast<std::size_t>(row))[static_cast<std::size_t>(col)] = std::move(text);
    return true;
}

void CoefficientSettings::ApplyGrid(char separator) {
    // Convert everything first so that a bad cell leaves the table as it was.
    std::vector<CoefficientRow> rows(table_.Rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Grid row r + 1 holds table row r; column 0 is skipped since K is not stored.
        const GridRow& cells = grid_[r + 1];
        rows[r].k = text::ParseNumber(cells[1], separator);
        rows[r].S = text::ParseNumber(cells[2], separator);
        rows[r].FK = text::ParseNumber(cells[3], separator);
    }
    // Only the rows that changed are written, so the undo steps keep sharing the others.
    for (std::size_t r = 0; r < rows.size(); ++r)
        table_.Rows.Set(r, rows[r]);
}

std::string CoefficientSettings::LoadFailureNotice() const {
    if (!loadError_) {
        return {};
    }
    return "Файл коэффициентов \"" + path_.filename().string() +
           "\" прочитан не полностью: " + *loadError_ +
           ". Непрочитанные значения равны 0; пока таблица не изменится, файл при выходе не "
           "перезаписывается, иначе исходный файл будет сохранён как \"" +
           BackupPath().filename().string() + "\".";
}

std::filesystem::path CoefficientSettings::BackupPath() const {
    // Appends to the whole name: Coeffs.txt becomes Coeffs.txt.bak, beside the original.
    std::filesystem::path backup = path_;
    backup += ".bak";
    return backup;
}

text::WorkingFileSave CoefficientSettings::Save() {
    const std::string bytes = FormatCoefficients(table_);
    const std::string name = path_.filename().string();
    std::error_code ec;
    const bool exists = std::filesystem::exists(path_, ec);
    // The refusal returns before loadError_ is reset, so every later Save refuses too until the
    // table formats differently from the failed read.
    if (loadError_ && exists && bytes == textAsRead_) {
        return {false, "Файл " + name +
                           " не записан: он не был прочитан, а таблица "
                           "коэффициентов с тех пор не менялась"};
    }
    std::string message;
    // The copy holds the bytes now on disk, taken before the working file is overwritten below.
    if ((loadError_ || holdsMore_) && exists) {
        text::WriteFileAtomically(BackupPath(), text::ReadWholeFile(path_));
        const std::string kept =
            "; прежняя версия сохранена как " + BackupPath().filename().string();
        message = loadError_ ? "Файл " + name + " был прочитан не полностью" + kept
                             : "В файле " + name +
                                   " строк больше, чем указано в его первой "
                                   "строке; лишние строки не записаны" +
                                   kept;
    }
    // Kept once: a later write must not put the program's own file over that copy.
    loadError_.reset();
    holdsMore_ = false;
    const std::string changed = text::WriteWorkingFile(path_, bytes, fileState_);
    // The backup message takes precedence over whatever WriteWorkingFile reports.
    if (message.empty()) {
        message = changed;
    }
    return {true, message};
}

std::string CoefficientSettings::SaveAndGetMessage() {
    // The written flag is dropped; a refused save shows only through its message.
    return Save().Message;
}

} // namespace kestrane
