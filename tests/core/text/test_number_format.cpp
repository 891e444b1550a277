/*
 * Tests the number-to-text functions, each driven by a table pairing a value and its settings with
 * the exact expected text. The general form keeps a given count of significant digits. It switches
 * to an E exponent, written without a plus sign and zero-padded only up to the minimum, when the
 * value is below 1E-4 or its exponent reaches the digit count. Halves round away from zero on the
 * double's decimal expansion, except in RoundHalfEven. Zero is written without a minus sign, and
 * values that are not finite appear as INF, -INF and NAN.
 */
#include "error.h"
#include "text/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using namespace kestrane::text;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// digits is the count of significant digits, and minExponentDigits pads the exponent with zeros to
// at least that many digits.
struct GeneralCase {
    double value;
    int digits;
    char separator;
    int minExponentDigits;
    std::string expected;
};

void PrintTo(const GeneralCase& c, std::ostream* out) {
    *out << c.value << " G" << c.digits << " -> " << c.expected;
}

class GeneralForm : public testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralForm, WritesTheExpectedText) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(FormatGeneral(c.value, c.digits, c.separator, c.minExponentDigits), c.expected);
    // At 15 digits with a one-digit exponent, FormatShortest must agree with the general form, so
    // these cases test both functions.
    if (c.digits == 15 && c.minExponentDigits == 1) {
        EXPECT_EQ(FormatShortest(c.value, c.separator), c.expected);
    }
}

// 0.1 + 0.2 prints as 0.3 because only 15 digits are kept. As a trace, 999999999999999.9 rounds to
// 1000000000000000, whose exponent 15 reaches the digit count, so it is written 1E15. 0.0001 stays
// plain while 1E-5 does not.
INSTANTIATE_TEST_SUITE_P(
    Shortest, GeneralForm,
    testing::Values(
        GeneralCase{0.0, 15, '.', 1, "0"}, GeneralCase{-0.0, 15, '.', 1, "0"},
        GeneralCase{1.0, 15, '.', 1, "1"}, GeneralCase{-1.5, 15, '.', 1, "-1.5"},
        GeneralCase{1.5, 15, ',', 1, "1,5"}, GeneralCase{0.075, 15, '.', 1, "0.075"},
        GeneralCase{0.1 + 0.2, 15, '.', 1, "0.3"}, GeneralCase{2.675, 15, '.', 1, "2.675"},
        GeneralCase{1.0 / 3, 15, '.', 1, "0.333333333333333"},
        GeneralCase{2.0 / 3, 15, '.', 1, "0.666666666666667"},
        GeneralCase{337.125, 15, '.', 1, "337.125"}, GeneralCase{100.0, 15, '.', 1, "100"},
        GeneralCase{1e-5, 15, '.', 1, "1E-5"}, GeneralCase{1.5e20, 15, '.', 1, "1.5E20"},
        GeneralCase{-1.5e-7, 15, ',', 1, "-1,5E-7"}, GeneralCase{0.0001, 15, '.', 1, "0.0001"},
        GeneralCase{0.00012345, 15, '.', 1, "0.00012345"},
        GeneralCase{9.9999e-5, 15, '.', 1, "9.9999E-5"},
        // Rounding to 15 digits carries into a new digit and out of the scientific range.
        GeneralCase{9.999999999999999e-5, 15, '.', 1, "0.0001"},
        GeneralCase{999999999999999.0, 15, '.', 1, "999999999999999"},
        GeneralCase{999999999999999.9, 15, '.', 1, "1E15"}, GeneralCase{1e15, 15, '.', 1, "1E15"},
        GeneralCase{1e16, 15, '.', 1, "1E16"},
        GeneralCase{123456789012345.6, 15, '.', 1, "123456789012346"},
        GeneralCase{1.7976931348623157e308, 15, '.', 1, "1.79769313486232E308"},
        GeneralCase{5e-324, 15, '.', 1, "4.94065645841247E-324"},
        GeneralCase{kInf, 15, '.', 1, "INF"}, GeneralCase{-kInf, 15, '.', 1, "-INF"},
        GeneralCase{kNaN, 15, '.', 1, "NAN"}));

