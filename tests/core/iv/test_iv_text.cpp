// The I-V file text: line splitting, the rising-sweep bounds, the processed-file reader and the
// bytes of the filtered and export files.
#include "error.h"
#include "iv/iv_text.h"
#include "text/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

using namespace kestrane::iv;

namespace {

// A raw record: CH1 falls to its minimum at `minAt`, rises to its maximum at `maxAt`, then
// falls; CH2 is the sample number, so the sweep's samples can be told apart.
std::string Record(int samples, int minAt, int maxAt) {
    std::string text = "TIME,CH1,CH2\r\n";
    for (int i = 0; i < samples; ++i) {
        double v;
        if (i <= minAt) {
            v = -1 - 0.001 * i;
        } else if (i <= maxAt) {
            v = -1 - 0.001 * minAt + 0.01 * (i - minAt);
        } else {
            v = 0;
        }
        text += std::to_string(i) + "," + std::to_string(v) + "," + std::to_string(i) + "\r\n";
    }
    return text;
}

TEST(SplitRawLine, GivesThreeFieldsWithTheRestInTheThird) {
    struct Case {
        const char* line;
        const char *f1, *f2, *f3;
    };
    const Case cases[] = {{"1,2,3", "1", "2", "3"}, {"1,2,3,4", "1", "2", "3,4"},
                          {"1,2", "1", "2", ""},    {"1", "1", "", ""},
                          {"", "", "", ""},         {",,", "", "", ""}};
    for (const Case& c : cases) {
        const RawLineFields p = SplitRawLine(c.line);
        EXPECT_EQ(p.Field1, c.f1) << c.line;
        EXPECT_EQ(p.Field2, c.f2) << c.line;
        EXPECT_EQ(p.Field3, c.f3) << c.line;
    }
}

TEST(ParseXYLine, ParsesWithTheSeparatorAndRoundsToSingle) {
    const kestrane::fit::PointF p = ParseXYLine(" 0.1 ,-2.5E1", '.');
    EXPECT_EQ(p.X, 0.1F);
    EXPECT_EQ(p.Y, -25.0F);
    EXPECT_EQ(ParseXYLine("1,2,5", ',').Y, 2.5F); // everything after the first comma is Y
    EXPECT_THROW(ParseXYLine("1.5,2.5", ','), kestrane::Error);
    EXPECT_THROW(ParseXYLine("1,2,3", '.'), kestrane::Error);
    EXPECT_THROW(ParseXYLine("", '.'), kestrane::Error);
    EXPECT_THROW(ParseXYLine("1,1e300", '.'), kestrane::Error); // beyond single precision
}

TEST(ExtractSweep, KeepsSamplesFromTheMinimumToTwoBeforeTheMaximum) {
    const RawSampleList sweep = ExtractSweep(Record(1200, 100, 1100), '.');
    ASSERT_EQ(sweep.size(), 999U);
    EXPECT_EQ(sweep.front().Y, 100);
    EXPECT_EQ(sweep.back().Y, 1098);
}

// The oscilloscope's plain numbers take a short cut past from_chars where the digits and the
// power of ten are exact; every form must still give from_chars' value to the bit, at the
// edges of the short cut and beyond it.
TEST(ExtractSweep, ReadsEveryPlainNumberAsFromCharsDoes) {
    const char* forms[] = {"0",
                           "-0",
                           "-0.0",
                           "1e-06",
                           "2.5E+03",
                           "10.8514406",
                           "18.990190946048887", // 17 digits: past the short cut
                           "123456789012345",    // 15 digits
                           "1234567890123456",   // 16
                           "0.000000000000001",
                           "9007199254740993",
                           "1e22",
                           "1e23", // a power of ten past the exact ones
                           "1.5e-22",
                           "1.5e-23",
                           "1.7976931348623157e308",
                           "7e-0010",
                           "-3.0000000000000004",
                           "0.1",
                           "-123.456e-7"};
    // CH1 rises by one a line and CH2 holds the forms; the two lines past them end the sweep.
    std::string text = "TIME,CH1,CH2\r\n";
    const std::size_t n = std::size(forms);
    for (std::size_t i = 0; i < n + 2; ++i) {
        text +=
            std::to_string(i) + "," + std::to_string(i) + "," + (i < n ? forms[i] : "0") + "\r\n";
    }
    const RawSampleList sweep = ExtractSweep(text, '.');
    ASSERT_EQ(sweep.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view form = forms[i];
        double expected = 0;
        std::from_chars(form.data(), form.data() + form.size(), expected);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sweep[i].Y), std::bit_cast<std::uint64_t>(expected))
            << form;
    }
}

TEST(ExtractSweep, MaximumBeforeMinimumGivesNoSample) {
    std::string text = "h\r\n0,5,0\r\n1,9,1\r\n2,1,2\r\n3,4,3\r\n";
    EXPECT_TRUE(ExtractSweep(text, '.').empty());
    EXPECT_EQ(FilteredFileText({}), "CH1,CH2\r\n");
}

TEST(ExtractSweep, TheFirstOfEqualMinimaStartsTheSweep) {
    std::string text = "h\n0,3,0\n1,1,1\n2,2,2\n3,1,3\n4,5,4\n5,6,5\n6,0.5,6\n";
    // Minimum 0.5 at t 6 comes after the maximum: empty. Without it, t 1 starts.
    EXPECT_TRUE(ExtractSweep(text, '.').empty());
    text = "h\n0,3,0\n1,1,1\n2,2,2\n3,1,3\n4,5,4\n5,6,5\n6,2,6\n";
    const RawSampleList sweep = ExtractSweep(text, '.');
    ASSERT_EQ(sweep.size(), 3U);
    EXPECT_EQ(sweep[0].Y, 1);
    EXPECT_EQ(sweep[2].Y, 3);
}

