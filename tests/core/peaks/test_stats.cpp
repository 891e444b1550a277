// The statistics grid: cells, derived columns, rows of the active range, sorting, hints.
#include "error.h"
#include "peaks/stats_compute.h"
#include "peaks_test_support.h"
#include "workspace/peak_commands.h"
#include "workspace/stats_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

using testing::PeaksPrompts;

// Peak tables with one intensity per (spectrum, line row); NaN leaves the peak out.
std::vector<CurvePeaks> Peaks(const std::vector<std::vector<double>>& ys, int firstRow = 1) {
    // Titles run s1, s2 and so on, X is 400 plus the index, and the line row starts at firstRow.
    std::vector<CurvePeaks> table;
    for (std::size_t s = 0; s < ys.size(); ++s) {
        CurvePeaks c;
        c.Title = std::to_string(s + 1);
        c.Title.insert(0, 1, 's');
        for (std::size_t i = 0; i < ys[s].size(); ++i)
            if (!std::isnan(ys[s][i]))
                c.Points.push_back(
                    {400.0 + static_cast<double>(i), ys[s][i], firstRow + static_cast<int>(i)});
        table.push_back(c);
    }
    return table;
}

std::vector<std::string> Row(const StatsTable& t, int r) {
    return t.RowCells(r);
}

// Commits each line in the given order, as the input row would.
StatsTable WithLines(const std::vector<CurvePeaks>& peaks, const std::vector<std::string>& lines,
                     char sep = '.') {
    StatsTable t;
    for (const std::string& line : lines)
        CommitStatsLine(t, peaks, line, sep);
    return t;
}

const double kNoPeak = std::nan("");

// Half to even: 2.5 gives 2, 3.5 gives 4 and −0.5 gives 0. The columns are the line label, one per
// spectrum, then " +", and the empty last row is the input row.
TEST(StatsCells, IntensitiesRoundHalfToEvenAndHeadersFollowLayout) {
    const auto peaks = Peaks({{2.5, 3.5}, {1234.4, -0.5}});
    const StatsTable t = WithLines(peaks, {"1", "2"});
    EXPECT_EQ(t.ColumnCount(), 4);
    EXPECT_EQ(Row(t, 0), (std::vector<std::string>{" N линии", "   [1]", "   [2]", " +"}));
    EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"1", "2", "1234", ""}));
    EXPECT_EQ(Row(t, 2), (std::vector<std::string>{"2", "4", "0", ""}));
    EXPECT_EQ(Row(t, 3), (std::vector<std::string>(4)));
}

TEST(StatsCells, MissingPeakShowsDashesAndIsLeftOutOfTheAverage) {
    PeaksPrompts prompts;
    const auto peaks = Peaks({{10, kNoPeak, 30}, {20, kNoPeak, 31}, {kNoPeak, kNoPeak, 50}});
    StatsTable t = WithLines(peaks, {"1", "2", "3"});
    AddDerivedColumn(t, peaks, "Average", '.');
    AddDerivedColumn(t, peaks, "1*[1]/[3]", '.');
    EXPECT_EQ(Row(t, 0)[4], " Average");
    EXPECT_EQ(Row(t, 0)[5], " 1*[1]/[3]");
    EXPECT_EQ(Row(t, 0)[6], " +");
    EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"1", "10", "20", "--", "15", "--", ""}));
    EXPECT_EQ(Row(t, 2), (std::vector<std::string>{"2", "--", "--", "--", "--", "--", ""}));
    EXPECT_EQ(Row(t, 3), (std::vector<std::string>{"3", "30", "31", "50", "37", "0.6", ""}));
}

struct DerivedCase {
    const char* Name;
    std::vector<std::vector<double>> Ys; // one line, per spectrum
    std::string Definition;
    char Separator;
    std::string Expected;
};

class DerivedColumnTest : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedColumnTest, ComputesTheCell) {
    const DerivedCase& c = GetParam();
    const auto peaks = Peaks(c.Ys);
    StatsTable t = WithLines(peaks, {"1"}, c.Separator);
    AddDerivedColumn(t, peaks, c.Definition, c.Separator);
    // The first derived column follows the label column and the spectrum columns.
    EXPECT_EQ(t.Cell(static_cast<int>(c.Ys.size()) + 1, 1), c.Expected);
}

