// Peaks.txt, PeaksForOrigin.txt and Stats.txt, byte for byte.
#include "error.h"
#include "peaks/exports.h"
#include "peaks/stats_compute.h"
#include "peaks_test_support.h"
#include "text/atomic_file.h"
#include "workspace/export_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

using testing::PeaksPrompts;
using TempDir = testing::PeaksTempDir;

// Builds one spectrum's entry in the peak table; each PeakPoint is given as wavelength, intensity
// and line-table row.
CurvePeaks Curve(const std::string& title, std::vector<PeakPoint> points) {
    CurvePeaks c;
    c.Title = title;
    c.Points = std::move(points);
    return c;
}

TEST(PeaksFile, WorkedExample) {
    const std::vector<CurvePeaks> table{Curve("a.txt", {{337.1, 1234.5, 1}, {337.13, 12.0, 2}}),
                                        Curve("b.txt", {})};
    EXPECT_EQ(PeaksFileText(table), "//--------------------a.txt--------------------\\\\\r\n"
                                    "337.10\t 1234.5000\r\n"
                                    "337.13\t   12.0000\r\n"
                                    "//----------------------------------------\\\\\r\n"
                                    "//--------------------b.txt--------------------\\\\\r\n"
                                    "//----------------------------------------\\\\\r\n");
}

struct FieldCase {
    double X, Y;
    const char* Line;
};

class PeaksFileFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PeaksFileFieldTest, FixedFieldsRoundHalvesAwayFromZero) {
    const FieldCase& c = GetParam();
    const std::string text = PeaksFileText({Curve("t", {{c.X, c.Y, 1}})});
    // The single peak line lies between the header's CRLF and the next CRLF.
    const std::size_t begin = text.find("\r\n") + 2;
    EXPECT_EQ(text.substr(begin, text.find("\r\n", begin) - begin), c.Line);
}

// Halves round away from zero: 337.125 gives 337.13 and 0.03125 gives 0.0313. A short wavelength
// is left-padded (5.5 gives " 5.50"). A value too wide for its field widens the field rather than
// being cut (123456789.5 takes fourteen characters).
INSTANTIATE_TEST_SUITE_P(Fields, PeaksFileFieldTest,
                         ::testing::Values(FieldCase{95.5, 1, "95.50\t    1.0000"},
                                           FieldCase{5.5, 1, " 5.50\t    1.0000"},
                                           FieldCase{337.125, 0.03125, "337.13\t    0.0313"},
                                           FieldCase{0.125, -2.5, " 0.13\t   -2.5000"},
                                           FieldCase{-5.5, 123456789.5, "-5.50\t123456789.5000"}));

// A title from a file name or a container attribute stays on its header line.
TEST(PeaksFile, ControlCharactersInTitlesBecomeBlanks) {
    // Newline, carriage return, tab and DEL each become one space, so "a\nb\r\tc\x7f" turns into
    // "a b  c ".
    const std::string text = PeaksFileText({Curve("a\nb\r\tc\x7f", {{337.1, 1, 1}})});
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "//--------------------a b  c --------------------\\\\");
}

struct RuleCase {
    PeakIntensityRule Rule;
    double Y;
    const char* Field;
};

class PeaksFileRuleTest : public ::testing::TestWithParam<RuleCase> {};

// The baseline and area rules give small values on normalised spectra: they keep five
// significant digits; the highest-sample rule writes its four decimals as always.
TEST_P(PeaksFileRuleTest, NonDefaultRulesNeverRoundToZero) {
    const RuleCase& c = GetParam();
    const std::vector<CurvePeaks> table{Curve("t", {{337.1, c.Y, 1}})};
    const std::string peaks = PeaksFileText(table, c.Rule);
    // The intensity field is the ten characters after the first tab in Peaks.txt, and after the
    // last tab in PeaksForOrigin.txt.
    EXPECT_EQ(peaks.substr(peaks.find('\t') + 1, 10), c.Field);
    const std::string origin = PeaksForOriginFileText(table, c.Rule);
    EXPECT_EQ(origin.substr(origin.rfind('\t') + 1, 10), c.Field);
}

