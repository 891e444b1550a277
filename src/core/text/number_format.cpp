// Number-to-text forms built on the exact decimal expansion of the value.
#include "text/number_format.h"

#include "error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kestrane::text {

namespace {

// Significant digits of every expansion; also the upper clamp of FormatGeneral's `digits`.
constexpr int kExpansionDigits = 18;

// |value| = 0.d1 d2 ... dn x 10^exponent, with d1 != 0 unless count == 0 (a zero).
struct Decimal {
    // ASCII digit characters; only the first `count` are meaningful.
    std::array<char, kExpansionDigits + 1> digits{};
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

// The value's 18-significant-digit expansion, correctly rounded by to_chars.
Decimal Expand(double value) {
    // A zero returns with count 0 but keeps its sign bit, so callers test count before writing a
    // minus.
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) {
        return d;
    }
    char buf[40];
    // Precision 17 after the point gives 18 digits, e.g. 1234.5 becomes "1.23450000000000000e+03".
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                      std::chars_format::scientific, kExpansionDigits - 1);
    // buf holds "d.ddddddddddddddddde[+-]xx".
    const char* p = buf;
    d.digits[d.count++] = *p++;
    ++p; // the point
    while (*p != 'e') {
        d.digits[d.count++] = *p++;
    }
    ++p;
    int exp10 = 0;
    // from_chars for integers accepts no leading '+', so it is stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exp10);
    // d.ddd x 10^e is 0.dddd x 10^(e+1); for 1234.5 the exponent becomes 4.
    d.exponent = exp10 + 1;
    return d;
}

// Keeps `keep` leading digits, rounding halves away from zero on the next digit. A carry
// out of the first digit shifts the exponent. Keeping fewer than one digit yields zero or a
// single 1 one place up.
void RoundTo(Decimal& d, int keep) {
    if (keep >= d.count) {
        return;
    }
    // The first kept place lies beyond the next digit, so nothing can round up and the value
    // becomes zero.
    if (keep < 0) {
        d.count = 0;
        return;
    }
    // Only the first dropped digit decides: 0.125 kept to 2 digits gives 0.13, not the even 0.12.
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (!up) {
        return;
    }
    // Trailing nines that carry would become zeros, so they are dropped: 0.1996 kept to 3 digits
    // ends as the single digit 2, i.e. 0.2.
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') {
        --i;
    }
    // All nines carried out: 9.99 kept to 2 digits becomes 1 with the exponent one higher, i.e.
    // 10.
    if (i < 0) {
        d.digits[0] = '1';
        d.count = 1;
        ++d.exponent;
        return;
    }
    ++d.digits[i];
    d.count = i + 1;
}

void DropTrailingZeros(Decimal& d) {
    while (d.count > 0 && d.digits[d.count - 1] == '0') {
        --d.count;
    }
}

// Positions before the first digit or past the last read as '0', which pads integer parts and
// leading decimals.
char DigitAt(const Decimal& d, int i) {
    return i >= 0 && i < d.count ? d.digits[i] : '0';
}

// Zero-padded to minDigits after the sign: -5 with 2 gives "-05".
void AppendExponent(std::string& out, int exponent, int minDigits, bool plus) {
    if (exponent < 0) {
        out += '-';
    } else if (plus) {
        out += '+';
    }
    const std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) {
        out.append(minDigits - digits.size(), '0');
    }
    out += digits;
}

// Infinities and NaN, in the runtime's words; empty for finite values.
std::string NonFiniteText(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    return {};
}

} // namespace

std::string FormatShortest(double value, char separator) {
    return FormatGeneral(value, 15, separator);
}

