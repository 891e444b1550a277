// Grammar check and correctly rounded conversion of one decimal number.
#include "text/decimal_scan.h"

#include <charconv>
#include <string>
#include <system_error>

namespace kestrane::text {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Shape {
    bool valid = false;
    bool negative = false;
    bool zero = true;
    // Decimal exponent of the first significant digit: tells overflow from underflow.
    long long magnitude = 0;
};

// The magnitude is the power of ten of the first nonzero digit. Example: "0.0123e5" has
// intDigits=1 and firstNonZero=2 (the digit "1" at index 2), so magnitude=1-1-2+5=3, matching
// 1230.
Shape Scan(std::string_view run, char separator) {
    Shape shape;
    std::size_t i = 0;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
        shape.negative = run[i] == '-';
        ++i;
    }
    long long intDigits = 0;
    long long digitIndex = 0;
    long long firstNonZero = -1;
    auto digitRun = [&](long long& counter) {
        while (i < run.size() && IsDigit(run[i])) {
            if (firstNonZero < 0 && run[i] != '0') {
                firstNonZero = digitIndex;
            }
            ++counter;
            ++digitIndex;
            ++i;
        }
    };
    digitRun(intDigits);
    long long fracDigits = 0;
    if (i < run.size() && run[i] == separator) {
        ++i;
        digitRun(fracDigits);
    }
    // A lone separator, or a sign with no digits, is refused. ".5" and "5." both pass.
    if (intDigits + fracDigits == 0) {
        return shape;
    }
    long long exponent = 0;
    if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
            negative = run[i] == '-';
            ++i;
        }
        if (i == run.size() || !IsDigit(run[i])) {
            return shape;
        }
        for (; i < run.size() && IsDigit(run[i]); ++i) {
            // Digits past 1e9 are read but no longer added, which keeps the long long from
            // overflowing. That value is still far outside ±400.
            if (exponent < 1'000'000'000) {
                exponent = exponent * 10 + (run[i] - '0');
            }
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    if (i != run.size()) {
        return shape;
    }
    shape.valid = true;
    shape.zero = firstNonZero < 0;
    shape.magnitude = intDigits - 1 - firstNonZero + exponent;
    return shape;
}

} // namespace

std::optional<double> ParseDecimal(std::string_view run, char separator) {
    const Shape shape = Scan(run, separator);
    if (!shape.valid) {
        return std::nullopt;
    }
    const double signedZero = shape.negative ? -0.0 : 0.0;
    // The ±400 margin lies beyond the double range, so only values near the range are left to
    // from_chars to round.
    if (shape.zero || shape.magnitude < -400) {
        return signedZero;
    }
    if (shape.magnitude > 400) {
        return std::nullopt;
    }
    // from_chars takes no "+" and only "." as the point.
    if (run.front() == '+') {
        run.remove_prefix(1);
    }
    std::string mapped;
    if (separator != '.') {
        mapped.assign(run);
        // A valid run holds at most one separator, so replacing the first one is enough.
        if (const auto at = mapped.find(separator); at != std::string::npos) {
            mapped[at] = '.';
        }
        run = mapped;
    }
    double value = 0;
    const char* last = run.data() + run.size();
    const auto [ptr, ec] = std::from_chars(run.data(), last, value, std::chars_format::general);
    // from_chars signals overflow and underflow with the same code. The sign of the magnitude
    // tells them apart: a positive one is refused, the rest become zero.
    if (ec == std::errc::result_out_of_range) {
        if (shape.magnitude > 0) {
            return std::nullopt;
        }
        return signedZero;
    }
    if (ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    return value;
}

} // namespace kestrane::text
