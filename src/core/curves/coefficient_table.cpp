// Reading and writing "Coeffs.txt".
#include "curves/coefficient_table.h"

#include "error.h"
#include "text/atomic_file.h"
#include "text/file_numbers.h"
#include "text/number_format.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace kestrane {

namespace {

constexpr char kCtrlZ = 26;

bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32 && c != kCtrlZ;
}

// The count line: an integer as the text-file integer read takes it (optional sign, digits),
// 0 when the text ends first. `pos` ends just after the token.
long long ReadCount(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsSeparator(text[pos])) {
        ++pos;
    }
    if (pos >= text.size() || text[pos] == kCtrlZ) {
        return 0;
    }
    const std::size_t begin = pos;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) > 32) {
        ++pos;
    }
    std::string_view token = text.substr(begin, pos - begin);
    bool negative = false;
    if (token.front() == '+' || token.front() == '-') {
        negative = token.front() == '-';
        token.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || ec != std::errc() || end != token.data() + token.size() ||
        token.front() == '-' || token.front() == '+') {
        throw Error("Invalid numeric input");
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        throw Error("Invalid numeric input");
    }
    return value;
}

} // namespace

void CoefficientTable::ResetToZeros(int count) {
    Rows.assign(static_cast<std::size_t>(count < 0 ? 0 : count), CoefficientRow{});
}

void ParseCoefficients(std::string_view text, CoefficientTable& table) {
    std::size_t pos = 0;
    const long long count = ReadCount(text, pos);
    if (count < 0 || count > kMaxCoefficientCount) {
        throw Error("Число строк в файле коэффициентов (" + std::to_string(count) +
                    ") вне допустимых пределов 0 … " + std::to_string(kMaxCoefficientCount));
    }
    text::FileNumberReader reader(text.substr(pos));
    reader.SkipLine();
    table.ResetToZeros(static_cast<int>(count));
    for (CoefficientRow& row : table.Rows) {
        row.k = reader.ReadNumber();
        row.S = reader.ReadNumber();
        row.FK = reader.ReadNumber();
        reader.SkipLine();
    }
}

bool LoadCoefficients(const std::filesystem::path& path, CoefficientTable& table) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        table.ResetToZeros(table.CoefficientCount());
        return false;
    }
    ParseCoefficients(text::ReadWholeFile(path), table);
    return true;
}

std::string FormatCoefficients(const CoefficientTable& table) {
    std::string out = std::to_string(table.CoefficientCount()) + "\r\n";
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
