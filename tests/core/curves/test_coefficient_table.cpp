// Reading and writing the coefficient file.
#include "curves/coefficient_table.h"

#include "error.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// One parse scenario: the input text and the exact rows the table must hold afterwards. The name
// becomes the test's suffix through the name generator at the end of the instantiation.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<CoefficientRow> rows;
};

// The count is checked with ASSERT first, which returns from the helper on a mismatch so the loop
// never indexes past the table's rows. The doubles are compared exactly, so expected values must
// be ones the parser or formatter produces bit for bit.
void ExpectRows(const CoefficientTable& table, const std::vector<CoefficientRow>& rows) {
    ASSERT_EQ(table.CoefficientCount(), static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(table.Rows[r].k, rows[r].k) << "row " << r;
        EXPECT_EQ(table.Rows[r].S, rows[r].S) << "row " << r;
        EXPECT_EQ(table.Rows[r].FK, rows[r].FK) << "row " << r;
    }
}

class ParseCoefficientsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCoefficientsTest, ReadsRows) {
    CoefficientTable table;
    // Starting from the default size shows that the file's count replaces it. EmptyFile and
    // ZeroCount both end with no rows at all.
    table.ResetToZeros(kDefaultCoefficientCount);
    ParseCoefficients(GetParam().text, table);
    ExpectRows(table, GetParam().rows);
}