// 2 × 100 / 300 gives 0.66667, and a divisor of zero or below gives "NaN". [3] names no spectrum,
// so it gives "--", and averages of 1.5 and 2.5 both round to 2.
INSTANTIATE_TEST_SUITE_P(
    Cells, DerivedColumnTest,
    ::testing::Values(
        DerivedCase{"Ratio", {{100}, {300}}, "2*[1]/[2]", '.', "0.66667"},
        DerivedCase{"RatioComma", {{100}, {300}}, "2*[1]/[2]", ',', "0,66667"},
        DerivedCase{"RatioZeroDivisor", {{100}, {0}}, "1*[1]/[2]", '.', "NaN"},
        DerivedCase{"RatioNegativeDivisor", {{100}, {-3}}, "1*[1]/[2]", '.', "NaN"},
        DerivedCase{"RatioCoefficient", {{100}, {300}}, "1.5*[2]/[1]", '.', "4.5"},
        DerivedCase{"RatioSameColumn", {{7}, {300}}, "2*[1]/[1]", '.', "2"},
        DerivedCase{"RatioScientific", {{1}, {300000}}, "0.001*[1]/[2]", '.', "3.3333E-9"},
        DerivedCase{"RatioOfVanishedSpectrum", {{100}, {300}}, "1*[1]/[3]", '.', "--"},
        DerivedCase{"AverageOfThree", {{10}, {11}, {12}}, "Average", '.', "11"},
        DerivedCase{"AverageHalfToEven", {{1}, {2}}, "Average", '.', "2"},
        DerivedCase{"AverageHalfToEvenDown", {{2}, {3}}, "Average", '.', "2"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A name that is neither Average nor the ratio form throws Error.
TEST(StatsDerived, UnknownFunctionStopsTheRecomputation) {
    const auto peaks = Peaks({{10}});
    StatsTable t = WithLines(peaks, {"1"});
    EXPECT_THROW(AddDerivedColumn(t, peaks, "Median", '.'), Error);
}

TEST(StatsDerived, ColumnsKeepTheirDefinitionWhenSpectraChange) {
    auto peaks = Peaks({{10}, {20}});
    StatsTable t = WithLines(peaks, {"1"});
    AddDerivedColumn(t, peaks, "Average", '.');
    AddDerivedColumn(t, peaks, "1*[2]/[1]", '.');
    EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"1", "10", "20", "15", "2", ""}));

    // With a third spectrum the derived columns move right and keep their definitions: (10 + 20 +
    // 40) / 3 rounds to 23.
    peaks = Peaks({{10}, {20}, {40}});
    RecomputeStats(t, peaks, '.');
    EXPECT_EQ(Row(t, 0), (std::vector<std::string>{" N линии", "   [1]", "   [2]", "   [3]",
                                                   " Average", " 1*[2]/[1]", " +"}));
    EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"1", "10", "20", "40", "23", "2", ""}));

    // With one spectrum the average is 10, and [2] no longer exists, so the ratio shows "--".
    peaks = Peaks({{10}});
    RecomputeStats(t, peaks, '.');
    EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"1", "10", "10", "--", ""}));
}

// The form is K*[A]/[B], and K must use the given separator, so "1,5" fails under '.'.
TEST(StatsRatioHeader, ParsesTheChooserForm) {
    const RatioDefinition d = ParseRatioHeader("0.5*[3]/[1]", '.');
    EXPECT_DOUBLE_EQ(d.K, 0.5);
    EXPECT_EQ(d.A, 3);
    EXPECT_EQ(d.B, 1);
    EXPECT_DOUBLE_EQ(ParseRatioHeader("0,5*[3]/[1]", ',').K, 0.5);
    EXPECT_DOUBLE_EQ(ParseRatioHeader("1E-5*[12]/[2]", '.').K, 1e-5);
    for (const char* bad : {"", "Average", "[1]/[2]", "1*[a]/[2]", "1*[1]/[", "1*[1]/2]", "1*[1",
                            "1*[1]]", "1,5*[1]/[2]"})
        EXPECT_THROW(ParseRatioHeader(bad, '.'), Error) << bad;
}

TEST(StatsRows, DropOutsideRangeKeepsLinesAbove255AndTheInputRow) {
    const auto peaks = Peaks({{1}});
    StatsTable t = WithLines(peaks, {"5", "1", "300", "7", "301"});
    DropRowsOutsideRange(t, ActiveLineRange{5, 300});
    ASSERT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.Cell(0, 1), "5");
    EXPECT_EQ(t.Cell(0, 2), "300");
    EXPECT_EQ(t.Cell(0, 3), "7");
    EXPECT_EQ(t.Cell(0, 4), "");
}

TEST(StatsRows, SortKeepsInputRowLast) {
    const auto peaks = Peaks({{1, 2, 3, 4, 5, 6, 7}});
    StatsTable t = WithLines(peaks, {"7", "3", "5"});
    SortStatsRows(t, 0);
    EXPECT_EQ(Row(t, 1)[0], "3");
    EXPECT_EQ(Row(t, 1)[1], "3");
    EXPECT_EQ(Row(t, 2)[0], "5");
    EXPECT_EQ(Row(t, 3)[0], "7");
    EXPECT_EQ(Row(t, 3)[1], "7");
    EXPECT_EQ(t.Cell(0, 4), "");
}

