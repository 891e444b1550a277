// Reading and writing "Coeffs.txt".
#include "curves/coefficient_table.h"

#include "error.h"
#include "text/atomic_file.h"
#include "text/file_numbers.h"
#include "text/number_format.h"

#include <system_error>

namespace kestrane {

void CoefficientTable::ResetToZeros(int count) {
    // A negative count gives zero rows.
    Rows.assign(static_cast<std::size_t>(count < 0 ? 0 : count), CoefficientRow{});
}

std::size_t ParseCoefficients(std::string_view text, CoefficientTable& table) {
    text::FileNumberReader reader(text);
    const int count = reader.ReadInteger();
    // The count is checked before ResetToZeros, so an out-of-range count leaves the table as it
    // was.
    if (count < 0 || count > kMaxCoefficientCount) {
        throw Error("Число строк в файле коэффициентов (" + std::to_string(count) +
                    ") вне допустимых пределов 0 … " + std::to_string(kMaxCoefficientCount));
    }
    // Anything after the count on its line is ignored.
    reader.SkipLine();
    table.ResetToZeros(count);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        CoefficientRow& row = table.Rows.Edit(r);
        row.k = reader.ReadNumber();
        row.S = reader.ReadNumber();
        row.FK = reader.ReadNumber();
        reader.SkipLine();
    }
    // Any text from here on lies beyond the counted rows.
    return reader.Position();
}

bool LoadCoefficients(const std::filesystem::path& path, CoefficientTable& table) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        table.ResetToZeros(table.CoefficientCount());
        return false;
    }
    // Parse errors propagate, and the stop position is dropped, so extra rows go unreported here.
    ParseCoefficients(text::ReadWholeFile(path), table);
    return true;
}

std::string FormatCoefficients(const CoefficientTable& table) {
    std::string out = std::to_string(table.CoefficientCount()) + "\r\n";
    // 34 bytes per row: three 10-wide fields, two tabs and CR LF.
    out.reserve(out.size() + table.Rows.size() * 34);
    for (const CoefficientRow& row : table.Rows) {
        out += text::FormatFixed(row.k, 10, 2);
        out += '\t';
        out += text::FormatFixed(row.S, 10, 3);
        out += '\t';
        out += text::FormatFixed(row.FK, 10, 0);
        out += "\r\n";
    }
    return out;
}

void SaveCoefficients(const std::filesystem::path& path, const CoefficientTable& table) {
    text::WriteFileAtomically(path, FormatCoefficients(table));
}

} // namespace kestrane