// 0.0000123456 gives "0.0000" under the highest-sample rule but " 1.2346E-5" under the area rule.
// 0.000123456 gives "0.00012346", five significant digits. -0.5 stays short and right-aligned.
// Zero and 12.25 keep the four-decimal form.
INSTANTIATE_TEST_SUITE_P(
    Rules, PeaksFileRuleTest,
    ::testing::Values(RuleCase{PeakIntensityRule::HighestSample, 0.0000123456, "    0.0000"},
                      RuleCase{PeakIntensityRule::AreaAboveBaseline, 0.0000123456, " 1.2346E-5"},
                      RuleCase{PeakIntensityRule::AreaAboveBaseline, 0.000123456, "0.00012346"},
                      RuleCase{PeakIntensityRule::AboveBaseline, -0.5, "      -0.5"},
                      RuleCase{PeakIntensityRule::AboveBaseline, 0, "    0.0000"},
                      RuleCase{PeakIntensityRule::AreaAboveBaseline, 12.25, "   12.2500"}));

// The first curve's peaks drive the rows and the wavelength column. Each later curve adds its peak
// with the same LineRow, or "--" when it has none, so a peakless curve is a column of dashes.
// Columns are named I1..In by curve position. A first curve with no peaks gives the header alone.
TEST(PeaksForOriginFile, PairsColumnsByLineRowWithDashesForMissingPeaks) {
    const std::vector<CurvePeaks> table{
        Curve("a", {{401.0, 10, 1}, {403.0, 20, 2}, {405.0, 30, 3}}),
        Curve("b", {{401.0, 11, 1}, {405.0, 31, 3}}), // no peak for row 2
        Curve("c", {})};
    EXPECT_EQ(PeaksForOriginFileText(table), "lambda\tI1\tI2\tI3\r\n"
                                             "401.00\t   10.0000\t   11.0000\t--\r\n"
                                             "403.00\t   20.0000\t--\t--\r\n"
                                             "405.00\t   30.0000\t   31.0000\t--\r\n");
    EXPECT_EQ(PeaksForOriginFileText({Curve("a", {})}), "lambda\tI1\r\n");
}

// A spectrum whose peaks come in another row order, or hold one row twice, still pairs by row,
// and the first of two equal rows is the one written.
TEST(PeaksForOriginFile, PairsByRowWhateverTheOrderAndTakesTheFirstOfEqualRows) {
    // Curve b holds row 2 twice (402.0 and 402.5), and 21, the first one met, is written. Row 9 is
    // paired although b lists it first.
    const std::vector<CurvePeaks> table{
        Curve("a", {{401.0, 10, 7}, {403.0, 20, 2}, {405.0, 30, 9}}),
        Curve("b", {{405.0, 31, 9}, {402.0, 21, 2}, {402.5, 22, 2}, {401.0, 11, 7}})};
    EXPECT_EQ(PeaksForOriginFileText(table), "lambda\tI1\tI2\r\n"
                                             "401.00\t   10.0000\t   11.0000\r\n"
                                             "403.00\t   20.0000\t   21.0000\r\n"
                                             "405.00\t   30.0000\t   31.0000\r\n");
}

// Each CommitStatsLine adds a row for a line number, with one column per spectrum holding its
// intensity at that row or "--". The derived column evaluates 1*[1]/[2] for each row with ',' as
// separator: 100/300 gives 0,33333, and row 2 has no [2], so it gives "--".
TEST(StatsFile, WritesGridWithoutInputRowAndPlusColumnInWindows1251) {
    std::vector<CurvePeaks> peaks{Curve("a", {{1, 100, 1}, {2, 7, 2}}), Curve("b", {{1, 300, 1}})};
    StatsTable t;
    CommitStatsLine(t, peaks, "1", ',');
    CommitStatsLine(t, peaks, "2", ',');
    AddDerivedColumn(t, peaks, "1*[1]/[2]", ',');
    EXPECT_EQ(StatsFileText(t), " N линии\t   [1]\t   [2]\t 1*[1]/[2]\r\n"
                                "1\t100\t300\t0,33333\r\n"
                                "2\t7\t--\t--\r\n");
}

