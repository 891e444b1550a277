/*
 * Tests FileNumberReader, which reads numbers separated by blanks and line breaks. Two parameter
 * tables list the forms it must accept, with the exact double each gives and its sign of zero, and
 * the forms it must refuse with "Invalid numeric input". Further tests cover reading to the end,
 * where a read that finds only separators gives 0. They also cover Ctrl-Z ending the text,
 * SkipLine with each line ending, and ReadInteger's int limits.
 */
#include "error.h"
#include "text/file_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kestrane::text::FileNumberReader;

struct GoodRun {
    std::string text;
    double value;
};

// Lets gtest print the input text of a failing case instead of the struct's raw bytes.
void PrintTo(const GoodRun& run, std::ostream* out) {
    *out << '"' << run.text << '"';
}

class FileNumberAccepts : public testing::TestWithParam<GoodRun> {};

TEST_P(FileNumberAccepts, ReadsTheValue) {
    FileNumberReader reader(GetParam().text);
    const double value = reader.ReadNumber();
    EXPECT_EQ(value, GetParam().value);
    // Compares signs because -0 == 0, so this is the only check that keeps "-0" apart from "0".
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
    // After the single number, a further read finds nothing and gives 0, and the reader is then at
    // its end.
    EXPECT_EQ(reader.ReadNumber(), 0);
    EXPECT_TRUE(reader.AtEnd());
}

// Underflow is accepted, with 1e-400 reading as zero and keeping its sign, while 1e400 overflows
// and is refused. A huge exponent on zero still gives 0. Thirty leading fraction digits shifted
// back by e30 give exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Forms, FileNumberAccepts,
    testing::Values(GoodRun{"500", 500}, GoodRun{"  \t50.1\r\n", 50.1}, GoodRun{"-3.25", -3.25},
                    GoodRun{"+3.25", 3.25}, GoodRun{".5", 0.5}, GoodRun{"5.", 5},
                    GoodRun{"-.5", -0.5}, GoodRun{"1e5", 1e5}, GoodRun{"1E+05", 1e5},
                    GoodRun{"2.5e-3", 2.5e-3}, GoodRun{"-0", -0.0}, GoodRun{"007", 7},
                    GoodRun{"0.1", 0.1}, GoodRun{"1.7976931348623157e308", 1.7976931348623157e308},
                    GoodRun{"1e-400", 0.0}, GoodRun{"-1e-400", -0.0},
                    GoodRun{"0e999999999999999999", 0.0}, GoodRun{"4.9e-324", 4.9e-324},
                    GoodRun{"0.000000000000000000000000000001e30", 1.0}));

class FileNumberRefuses : public testing::TestWithParam<std::string> {};

TEST_P(FileNumberRefuses, ThrowsInvalidNumericInput) {
    FileNumberReader reader(GetParam());
    try {
        reader.ReadNumber();
        FAIL() << "accepted " << GetParam();
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid numeric input");
    }
}

// The whole token must be a number. Comma decimals, inf, nan, hex, a d exponent, and junk or a
// second point after the digits are all refused.
INSTANTIATE_TEST_SUITE_P(Forms, FileNumberRefuses,
                         testing::Values("50,1", "abc", "-", "+", ".", "+-5", "--5", "1e", "1e+",
                                         "1.5.3", "inf", "-inf", "nan", "Infinity", "0x10", "1e400",
                                         "-1e400", "1d5", "5-", "1..2", "\xC0", "12abc", "1e5.5"));

TEST(FileNumberReader, PairsSpanLinesAndSeparatorsOnlyGiveZero) {
    FileNumberReader reader("500 10\r\n501\t20\n502\r\n30\r\n");
    std::vector<double> numbers;
    while (!reader.AtEnd()) {
        numbers.push_back(reader.ReadNumber());
    }
    // The trailing line break passes the end test once more; that read finds only
    // separators and gives 0.
    EXPECT_EQ(numbers, (std::vector<double>{500, 10, 501, 20, 502, 30, 0}));
    // Past the end, every further read keeps giving 0.
    EXPECT_EQ(reader.ReadNumber(), 0);
}

TEST(FileNumberReader, CtrlZWhereANumberBeginsEndsTheText) {
    FileNumberReader reader("1 2\r\n\x1A"
                            "3 4\r\n");
    // Ctrl-Z where a number would begin ends the text, so "3 4" is never read.
    EXPECT_EQ(reader.ReadNumber(), 1);
    EXPECT_EQ(reader.ReadNumber(), 2);
    // AtEnd is still false until a read reaches the Ctrl-Z; that read gives 0.
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadNumber(), 0);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadNumber(), 0);
}

TEST(FileNumberReader, CtrlZRightAfterANumberEndsTheRun) {
    FileNumberReader reader("7\x1A"
                            "8");
    // Ctrl-Z right after the digits ends both the number and the text, so 8 is never reached.
    EXPECT_EQ(reader.ReadNumber(), 7);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(FileNumberReader, EmptyTextIsAtEnd) {
    FileNumberReader reader("");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadNumber(), 0);
}

TEST(FileNumberReader, SkipLineHandlesEveryLineEnd) {
    // The last line has no ending, and the loop still stops after it.
    FileNumberReader reader("1 comment\r\n2 x\n3 y\r4 z");
    std::vector<double> firsts;
    while (!reader.AtEnd()) {
        firsts.push_back(reader.ReadNumber());
        reader.SkipLine();
    }
    EXPECT_EQ(firsts, (std::vector<double>{1, 2, 3, 4}));
}

TEST(FileNumberReader, ReadIntegerTakesWholeNumbersOnly) {
    // SkipLine drops "trailing", and +7 keeps its sign. At the end ReadInteger gives 0, as
    // ReadNumber does. Fractions, exponents and 2147483648 are refused, while the two int limits
    // read exactly.
    FileNumberReader reader(" 24 trailing\r\n-3 +7");
    EXPECT_EQ(reader.ReadInteger(), 24);
    reader.SkipLine();
    EXPECT_EQ(reader.ReadInteger(), -3);
    EXPECT_EQ(reader.ReadInteger(), 7);
    EXPECT_EQ(reader.ReadInteger(), 0);
    for (const char* bad : {"2.5", "1e3", "+-1", "x", "2147483648", "-"}) {
        FileNumberReader r(bad);
        EXPECT_THROW(r.ReadInteger(), kestrane::Error) << bad;
    }
    FileNumberReader high("2147483647 -2147483648");
    EXPECT_EQ(high.ReadInteger(), std::numeric_limits<int>::max());
    EXPECT_EQ(high.ReadInteger(), std::numeric_limits<int>::min());
}

} // namespace
