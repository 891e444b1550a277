// Number-to-text forms shared by every window, grid and export.
//
// They follow the classic Pascal runtime: the value's decimal expansion to 18 significant
// digits is rounded to the wanted digits with halves going away from zero. Infinities and
// NaN are written "INF", "-INF" and "NAN"; a zero never carries a minus sign.
#pragma once

#include <optional>
#include <string>

namespace kestrane::text {

// Up to 15 significant digits, halves away from zero, trailing zeros dropped; scientific
// form only below 1e-4 in magnitude or with more than 15 integer digits ("1E-5", "1.5E20").
std::string FormatShortest(double value, char separator);

// Likewise with `digits` significant digits (4, 5 or 6 in the program; 1 to 18). The
// exponent of the scientific form has at least `minExponentDigits` digits ("1.235E-05"
// with 2).
std::string FormatGeneral(double value, int digits, char separator, int minExponentDigits = 1);

// Nearest integer, halves to the even neighbour. Throws kestrane::Error "Invalid floating
// point operation" for NaN, infinities and values beyond the 64-bit range.
long long RoundHalfEven(double value);
// The same without the throw: nullopt where RoundHalfEven throws.
std::optional<long long> TryRoundHalfEven(double value);

// A chart label of a rounded value: the rounded value in shortest general form, or the value
// itself in that form ("1E20", "INF") when it has no 64-bit integer. Labels are drawn while
// painting, where a throw would end the program.
std::string FormatRoundedOrGeneral(double value, char separator);

// Right-aligned field of `width` with `decimals` decimals and "." as separator, halves away
// from zero judged on the 18-significant-digit decimal expansion; grows when too narrow.
// With 0 decimals no point is written.
std::string FormatFixed(double value, int width, int decimals);

// The I-V file form: exactly 23 characters, " 1.50000000000000E+0000".
std::string FormatIVScientific(double value);

} // namespace kestrane::text