// At 5 digits, 123456 has exponent 5, so it turns to 1.2346E5. 9.99996 rounds to 10.000, and the
// trailing zeros and the separator are then dropped to give 10.
INSTANTIATE_TEST_SUITE_P(
    WithDigits, GeneralForm,
    testing::Values(
        // Ratio cells, 5 digits.
        GeneralCase{0.000123456, 5, '.', 1, "0.00012346"},
        GeneralCase{12.3456, 5, '.', 1, "12.346"}, GeneralCase{12.3456, 5, ',', 1, "12,346"},
        GeneralCase{1.0, 5, '.', 1, "1"}, GeneralCase{123456, 5, '.', 1, "1.2346E5"},
        GeneralCase{0.00001, 5, '.', 1, "1E-5"}, GeneralCase{2.0 * 100 / 300, 5, '.', 1, "0.66667"},
        GeneralCase{2.0 * 100 / 300, 5, ',', 1, "0,66667"}, GeneralCase{9.99996, 5, '.', 1, "10"},
        GeneralCase{-9.99996, 5, '.', 1, "-10"}, GeneralCase{99999.6, 5, '.', 1, "1E5"},
        GeneralCase{99999.4, 5, '.', 1, "99999"},
        // Fit titles, 4 digits.
        GeneralCase{12346, 4, '.', 1, "1.235E4"}, GeneralCase{0.000012346, 4, '.', 1, "1.235E-5"},
        GeneralCase{123456, 4, '.', 1, "1.235E5"}, GeneralCase{1.2e-5, 4, '.', 1, "1.2E-5"},
        GeneralCase{0.0012, 4, '.', 1, "0.0012"}, GeneralCase{1234.4, 4, '.', 1, "1234"},
        GeneralCase{-1.0 / 3, 4, ',', 1, "-0,3333"},
        GeneralCase{0.00009999999, 4, '.', 1, "0.0001"},
        // Halves go away from zero on the decimal expansion, not to even.
        GeneralCase{0.125, 2, '.', 1, "0.13"}, GeneralCase{-0.125, 2, '.', 1, "-0.13"},
        GeneralCase{2.5, 1, '.', 1, "3"}, GeneralCase{-2.5, 1, '.', 1, "-3"},
        // 1.005 is just below the half in binary.
        GeneralCase{1.005, 3, '.', 1, "1"},
        // Tracing texts: 6 and 4 digits, exponent of at least two digits.
        GeneralCase{1.2345e-5, 6, '.', 2, "1.2345E-05"},
        GeneralCase{337.1234567, 6, '.', 2, "337.123"},
        GeneralCase{1234567, 6, '.', 2, "1.23457E06"},
        GeneralCase{0.000012346, 4, '.', 2, "1.235E-05"},
        GeneralCase{1.5e-120, 4, '.', 2, "1.5E-120"}));

struct RoundCase {
    double value;
    long long expected;
};

class RoundsHalfEven : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundsHalfEven, ToTheNearestInteger) {
    EXPECT_EQ(RoundHalfEven(GetParam().value), GetParam().expected);
}

// An exact half goes to its even neighbour, and -0.5 becomes 0. The doubles just either side of
// 2.5 round by their true value. 4503599627370497 is 2^52 + 1, where doubles are already integers.
// -2^63 is the lowest long long.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundsHalfEven,
    testing::Values(RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-2.5, -2}, RoundCase{-3.5, -4},
                    RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{-0.5, 0}, RoundCase{-0.0, 0},
                    RoundCase{2.4999999999999996, 2}, RoundCase{2.5000000000000004, 3},
                    RoundCase{-1234.7, -1235}, RoundCase{4503599627370497.0, 4503599627370497},
                    RoundCase{-9223372036854775808.0, std::numeric_limits<long long>::min()}));

TEST(RoundHalfEven, RefusesWhatHasNoInteger) {
    // NaN, the infinities, and values from 2^63 upward have no long long. So RoundHalfEven throws
    // and TryRoundHalfEven gives nullopt, while otherwise the Try form gives the rounded value.
    for (const double bad : {kNaN, kInf, -kInf, 9223372036854775808.0, 1e300}) {
        EXPECT_THROW(RoundHalfEven(bad), kestrane::Error) << bad;
        EXPECT_EQ(TryRoundHalfEven(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(TryRoundHalfEven(-2.5), -2);
}

struct LabelCase {
    double value;
    char separator;
    std::string expected;
};

void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << c.value << " '" << c.separator << "' -> '" << c.expected << "'";
}

class RoundedLabel : public testing::TestWithParam<LabelCase> {};

// What cannot be rounded is shown as it is instead of ending the program.
TEST_P(RoundedLabel, RoundsOrFallsBackToTheGeneralForm) {
    EXPECT_EQ(FormatRoundedOrGeneral(GetParam().value, GetParam().separator), GetParam().expected);
}

// Values that round to a long long print as that integer, half to even, and -0.4 gives 0 without a
// sign. The others take the 15-digit general form. 9223372036854774784 is the largest double below
// 2^63, yet it still falls back to the general form.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundedLabel,
    testing::Values(LabelCase{12.5, '.', "12"}, LabelCase{13.5, ',', "14"},
                    LabelCase{-0.4, '.', "0"}, LabelCase{1e20, '.', "1E20"},
                    LabelCase{-1.5e19, ',', "-1,5E19"}, LabelCase{kInf, '.', "INF"},
                    LabelCase{-kInf, '.', "-INF"}, LabelCase{kNaN, '.', "NAN"},
                    LabelCase{9223372036854774784.0, '.', "9.22337203685477E18"}));

// width is a minimum field width filled with spaces on the left; decimals is the count of digits
// after the point.
struct FixedCase {
    double value;
    int width;
    int decimals;
    std::string expected;
};

void PrintTo(const FixedCase& c, std::ostream* out) {
    *out << c.value << " :" << c.width << ':' << c.decimals << " -> '" << c.expected << "'";
}

class FixedForm : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedForm, WritesTheField) {
    EXPECT_EQ(FormatFixed(GetParam().value, GetParam().width, GetParam().decimals),
              GetParam().expected);
}