TEST(StatsRows, DeletingTheInputRowMakesTheLastLineRowTheInputRow) {
    Workspace ws;
    ws.PeakTable = Peaks({{1, 2, 3}});
    CommitLineInStats(ws, "1");
    CommitLineInStats(ws, "2");
    DeleteStatsSelection(ws, 3);
    EXPECT_EQ(ws.Stats.RowCount(), 3);
    EXPECT_TRUE(PickLineInStats(ws, "3"));
    EXPECT_EQ(ws.Stats.Cell(0, 2), "3");
    // Deleting row 0 removes nothing.
    DeleteStatsSelection(ws, 0); // the header stays
    EXPECT_EQ(ws.Stats.RowCount(), 3);
}

// With no peak table nothing is added, and the grid keeps only its header and input row.
TEST(StatsRows, PickingWithoutPeaksChangesNothing) {
    Workspace ws;
    EXPECT_FALSE(PickLineInStats(ws, "1"));
    EXPECT_FALSE(CommitLineInStats(ws, "1"));
    EXPECT_EQ(ws.Stats.RowCount(), 2);
    EXPECT_EQ(ws.Stats.Cell(0, 1), "");
}

// A reversed range offers no lines.
TEST(StatsRows, LineChoicesFollowTheActiveRange) {
    EXPECT_EQ(FillLineCombo({2, 4}), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_TRUE(FillLineCombo({4, 2}).empty());
}

// With two spectra, column 3 of the header is the " +" cell.
TEST(StatsColumns, AddColumnThroughTheChooserResult) {
    Workspace ws;
    ws.PeakTable = Peaks({{100}, {300}});
    CommitLineInStats(ws, "1");
    ASSERT_TRUE(IsAddColumnCell(ws.Stats, 3, 0));
    EXPECT_FALSE(IsAddColumnCell(ws.Stats, 2, 0));
    PeaksPrompts prompts;
    ws.ChooserResult = "1*[1]/[2]";
    // False here takes the cancel path, which only posts the message.
    AddStatsColumn(ws, prompts, false);
    EXPECT_EQ(prompts.Messages, std::vector<std::string>{"Ввод отменен"});
    EXPECT_EQ(ws.Stats.ColumnCount(), 4);
    // True adds ChooserResult as a column: 100 / 300 shows 0.33333, and " +" moves to column 4.
    AddStatsColumn(ws, prompts, true);
    EXPECT_EQ(ws.Stats.ColumnCount(), 5);
    EXPECT_EQ(ws.Stats.Cell(3, 1), "0.33333");
    EXPECT_TRUE(IsAddColumnCell(ws.Stats, 4, 0));
}

TEST(StatsColumns, ClearThenRefreshCutsDerivedColumnsAndUsesOldPeaks) {
    Workspace ws;
    ws.PeakTable = Peaks({{100}, {300}});
    CommitLineInStats(ws, "1");
    ws.ChooserResult = "Average";
    PeaksPrompts prompts;
    AddStatsColumn(ws, prompts, true);
    EXPECT_EQ(ws.Stats.ColumnCount(), 5);
    // The derived column goes, and the cells are rebuilt from the peak table that is still held.
    ClearSpectra(ws);
    RefreshStats(ws);
    EXPECT_EQ(Row(ws.Stats, 0), (std::vector<std::string>{" N линии", "   [1]", "   [2]", " +"}));
    EXPECT_EQ(Row(ws.Stats, 1), (std::vector<std::string>{"1", "100", "300", ""}));
}

TEST(StatsHints, SpectrumHeadersShowTitles) {
    Workspace ws;
    ws.PeakTable = Peaks({{1}, {2}});
    ws.Spectra.resize(2);
    ws.Spectra[0].Title = "first.txt";
    ws.Spectra[1].Title = "second.txt";
    CommitLineInStats(ws, "1");
    ws.ChooserResult = "Average";
    PeaksPrompts prompts;
    AddStatsColumn(ws, prompts, true);
    // Header column c shows the title of spectrum c − 1.
    EXPECT_EQ(StatsHeaderHint(ws.Stats, 2, 0, ws.Spectra), "second.txt");
    EXPECT_EQ(StatsHeaderHint(ws.Stats, 1, 0, ws.Spectra), "first.txt");
    EXPECT_EQ(StatsHeaderHint(ws.Stats, 3, 0, ws.Spectra), ""); // derived
    EXPECT_EQ(StatsHeaderHint(ws.Stats, 4, 0, ws.Spectra), ""); // " +"
    EXPECT_EQ(StatsHeaderHint(ws.Stats, 1, 1, ws.Spectra), "");
    ws.Spectra.pop_back();
    // Once the second spectrum is gone, its column has no title to show.
    EXPECT_EQ(StatsHeaderHint(ws.Stats, 2, 0, ws.Spectra), "");

    StatsHintTracker tracker;
    // MoveTo returns true only on entering (2, 0): the label cell and a repeated move both give
    // false.
    EXPECT_FALSE(tracker.MoveTo(0, 0));
    EXPECT_TRUE(tracker.MoveTo(2, 0));
    EXPECT_FALSE(tracker.MoveTo(2, 0));
}

} // namespace
} // namespace kestrane
