// The common decimal run, read without from_chars: an optional sign and at most 15 digits
// with an optional point. Then the digits are an exact integer below 2^53 and the power of ten
// is exact, so one correctly rounded division gives exactly what from_chars gives, several
// times faster.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrane::text {

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// An optional sign, digits and an optional point with more digits, as one integer.
struct DecimalDigits {
    const char* Stop;        // where the run stops
    std::uint64_t Mantissa;  // wraps harmlessly for long runs, which callers refuse
    std::ptrdiff_t Count;    // digits in all
    std::ptrdiff_t Fraction; // digits after the point
    bool Negative;
};

inline DecimalDigits ReadDecimalDigits(const char* p, const char* end) {
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    DecimalDigits d{p, 0, 0, 0, p != end && *p == '-'};
    const char* q = p;
    if (q != end && (*q == '-' || *q == '+')) {
        ++q;
    }
    const char* digits = q;
    while (q != end && isDigit(*q)) {
        d.Mantissa = d.Mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    d.Count = q - digits;
    if (q != end && *q == '.') {
        const char* first = ++q;
        while (q != end && isDigit(*q)) {
            d.Mantissa = d.Mantissa * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        d.Fraction = q - first;
        d.Count += d.Fraction;
    }
    d.Stop = q;
    return d;
}

// The digits times 10^power (|power| <= 22, at most 15 digits) in one correctly rounded step.
inline double ScaledExactly(const DecimalDigits& d, int power) {
    const auto m = static_cast<double>(d.Mantissa);
    const double magnitude =
        power < 0 ? m / kExactPowersOfTen[-power] : m * kExactPowersOfTen[power];
    return d.Negative ? -magnitude : magnitude;
}

// Reads the run at `p` and returns where it stops (the caller checks what may follow), or
// nullptr, leaving `value`, when the run is not of this short form.
inline const char* ShortDecimalRun(const char* p, const char* end, double& value) {
    const DecimalDigits d = ReadDecimalDigits(p, end);
    if (d.Count == 0 || d.Count > 15) {
        return nullptr;
    }
    value = ScaledExactly(d, -static_cast<int>(d.Fraction));
    return d.Stop;
}

} // namespace kestrane::text