// The field grows when the text is wider than width, as 123.456 at width 3 gives 123.5. Halves go
// away from zero, so 0.125 gives 0.13 and 0.005 gives 0.01. 1.005 and 2.675 lie just below the
// half in binary and round down. -0.001 becomes 0.00 and loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedForm,
    testing::Values(FixedCase{337.125, 5, 2, "337.13"}, FixedCase{0.03125, 10, 4, "    0.0313"},
                    FixedCase{0.125, 5, 2, " 0.13"}, FixedCase{337.1, 5, 2, "337.10"},
                    FixedCase{1234.5, 10, 4, " 1234.5000"}, FixedCase{12.0, 10, 4, "   12.0000"},
                    FixedCase{95.5, 5, 2, "95.50"}, FixedCase{5.5, 5, 2, " 5.50"},
                    FixedCase{1.0, 10, 2, "      1.00"}, FixedCase{0.5, 10, 3, "     0.500"},
                    FixedCase{12.6, 10, 0, "        13"}, FixedCase{-1.5, 0, 0, "-2"},
                    FixedCase{2.5, 1, 0, "3"}, FixedCase{-337.125, 0, 2, "-337.13"},
                    FixedCase{0.0, 5, 2, " 0.00"}, FixedCase{-0.0, 5, 2, " 0.00"},
                    FixedCase{-0.001, 6, 2, "  0.00"}, FixedCase{0.0049, 0, 2, "0.00"},
                    FixedCase{0.005, 0, 2, "0.01"}, FixedCase{0.0005, 0, 2, "0.00"},
                    FixedCase{1.005, 0, 2, "1.00"}, FixedCase{2.675, 0, 2, "2.67"},
                    FixedCase{9.9951, 5, 2, "10.00"}, FixedCase{-0.996, 0, 2, "-1.00"},
                    FixedCase{123.456, 3, 1, "123.5"},
                    FixedCase{1e20, 0, 2, "100000000000000000000.00"},
                    // Digits past the 18-digit expansion are zeros.
                    FixedCase{0.1, 0, 20, "0.10000000000000000600"}, FixedCase{kNaN, 5, 2, "  NAN"},
                    FixedCase{-kInf, 0, 2, "-INF"}));

// Always 23 characters: a sign or space, one digit, the point, 14 digits, E, then a signed
// four-digit exponent. Values that are not finite are right-aligned in the same width.
class IVScientificForm : public testing::TestWithParam<std::pair<double, std::string>> {};

TEST_P(IVScientificForm, IsExactly23Characters) {
    const std::string text = FormatIVScientific(GetParam().first);
    EXPECT_EQ(text, GetParam().second);
    EXPECT_EQ(text.size(), 23u);
}

// 0.1f shows its float error once widened to double. 9.999999999999999 rounds up to 10, and the
// exponent becomes +0001.
INSTANTIATE_TEST_SUITE_P(Values, IVScientificForm,
                         testing::Values(std::pair{1.5, " 1.50000000000000E+0000"},
                                         std::pair{-0.00123, "-1.23000000000000E-0003"},
                                         std::pair{static_cast<double>(0.1f),
                                                   " 1.00000001490116E-0001"},
                                         std::pair{0.0, " 0.00000000000000E+0000"},
                                         std::pair{-0.0, " 0.00000000000000E+0000"},
                                         std::pair{1e300, " 1.00000000000000E+0300"},
                                         std::pair{9.999999999999999, " 1.00000000000000E+0001"},
                                         std::pair{2.0 / 3, " 6.66666666666667E-0001"},
                                         std::pair{5e-324, " 4.94065645841247E-0324"},
                                         std::pair{-kInf, "                   -INF"}));

} // namespace
