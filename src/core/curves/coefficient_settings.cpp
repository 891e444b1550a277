// The settings window's core: load at start, the grid texts, conversion back, save at exit.
#include "curves/coefficient_settings.h"

#include "error.h"
#include "text/atomic_file.h"
#include "text/number_format.h"
#include "text/number_parse.h"

#include <system_error>
#include <utility>

namespace kestrane {

void CoefficientSettings::Create(const std::filesystem::path& path, float firstK, char separator) {
    path_ = path;
    loadError_.reset();
    table_.ResetToZeros(kDefaultCoefficientCount);
    fileState_.Forget();
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            fileState_.RememberAbsent();
        } else {
            const std::string bytes = text::ReadWholeFile(path);
            fileState_.Remember(bytes);
            ParseCoefficients(bytes, table_);
        }
    } catch (const Error& e) {
        loadError_ = e.what();
    }
    FillGrid(firstK, separator);
}

void CoefficientSettings::FillGrid(float firstK, char separator) {
    grid_.clear();
    grid_.push_back({"K", "k(вес линии)", "S", "F(K)"});
    for (std::size_t r = 0; r < table_.Rows.size(); ++r) {
        const CoefficientRow& row = std::as_const(table_.Rows)[r];
        const double K = static_cast<double>(firstK) + static_cast<double>(r);
        grid_.push_back({text::FormatShortest(K, separator), text::FormatShortest(row.k, separator),
                         text::FormatShortest(row.S, separator),
                         text::FormatShortest(row.FK, separator)});
    }
}

const std::string& CoefficientSettings::Cell(int col, int row) const {
    static const std::string empty;
    if (col < 0 || col >= kColumnCount || row < 0 || row >= RowCount()) {
        return empty;
    }
    return grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

bool CoefficientSettings::SetCell(int col, int row, std::string text) {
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
           ". Непрочитанные значения равны 0; при выходе исходный файл будет сохранён как \"" +
           BackupPath().filename().string() + "\".";
}

std::filesystem::path CoefficientSettings::BackupPath() const {
    std::filesystem::path backup = path_;
    backup += ".bak";
    return backup;
}

std::string CoefficientSettings::SaveAtExit() {
    std::error_code ec;
    if (loadError_ && std::filesystem::exists(path_, ec)) {
        text::WriteFileAtomically(BackupPath(), text::ReadWholeFile(path_));
        loadError_.reset();
    }
    return text::WriteWorkingFile(path_, FormatCoefficients(table_), fileState_);
}

} // namespace kestrane