TEST(ExtractSweep, RefusesMalformedRecords) {
    struct Case {
        const char* name;
        std::string text;
        char separator;
    };
    const Case cases[] = {
        {"header_only", "TIME,CH1,CH2\r\n", '.'},
        {"empty", "", '.'},
        {"blank_line_between", "h\r\n0,1,2\r\n\r\n1,2,3\r\n", '.'},
        {"comma_separator", "h\r\n0.5,1.5,2\r\n1.5,2.5,3\r\n", ','},
        {"text_value", "h\r\n0,1,2\r\n1,abc,3\r\n", '.'},
        {"two_fields", "h\r\n0,1,2\r\n1,3\r\n2,4,3\r\n", '.'},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(ExtractSweep(c.text, c.separator), kestrane::Error) << c.name;
    }
    // Line ends after the last data line are fine, and so are LF and CR endings.
    EXPECT_NO_THROW(ExtractSweep("h\r\n0,1,2\r\n1,2,3\r\n", '.'));
    EXPECT_NO_THROW(ExtractSweep("h\r\n0,1,2\r\n1,2,3\r\n\r\n", '.'));
    EXPECT_NO_THROW(ExtractSweep("h\n0,1,2\n1,2,3", '.'));
    EXPECT_NO_THROW(ExtractSweep("h\r0,1,2\r1,2,3\r", '.'));
}

TEST(ExtractSweep, NamesTheFaultyLineAndReadsCh2OnlyOnTheSweep) {
    struct Case {
        const char* name;
        std::string text;
        std::string message; // empty: no fault
    };
    const Case cases[] = {
        // CH2 before the minimum and after the maximum's line is never read.
        {"ch2_outside", "h\n0,3,x\n1,1,1\n2,2,2\n3,5,3\n4,0.5e1,y\n5,2,z\n", ""},
        // CH2 of the maximum's own line is read although the sample is dropped.
        {"ch2_at_maximum", "h\n0,3,0\n1,1,1\n2,2,2\n3,5,bad\n4,2,4\n",
         "строка 5: 'bad' is not a valid floating point value"},
        // Time and CH1 of any line fail before CH2 of an earlier line of the sweep.
        {"ch1_after_sweep", "h\n0,3,0\n1,1,oops\n2,5,2\n3,2,3\n4,?,4\n",
         "строка 6: '?' is not a valid floating point value"},
        {"time", "h\n0,3,0\n1e999,1,1\n", "строка 3: '1e999' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        try {
            ExtractSweep(c.text, '.');
            EXPECT_EQ(c.message, "") << c.name;
        } catch (const kestrane::Error& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(ExtractSweep, ReadsEveryNumberFormAsParseNumberDoes) {
    // Plain, signed, blank-padded, exponent and tiny or huge forms: the sweep holds exactly
    // the values of the general conversion.
    const char* forms[] = {"-1.25e-05",
                           "+3.5",
                           " 7 ",
                           "4.",
                           ".5",
                           "-0",
                           "2.5E+003",
                           "1e-320",
                           "1e-400",
                           "9007199254740993",
                           "1.7976931348623157e308",
                           "0.1000000000000000055511151231257827"};
    for (const char* form : forms) {
        const std::string text = std::string("h\n0,-1,0\n1,0,") + form + "\n2,1,0\n3,2,0\n";
        const RawSampleList sweep = ExtractSweep(text, '.');
        ASSERT_EQ(sweep.size(), 2U) << form;
        const double expected = kestrane::text::ParseNumber(form, '.');
        EXPECT_EQ(std::memcmp(&sweep[1].Y, &expected, sizeof expected), 0) << form;
    }
}

TEST(ExtractSweep, ReportsProgressUpToTheEnd) {
    std::vector<double> seen;
    ExtractSweep(Record(200000, 10, 150000), '.', [&](double f) { seen.push_back(f); });
    ASSERT_GE(seen.size(), 3U);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(FilteredFileText, WritesHeaderAndScientificPairs) {
    EXPECT_EQ(FilteredFileText({{1.5, -0.00123}, {0, 2}}),
              "CH1,CH2\r\n"
              " 1.50000000000000E+0000,-1.23000000000000E-0003\r\n"
              " 0.00000000000000E+0000, 2.00000000000000E+0000\r\n");
}

TEST(PointsCSVText, ExportsThroughSinglePrecisionWithoutHeader) {
    EXPECT_EQ(PointsCSVText({{0.1F, -3.0F}}),
              " 1.00000001490116E-0001,-3.00000000000000E+0000\r\n");
    EXPECT_EQ(PointsCSVText({}), "");
}

TEST(ParseProcessedText, ReadsTheFilteredFileBackSortedAtSinglePrecision) {
    const RawSampleList samples = {{0.3, 1.1}, {-0.2, 2.2}, {0.3, 3.3}, {0.1, 4.4}};
    const IVCurve curve = ParseProcessedText(FilteredFileText(samples), '.');
    ASSERT_EQ(curve.Points.size(), 4U);
    const double xs[] = {-0.2F, 0.1F, 0.3F, 0.3F};
    const double ys[] = {2.2F, 4.4F, 1.1F, 3.3F};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(curve.Points[i].X, xs[i]);
        EXPECT_EQ(curve.Points[i].Y, ys[i]);
    }
    // An export has no header: its first point is skipped.
    EXPECT_EQ(ParseProcessedText(PointsCSVText({{1, 2}, {3, 4}}), '.').Points.size(), 1U);
    EXPECT_THROW(ParseProcessedText("h\r\n1,2\r\n\r\n3,4\r\n", '.'), kestrane::Error);
    EXPECT_TRUE(ParseProcessedText("", '.').Points.empty());
}

} // namespace