TEST(StatsFile, FreshGridWritesHeaderLine) {
    // An empty grid still writes its header, followed by three tabs.
    EXPECT_EQ(StatsFileText(StatsTable{}), " N линии\t\t\t\r\n");
}

// All three commands are answered with the same path, so each one overwrites out.txt. The Cyrillic
// text is checked as its single-byte Windows-1251 codes.
TEST(ExportCommands, AskWithSaveDataDialogAndWriteWindows1251) {
    TempDir dir;
    Workspace ws;
    ws.PeakTable = {Curve("спектр", {{337.1, 1234.5, 1}})};
    PeaksPrompts prompts;
    prompts.SavePath = (dir / "out.txt").string();

    ExportPeaks(ws, prompts);
    EXPECT_EQ(text::ReadWholeFile(dir / "out.txt"),
              "//--------------------\xF1\xEF\xE5\xEA\xF2\xF0--------------------\\\\\r\n"
              "337.10\t 1234.5000\r\n"
              "//----------------------------------------\\\\\r\n");
    ExportPeaksForOrigin(ws, prompts);
    EXPECT_EQ(text::ReadWholeFile(dir / "out.txt"), "lambda\tI1\r\n337.10\t 1234.5000\r\n");
    ExportStats(ws, prompts);
    EXPECT_EQ(text::ReadWholeFile(dir / "out.txt"), " N \xEB\xE8\xED\xE8\xE8\t\t\t\r\n");

    // Each command opens exactly one save dialog with the same title, filter and extension; only
    // the suggested file name differs.
    ASSERT_EQ(prompts.SaveDialogs.size(), 3U);
    const char* names[] = {"Peaks.txt", "PeaksForOrigin.txt", "Stats.txt"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts.SaveDialogs[i].Title, "Сохранить пики как");
        EXPECT_EQ(prompts.SaveDialogs[i].Filter, "Text Files (*.txt)|*.txt");
        EXPECT_EQ(prompts.SaveDialogs[i].DefaultExt, "*.txt");
        EXPECT_EQ(prompts.SaveDialogs[i].FileName, names[i]);
    }
    // A successful save shows no message.
    EXPECT_TRUE(prompts.Messages.empty());
}

// With no peak table, both peak exports return before any dialog, while ExportStats still opens
// one. Once a table exists, a cancelled dialog (SavePath unset) gives one message per peak export.
TEST(ExportCommands, EmptyPeakTableAndCancelRules) {
    Workspace ws;
    PeaksPrompts prompts;
    ExportPeaks(ws, prompts);
    ExportPeaksForOrigin(ws, prompts);
    EXPECT_TRUE(prompts.SaveDialogs.empty()); // nothing at all
    ExportStats(ws, prompts);
    EXPECT_EQ(prompts.SaveDialogs.size(), 1U); // still asks
    EXPECT_TRUE(prompts.Messages.empty());     // and is silent when cancelled

    ws.PeakTable = {Curve("a", {})};
    ExportPeaks(ws, prompts);
    ExportPeaksForOrigin(ws, prompts);
    EXPECT_EQ(prompts.Messages, (std::vector<std::string>{"Сохранение не произведено!",
                                                          "Сохранение не произведено!"}));
}

// Saving into a folder that does not exist throws Error and does not create the folder.
TEST(ExportCommands, UnwritableFileThrowsAndLeavesNoFile) {
    TempDir dir;
    Workspace ws;
    ws.PeakTable = {Curve("a", {})};
    PeaksPrompts prompts;
    prompts.SavePath = (dir / "missing" / "out.txt").string();
    EXPECT_THROW(ExportPeaks(ws, prompts), Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace kestrane