std::string FormatGeneral(double value, int digits, char separator, int minExponentDigits) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    digits = std::clamp(digits, 1, kExpansionDigits);
    Decimal d = Expand(value);
    RoundTo(d, digits);
    DropTrailingZeros(d);
    // With at least one digit kept, only a zero is left empty here; it prints "0" with no minus,
    // even for -0.
    if (d.count == 0) {
        return "0";
    }
    std::string out;
    if (d.negative) {
        out += '-';
    }
    // Scientific when the integer part has more than `digits` digits or the value is below 1e-4:
    // 1.5e20 with 15 digits has exponent 21, giving "1.5E20".
    if (d.exponent > digits || d.exponent < -3) {
        out += d.digits[0];
        if (d.count > 1) {
            out += separator;
            out.append(d.digits.data() + 1, d.count - 1);
        }
        out += 'E';
        AppendExponent(out, d.exponent - 1, minExponentDigits, false);
        return out;
    }
    // 0.00123 has exponent -2: "0" and the separator, then two zeros, then "123".
    if (d.exponent <= 0) {
        out += '0';
        out += separator;
        out.append(-d.exponent, '0');
        out.append(d.digits.data(), d.count);
        return out;
    }
    // 1500 keeps digits "15" with exponent 4; DigitAt pads the integer part to "1500".
    for (int i = 0; i < d.exponent; ++i) {
        out += DigitAt(d, i);
    }
    if (d.count > d.exponent) {
        out += separator;
        out.append(d.digits.data() + d.exponent, d.count - d.exponent);
    }
    return out;
}

std::optional<long long> TryRoundHalfEven(double value) {
    // 2^63: the first double beyond the range of long long.
    constexpr double kLimit = 9223372036854775808.0;
    // Written negated so that NaN, which fails every comparison, is refused too.
    if (!(value >= -kLimit && value < kLimit)) {
        return std::nullopt;
    }
    const double floor = std::floor(value);
    const double fraction = value - floor; // exact for every double
    double rounded = floor;
    // A half goes up only from an odd floor: 2.5 gives 2, 3.5 gives 4, -2.5 (floor -3) gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0)) {
        rounded = floor + 1;
    }
    if (rounded >= kLimit) {
        return std::nullopt;
    }
    return static_cast<long long>(rounded);
}

long long RoundHalfEven(double value) {
    const std::optional<long long> rounded = TryRoundHalfEven(value);
    if (!rounded) {
        throw Error("Invalid floating point operation");
    }
    return *rounded;
}

std::string FormatRoundedOrGeneral(double value, char separator) {
    const std::optional<long long> rounded = TryRoundHalfEven(value);
    return FormatShortest(rounded ? static_cast<double>(*rounded) : value, separator);
}

std::string FormatFixed(double value, int width, int decimals) {
    std::string body;
    if (!std::isfinite(value)) {
        body = NonFiniteText(value);
    } else {
        decimals = std::max(decimals, 0);
        Decimal d = Expand(value);
        // Keeps the integer digits plus `decimals`: 3.14159 (exponent 1) with 2 decimals keeps 3
        // digits, giving 3.14.
        RoundTo(d, d.exponent + decimals);
        DropTrailingZeros(d);
        // The minus is written only when a nonzero digit is left, so -0.001 with 2 decimals is
        // "0.00".
        if (d.count > 0 && d.negative) {
            body += '-';
        }
        if (d.count == 0 || d.exponent <= 0) {
            body += '0';
        } else {
            for (int i = 0; i < d.exponent; ++i) {
                body += DigitAt(d, i);
            }
        }
        if (decimals > 0) {
            body += '.';
            for (int i = 0; i < decimals; ++i) {
                // 0.05 with 2 decimals has exponent -1, so the first decimal reads index -1 ('0')
                // and the second reads '5'.
                body += d.count == 0 ? '0' : DigitAt(d, d.exponent + i);
            }
        }
    }
    // Only pads; a body wider than `width` is returned whole.
    if (static_cast<int>(body.size()) < width) {
        body.insert(0, width - body.size(), ' ');
    }
    return body;
}

std::string FormatIVScientific(double value) {
    constexpr int kWidth = 23;
    constexpr int kDigits = 15;
    if (!std::isfinite(value)) {
        std::string text = NonFiniteText(value);
        return std::string(kWidth - text.size(), ' ') + text;
    }
    Decimal d = Expand(value);
    RoundTo(d, kDigits);
    std::string out;
    // The sign column holds a blank for positive values and zero, keeping the width at 23.
    out += d.count > 0 && d.negative ? '-' : ' ';
    out += DigitAt(d, 0);
    out += '.';
    for (int i = 1; i < kDigits; ++i) {
        out += DigitAt(d, i);
    }
    out += 'E';
    // Zero is written with exponent 0; a carry such as 9.999999999999999 rounding to 15 digits
    // gives "1.00000000000000E+0001".
    AppendExponent(out, d.count > 0 ? d.exponent - 1 : 0, 4, true);
    return out;
}

} // namespace kestrane::text