// Only the count and then three numbers per row are read. Text after the count, after a row's
// third number, and line breaks inside a row are all skipped. A short file pads with zeros: with
// count 3 and only "1 2 3 4", row 1 becomes {4, 0, 0} and row 2 stays all zeros.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ParseCoefficientsTest,
    ::testing::Values(
        ParseCase{
            "WrittenForm",
            "2\r\n      1.00\t     0.500\t        13\r\n      2.25\t     1.125\t       -40\r\n",
            {{1, 0.5, 13}, {2.25, 1.125, -40}}},
        ParseCase{"TextAfterCount", "2 rows of k S F\n1 2 3\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        ParseCase{"CommentsAfterThirdNumber",
                  "2\n1 2 3 first 99\n4 5 6\t# 7 8 9\n",
                  {{1, 2, 3}, {4, 5, 6}}},
        ParseCase{"RowSpreadOverLines", "2\n1\n\n2\r\n3 rest 77\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        ParseCase{
            "AnyWhiteSpaceAndExponents", "  \t\r\n 1\n\t1e1    2.5E-1\t\t3.\n", {{10, 0.25, 3}}},
        ParseCase{"ShortFileGivesZeros", "3\n1 2 3\n4", {{1, 2, 3}, {4, 0, 0}, {0, 0, 0}}},
        ParseCase{"CountOnly", "2", {{0, 0, 0}, {0, 0, 0}}},
        ParseCase{"SignedCount", "+1\n-1 -2 -3\n", {{-1, -2, -3}}}, ParseCase{"EmptyFile", "", {}},
        ParseCase{"ZeroCount", "0\n1 2 3\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// message only needs to occur somewhere in what(), because the test does a substring search.
struct BadCase {
    const char* name;
    std::string text;
    std::string message;
    std::vector<CoefficientRow> rowsAfter; // what the table holds after the failure
};

class ParseCoefficientsFailureTest : public ::testing::TestWithParam<BadCase> {};

// The table starts with two rows and a row 0 of sevens, so rowsAfter shows whether the parser had
// already resized and zeroed it when it failed.
TEST_P(ParseCoefficientsFailureTest, ThrowsAndKeepsWhatWasRead) {
    CoefficientTable table;
    table.ResetToZeros(2);
    table.Rows.Edit(0) = {7, 7, 7};
    try {
        ParseCoefficients(GetParam().text, table);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    ExpectRows(table, GetParam().rowsAfter);
}

// Once the count has been read, the table is already resized to zeros and keeps every number read
// before the bad one. In DecimalComma, k = 1 is kept, and S fails at "2,5". A count that fails to
// read or is out of range leaves the sevens. Negative and too-large counts echo the number in
// parentheses.
INSTANTIATE_TEST_SUITE_P(
    Failures, ParseCoefficientsFailureTest,
    ::testing::Values(
        BadCase{"DecimalComma",
                "3\n1 2,5 3\n4 5 6\n",
                "Invalid numeric input",
                {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        BadCase{"TextInSecondRow",
                "2\n1 2 3\nk 5 6\n",
                "Invalid numeric input",
                {{1, 2, 3}, {0, 0, 0}}},
        // A count that does not read leaves the table as it was.
        BadCase{"WordForCount", "rows\n1 2 3\n", "Invalid numeric input", {{7, 7, 7}, {0, 0, 0}}},
        BadCase{"FractionalCount", "2.5\n", "Invalid numeric input", {{7, 7, 7}, {0, 0, 0}}},
        BadCase{"CountBeyondInt", "99999999999\n", "Invalid numeric input", {{7, 7, 7}, {0, 0, 0}}},
        BadCase{"NegativeCount", "-3\n", "(-3)", {{7, 7, 7}, {0, 0, 0}}},
        BadCase{"HugeCount", "1000001\n", "(1000001)", {{7, 7, 7}, {0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A count of exactly 1000000 is accepted, while HugeCount shows 1000001 is refused. Only row 0 is
// given, so the last row is still zeros.
TEST(ParseCoefficients, AcceptsTheLargestCount) {
    CoefficientTable table;
    ParseCoefficients("1000000\n1 2 3\n", table);
    EXPECT_EQ(table.CoefficientCount(), kMaxCoefficientCount);
    EXPECT_EQ(table.Rows[0].FK, 3);
    EXPECT_EQ(table.Rows.back().k, 0);
}

struct FormatCase {
    CoefficientRow row;
    std::string line;
};

// Each row is k with two decimals, S with three, and F(K) rounded to an integer, each
// right-aligned to width 10, tab-separated and ended by CRLF. Values that are too wide are not cut
// but push past the width. The cases -2.125 → -2.13, 0.0625 → 0.063 and -12.5 → -13 show halves
// rounding away from zero.
TEST(FormatCoefficients, FieldsWidthsAndRounding) {
    const std::vector<FormatCase> cases = {
        {{1, 0.5, 12.6}, "      1.00\t     0.500\t        13\r\n"},
        {{0, 0, 0}, "      0.00\t     0.000\t         0\r\n"},
        {{-2.125, 0.0625, -12.5}, "     -2.13\t     0.063\t       -13\r\n"},
        {{12345678.5, 1234567.125, 12345678901.0}, "12345678.50\t1234567.125\t12345678901\r\n"},
    };
    for (const FormatCase& c : cases) {
        CoefficientTable table;
        table.Rows = {c.row};
        EXPECT_EQ(FormatCoefficients(table), "1\r\n" + c.line);
    }
    // An empty table writes only its count line.
    EXPECT_EQ(FormatCoefficients(CoefficientTable{}), "0\r\n");
}

// Formatting rounds 1.234 → 1.23, 0.12345 → 0.123, 7.2 → 7 and 40.5 → 41. Reading that text back
// and formatting again must give the same bytes, so a second save changes nothing.
TEST(FormatCoefficients, SecondRunKeepsRoundedValues) {
    CoefficientTable table;
    table.Rows = {{1.234, 0.12345, 7.2}, {2, 3, 40.5}};
    const std::string first = FormatCoefficients(table);
    CoefficientTable reread;
    ParseCoefficients(first, reread);
    ExpectRows(reread, {{1.23, 0.123, 7}, {2, 3, 41}});
    EXPECT_EQ(FormatCoefficients(reread), first);
}

// Each test gets its own temporary directory named from the run's random seed and the test name.
// It is wiped before creation, so leftovers from an earlier run cannot affect the test, and it is
// wiped again in TearDown.
class CoefficientFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrane_coeffs_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// A missing file makes LoadCoefficients return false. The asserts show the table keeps its 24 rows
// but all of them are zeroed, including the row 3 set just before.
TEST_F(CoefficientFileTest, MissingFileKeepsCountWithZeros) {
    CoefficientTable table;
    table.ResetToZeros(kDefaultCoefficientCount);
    table.Rows.Edit(3) = {1, 2, 3};
    EXPECT_FALSE(LoadCoefficients(dir_ / "Coeffs.txt", table));
    ASSERT_EQ(table.CoefficientCount(), 24);
    EXPECT_EQ(table.Rows[3].S, 0);
}

// The values are chosen to survive the two- and three-decimal and integer rounding unchanged, so
// the loaded rows equal the saved ones exactly. The file must hold exactly FormatCoefficients'
// bytes.
TEST_F(CoefficientFileTest, SaveThenLoadRoundTrips) {
    CoefficientTable table;
    table.Rows = {{1, 0.5, 13}, {2.5, 0.125, 40}, {3, 1, 90}};
    SaveCoefficients(dir_ / "Coeffs.txt", table);
    EXPECT_EQ(text::ReadWholeFile(dir_ / "Coeffs.txt"), FormatCoefficients(table));
    CoefficientTable loaded;
    EXPECT_TRUE(LoadCoefficients(dir_ / "Coeffs.txt", loaded));
    ExpectRows(loaded, table.Rows.ToVector());
}

// Saving into a directory that does not exist throws Error and does not create that directory.
TEST_F(CoefficientFileTest, UnwritableTargetThrowsAndLeavesNoFile) {
    CoefficientTable table;
    table.ResetToZeros(1);
    EXPECT_THROW(SaveCoefficients(dir_ / "missing" / "Coeffs.txt", table), Error);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

} // namespace
} // namespace kestrane
