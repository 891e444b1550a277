// The common decimal run, read without from_chars: an optional sign and at most 15 digits
// with an optional point. Then the digits are an exact integer below 2^53 and the power of ten
// is exact, so one correctly rounded division gives exactly what from_chars gives, several
// times faster.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrane::text {

// Reads the run at `p` and returns where it stops (the caller checks what may follow), or
// nullptr, leaving `value`, when the run is not of this short form.
inline const char* ShortDecimalRun(const char* p, const char* end, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+')) {
        ++q;
    }
    std::uint64_t mantissa = 0; // wraps harmlessly for long runs, which are refused below
    const char* digits = q;
    while (q != end && isDigit(*q)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    std::ptrdiff_t count = q - digits;
    std::ptrdiff_t fraction = 0;
    if (q != end && *q == '.') {
        const char* first = ++q;
        while (q != end && isDigit(*q)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        fraction = q - first;
        count += fraction;
    }
    if (count == 0 || count > 15) {
        return nullptr;
    }
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return q;
}

} // namespace kestrane::text
