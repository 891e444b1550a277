// The per-line coefficients of the temperature curves and their file "Coeffs.txt".
#pragma once

#include "spectra/shared_rows.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// Row r belongs to line-table row r + 1 and to K = FirstK + r.
struct CoefficientRow {
    double k = 0;  // line weight
    double S = 0;  // line factor
    double FK = 0; // term value F(K), the x of the row's point on a curve

    friend bool operator==(const CoefficientRow&, const CoefficientRow&) = default;
};

inline constexpr int kDefaultCoefficientCount = 24;
// A count beyond this cannot describe a real band; refused before anything is allocated.
inline constexpr int kMaxCoefficientCount = 1'000'000;

struct CoefficientTable {
    // Shared with the copies undo keeps: a change copies only the rows near it.
    SharedRows<CoefficientRow> Rows;

    int CoefficientCount() const { return static_cast<int>(Rows.size()); }
    // Sets the count; every row becomes zero.
    void ResetToZeros(int count);
};

// Reads the file's text into `table`: the count line, then k, S and F(K) per row separated by
// any white space, the rest of the line holding a row's third number ignored, missing numbers
// 0. Throws text::NumberInputError "Invalid numeric input" on a token that is not a number
// (the table then holds the rows read so far, the rest zero) and refuses a count outside
// 0 … kMaxCoefficientCount; when the count itself fails the table is left as it was.
// Returns where the reading stopped: text after it holds rows beyond the count.
std::size_t ParseCoefficients(std::string_view text, CoefficientTable& table);

// A missing file leaves the count as it is and zeros every row; returns false then.
bool LoadCoefficients(const std::filesystem::path& path, CoefficientTable& table);

// The file form: the count, then per row k (10.2), TAB, S (10.3), TAB, F(K) (10.0), CR LF.
std::string FormatCoefficients(const CoefficientTable& table);
// Written atomically; throws kestrane::Error when the file cannot be written.
void SaveCoefficients(const std::filesystem::path& path, const CoefficientTable& table);

} // namespace kestrane
