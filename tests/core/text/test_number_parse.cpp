/*
 * Checks the parsing of numbers whose decimal mark the caller chooses, and of typed numbers where
 * either mark counts. ParseNumber throws kestrane::Error, TryParseNumber returns an empty optional
 * and ParseNumberOr returns the fallback it is given. Each accepted case must give the same value
 * through all three forms. Each refused case must fail in all three, with one message that quotes
 * the text. The PrintTo overloads let gtest show each parameter set by its text and separator.
 */
#include "error.h"
#include "text/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace kestrane::text;

// One case: the text to parse, the decimal mark to accept, and the value expected (left at 0 for
// refused cases, where it is never read).
struct ParseCase {
    std::string text;
    char separator;
    double value;
};

// gtest finds this overload by argument-dependent lookup, so failure output shows the quoted text
// and mark instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" with '" << c.separator << "'";
}

class ParsesNumber : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsesNumber, AllThreeFormsAgree) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseNumber(c.text, c.separator), c.value);
    // EXPECT_EQ holds for -0.0 == 0.0, so the sign bit is compared on its own to prove "-0" keeps
    // its minus sign.
    EXPECT_EQ(std::signbit(ParseNumber(c.text, c.separator)), std::signbit(c.value));
    EXPECT_EQ(TryParseNumber(c.text, c.separator), c.value);
    // The fallback 99 matches no expected value, so a fallback returned by mistake fails the
    // check.
    EXPECT_EQ(ParseNumberOr(c.text, c.separator, 99), c.value);
}

// Leading and trailing spaces, a bare leading or trailing mark, and an exponent are all accepted.
// "1e-400" underflows to 0 and is accepted, while "1e400" overflows and is refused further down.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParsesNumber,
    testing::Values(ParseCase{"1.5", '.', 1.5}, ParseCase{"  -2,5  ", ',', -2.5},
                    ParseCase{"+3", '.', 3}, ParseCase{"1e3", '.', 1000},
                    ParseCase{"1,5E-3", ',', 0.0015}, ParseCase{".5", '.', 0.5},
                    ParseCase{"5,", ',', 5}, ParseCase{"0.075", '.', 0.075},
                    ParseCase{"-0", '.', -0.0}, ParseCase{"1e-400", '.', 0.0},
                    ParseCase{"1.7976931348623157E308", '.', 1.7976931348623157e308}));

class RefusesText : public testing::TestWithParam<ParseCase> {};

TEST_P(RefusesText, WithTheConversionMessage) {
    const ParseCase& c = GetParam();
    EXPECT_FALSE(TryParseNumber(c.text, c.separator).has_value());
    // 7.5 is not a possible result for these texts, so equality shows the fallback was taken.
    EXPECT_EQ(ParseNumberOr(c.text, c.separator, 7.5), 7.5);
    try {
        ParseNumber(c.text, c.separator);
        // Reached only if ParseNumber returned without throwing.
        FAIL() << "accepted";
    } catch (const kestrane::Error& e) {
        // The message quotes the input exactly, so "" gives "'' is not a valid floating point
        // value".
        EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid floating point value");
    }
}

// Refused: the other decimal mark, blank text, inner or tab whitespace, a bare exponent,
// infinities and NaNs, repeated marks or signs, overflow, grouping spaces and hex.
INSTANTIATE_TEST_SUITE_P(Forms, RefusesText,
                         testing::Values(ParseCase{"1,5", '.', 0}, ParseCase{"1.5", ',', 0},
                                         ParseCase{"", '.', 0}, ParseCase{"   ", '.', 0},
                                         ParseCase{"1 5", '.', 0}, ParseCase{"\t1", '.', 0},
                                         ParseCase{"abc", '.', 0}, ParseCase{"1e", '.', 0},
                                         ParseCase{"inf", '.', 0}, ParseCase{"NAN", '.', 0},
                                         ParseCase{"1.5.5", '.', 0}, ParseCase{"1,5,5", ',', 0},
                                         ParseCase{"1e400", '.', 0}, ParseCase{"--1", '.', 0},
                                         ParseCase{"+", '.', 0}, ParseCase{",", ',', 0},
                                         ParseCase{"1 000", '.', 0}, ParseCase{"0x1A", '.', 0}));

// An empty value means the text must be refused.
struct TypedCase {
    std::string text;
    std::optional<double> value;
};

void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ParsesTypedNumber : public testing::TestWithParam<TypedCase> {};

TEST_P(ParsesTypedNumber, EitherMarkIsTheSeparator) {
    // Either ',' or '.' serves as the decimal mark, but a text that uses both, or one of them
    // twice, gives nullopt.
    EXPECT_EQ(TryParseTypedNumber(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, ParsesTypedNumber,
    testing::Values(TypedCase{"0,02", 0.02}, TypedCase{"0.02", 0.02}, TypedCase{" -1,5 ", -1.5},
                    TypedCase{"3", 3.0}, TypedCase{"2,5e-3", 2.5e-3},
                    TypedCase{"abc", std::nullopt}, TypedCase{"", std::nullopt},
                    TypedCase{"1,000.5", std::nullopt}, TypedCase{"1.5,5", std::nullopt},
                    TypedCase{"1,5,5", std::nullopt}, TypedCase{"inf", std::nullopt},
                    TypedCase{"1e400", std::nullopt}));

} // namespace
