// "Выделить максимумы", the peak table and the clear, reset and tolerance commands.
#include "core/peaks/peaks_test_support.h"
#include "error.h"
#include "workspace/peak_commands.h"
#include "workspace/stats_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

using testing::PeaksPrompts;

// A spectrum with one clear peak at each of `peaks` (intensity from `heights`).
Spectrum MakeSpectrum(int id, const std::string& title, const std::vector<double>& peaks,
                      const std::vector<double>& heights) {
    Spectrum s;
    s.Id = id;
    s.Title = title;
    // Each id gets its own colour (0x10, 0x20, …), so the peak table's copied colour can be
    // matched to its spectrum.
    s.Color = static_cast<Color>(0x10 * (id + 1));
    // 1001 points from 400.00 to 410.00 in steps of 0.01, so point i lies at 400 + i/100; a peak
    // at 403 is index 300.
    for (int i = 0; i <= 1000; ++i) {
        const double x = 400.0 + i * 0.01;
        double y = 1.0;
        for (std::size_t p = 0; p < peaks.size(); ++p)
            if (std::abs(x - peaks[p]) < 0.005)
                y = heights[p];
        s.Points.push_back({x, y});
    }
    return s;
}

Workspace MakeWorkspace(std::vector<std::string> wavelengths) {
    Workspace ws;
    std::vector<LineTableRow> rows;
    for (std::size_t i = 0; i < wavelengths.size(); ++i)
        rows.push_back({std::to_string(i + 1), wavelengths[i]});
    // After Assign the table has one row more than there are wavelengths (3 for two, as the reset
    // test checks). The range 1..RowCount()-1 therefore covers every line and leaves out row 0.
    ws.Lines.Assign(rows);
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    return ws;
}

TEST(SearchPeaks, MarksEveryLineInEverySpectrumWithItsRow) {
    Workspace ws = MakeWorkspace({"401", "403", "405"});
    ws.Spectra.push_back(MakeSpectrum(0, "a.txt", {401.02, 403, 405}, {50, 60, 70}));
    ws.Spectra.push_back(MakeSpectrum(1, "b.txt", {401, 405.03}, {80, 90})); // no 403 peak
    SearchPeaks(ws);

    ASSERT_EQ(ws.PeakMarks.size(), 2U);
    EXPECT_EQ(ws.PeakMarks[0].SpectrumId, 0);
    // Marks are point indices: 401.02 is index 102, 403 is 300 and 405 is 500.
    EXPECT_EQ(ws.PeakMarks[0].MarkedPoints, (std::vector<std::size_t>{102, 300, 500}));
    EXPECT_EQ(ws.PeakMarks[0].MarkedRows, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(ws.PeakTable.size(), 2U);
    EXPECT_EQ(ws.PeakTable[0].Title, "a.txt");
    EXPECT_EQ(ws.PeakTable[0].Color, ws.Spectra[0].Color);
    EXPECT_DOUBLE_EQ(ws.PeakTable[0].Points[2].Y, 70);
    EXPECT_EQ(ws.PeakTable[0].Points[2].LineRow, 3);

    // The flat window of line 2 in b falls back to its highest point, the first of the ties
    // strictly inside the window; the pairing is by row either way.
    const CurvePeaks& b = ws.PeakTable[1];
    // b has no peak at 403, yet it still gets three points, and the middle one stays paired with
    // row 2.
    ASSERT_EQ(b.Points.size(), 3U);
    EXPECT_EQ(b.Points[1].LineRow, 2);
    EXPECT_EQ(b.Points[2].LineRow, 3);
    EXPECT_DOUBLE_EQ(b.Points[2].Y, 90);
}

TEST(SearchPeaks, LineWithoutPointsShortensTheListButKeepsRows) {
    Workspace ws = MakeWorkspace({"401", "900", "405"});
    ws.Spectra.push_back(MakeSpectrum(0, "a.txt", {401, 405}, {50, 70}));
    SearchPeaks(ws);
    // Row 2 is simply missing; rows 1 and 3 keep their numbers instead of shifting up.
    EXPECT_EQ(ws.PeakMarks[0].MarkedRows, (std::vector<int>{1, 3}));
    ASSERT_EQ(ws.PeakTable[0].Points.size(), 2U);
    EXPECT_EQ(ws.PeakTable[0].Points[1].LineRow, 3);
    EXPECT_DOUBLE_EQ(ws.PeakTable[0].Points[1].Y, 70);
}

TEST(SearchPeaks, EdgeCasesOfTheCommand) {
    { // no spectra: both lists empty, even with a bad wavelength
        Workspace ws = MakeWorkspace({"x"});
        // A leftover table entry; the search must clear it even though no spectrum is searched.
        ws.PeakTable.push_back({});
        SearchPeaks(ws);
        EXPECT_TRUE(ws.PeakMarks.empty());
        EXPECT_TRUE(ws.PeakTable.empty());
    }
    { // an inverted range: one empty entry per spectrum
        Workspace ws = MakeWorkspace({"401", "403"});
        // The first row comes after the last, so no line falls inside the range.
        ws.LineRange = {2, 1};
        ws.Spectra.push_back(MakeSpectrum(4, "a", {401}, {5}));
        SearchPeaks(ws);
        ASSERT_EQ(ws.PeakMarks.size(), 1U);
        EXPECT_TRUE(ws.PeakMarks[0].MarkedPoints.empty());
        ASSERT_EQ(ws.PeakTable.size(), 1U);
        EXPECT_TRUE(ws.PeakTable[0].Points.empty());
    }
    { // the blank row of an empty table does not convert: marks dropped, table kept
        Workspace ws;
        ws.Spectra.push_back(MakeSpectrum(0, "a", {401}, {5}));
        ws.PeakMarks.push_back({});
        ws.PeakTable.push_back({});
        // The throw leaves the marks cleared but keeps the old table entry.
        EXPECT_THROW(SearchPeaks(ws), Error);
        EXPECT_TRUE(ws.PeakMarks.empty());
        EXPECT_EQ(ws.PeakTable.size(), 1U);
    }
    { // a range past the last row stops with an error until it is reset
        Workspace ws = MakeWorkspace({"401"});
        // Row 3 does not exist in a one-line table.
        ws.LineRange = {1, 3};
        ws.Spectra.push_back(MakeSpectrum(0, "a", {401}, {5}));
        EXPECT_THROW(SearchPeaks(ws), Error);
        // ResetAll brings the range back within the table's rows, so the next search succeeds.
        ResetAll(ws);
        ws.Spectra.push_back(MakeSpectrum(0, "a", {401}, {5}));
        EXPECT_NO_THROW(SearchPeaks(ws));
    }
    { // a wavelength with a comma converts only with the comma separator
        Workspace ws = MakeWorkspace({"401,0"});
        ws.Spectra.push_back(MakeSpectrum(0, "a", {401}, {5}));
        // With '.' as the separator, the comma stops the wavelength from converting.
        ws.WorkspaceDecimalSeparator = '.';
        EXPECT_THROW(SearchPeaks(ws), Error);
        ws.WorkspaceDecimalSeparator = ',';
        SearchPeaks(ws);
        // With ',' the text "401,0" reads as 401.0, which is point index 100.
        EXPECT_EQ(ws.PeakMarks[0].MarkedPoints, (std::vector<std::size_t>{100}));
    }
}

TEST(SearchPeaks, DropsStatsRowsOutsideRangeAndRecomputes) {
    Workspace ws = MakeWorkspace({"401", "403", "405"});
    ws.Spectra.push_back(MakeSpectrum(0, "a", {401, 403, 405}, {10, 20, 30}));
    SearchPeaks(ws);
    ASSERT_TRUE(CommitLineInStats(ws, "3"));
    ASSERT_TRUE(CommitLineInStats(ws, "1"));
    // Column 1 holds the first committed line, 3, whose peak in spectrum a has height 30.
    EXPECT_EQ(ws.Stats.Cell(1, 1), "30");
    ws.LineRange = {1, 2};
    SearchPeaks(ws);
    ASSERT_EQ(ws.Stats.RowCount(), 3);
    EXPECT_EQ(ws.Stats.Cell(0, 1), "1");
    EXPECT_EQ(ws.Stats.Cell(1, 1), "10");
}

TEST(RebuildPeakTable, FollowsMarksAndSkipsVanishedSpectra) {
    Workspace ws = MakeWorkspace({"401"});
    ws.Spectra.push_back(MakeSpectrum(0, "a", {401}, {5}));
    ws.Spectra.push_back(MakeSpectrum(1, "b", {401}, {6}));
    SearchPeaks(ws);
    // Moves b's mark from index 100 (401.00) to 101 (401.01).
    ws.PeakMarks.Edit()[1].MarkedPoints.Edit()[0] = 101;    // a mark moved by hand keeps its row
    ws.Spectra.erase(ws.Spectra.begin());                   // removed on the chart; its marks stay
    ws.Spectra.push_back(MakeSpectrum(2, "c", {401}, {7})); // loaded after the search
    // a's marks remain but a is gone, so it is skipped; c has no marks, so it gets no entry. Only
    // b is left.
    RebuildPeakTable(ws);
    ASSERT_EQ(ws.PeakTable.size(), 1U);
    EXPECT_EQ(ws.PeakTable[0].Title, "b");
    EXPECT_DOUBLE_EQ(ws.PeakTable[0].Points[0].X, 401.01);
    EXPECT_EQ(ws.PeakTable[0].Points[0].LineRow, 1);
    // Index 5000 lies far past the 1001 points.
    ws.PeakMarks.Edit()[1].MarkedPoints.Edit()[0] = 5000; // never read past the points
    RebuildPeakTable(ws);
    // The mark out of range is dropped, so b's entry is kept with no points.
    EXPECT_TRUE(ws.PeakTable[0].Points.empty());
}

TEST(ClearAndReset, ClearKeepsPeakTableResetRestoresDefaults) {
    Workspace ws = MakeWorkspace({"401", "403"});
    ws.Spectra.push_back(MakeSpectrum(0, "a", {401}, {5}));
    ws.NextSpectrumId = 1;
    SearchPeaks(ws);
    CommitLineInStats(ws, "1");
    ws.Stats.Derived.push_back("Average");
    ws.LineRange = {2, 2};
    ws.PeakTolerance = 0.5;

    // ClearSpectra empties the spectra, the id counter, the marks and the derived columns. It
    // keeps the peak table and the committed stats column.
    ClearSpectra(ws);
    EXPECT_TRUE(ws.Spectra.empty());
    EXPECT_EQ(ws.NextSpectrumId, 0);
    EXPECT_EQ(ws.Stats.DerivedColumnCount(), 0);
    EXPECT_TRUE(ws.PeakMarks.empty());
    EXPECT_EQ(ws.PeakTable.size(), 1U);
    EXPECT_EQ(ws.Stats.Cell(0, 1), "1");
    EXPECT_EQ(ws.SpectrumCountStatusText(), "Спектров загружено: 0");

    // ResetAll also empties the peak table, restores the full line range and rebuilds an empty
    // stats grid with its header. The changed tolerance is kept.
    ResetAll(ws);
    EXPECT_TRUE(ws.PeakTable.empty());
    EXPECT_EQ(ws.LineRange.FirstLineRow, 1);
    EXPECT_EQ(ws.LineRange.LastLineRow, 2);
    EXPECT_EQ(ws.Stats.RowCount(), 2);
    EXPECT_EQ(ws.Stats.ColumnCount(), 5);
    EXPECT_EQ(ws.Stats.Cell(0, 0), " N линии");
    EXPECT_EQ(ws.Stats.Cell(0, 1), "");
    EXPECT_DOUBLE_EQ(ws.PeakTolerance, 0.5);
    EXPECT_EQ(ws.Lines.RowCount(), 3);
}

struct ToleranceCase {
    const char* Name;
    char Separator;
    // nullopt plays the user cancelling the input box.
    std::optional<std::string> Answer;
    // The expected start of the single message the command reports.
    const char* Message;
    MessageKind Kind;
    // The tolerance expected afterwards; 0.075 is the starting value, and every rejected or
    // cancelled answer leaves it there.
    double After;
};

class ChangeToleranceTest : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(ChangeToleranceTest, AsksAndReports) {
    const ToleranceCase& c = GetParam();
    Workspace ws;
    ws.WorkspaceDecimalSeparator = c.Separator;
    PeaksPrompts prompts;
    prompts.InputAnswer = c.Answer;
    ChangeTolerance(ws, prompts);
    EXPECT_EQ(prompts.LastInputCaption, "Погрешность определения пика");
    EXPECT_EQ(prompts.LastInputPrompt, "Введите используемую погрешность");
    // The starting value is shown with the workspace's separator.
    EXPECT_EQ(prompts.LastInputInitial, c.Separator == ',' ? "0,075" : "0.075");
    ASSERT_EQ(prompts.Messages.size(), 1U);
    // rfind(…, 0) returns 0 only when the message starts with the expected text.
    EXPECT_EQ(prompts.Messages[0].rfind(c.Message, 0), 0U) << prompts.Messages[0];
    EXPECT_EQ(prompts.Kinds, std::vector<MessageKind>{c.Kind});
    EXPECT_DOUBLE_EQ(ws.PeakTolerance, c.After);
}

// Rejected answers are text, both marks together, empty input, and values of zero or below; each
// reports an error. A cancel only informs, and no rejected or cancelled answer changes the
// tolerance.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChangeToleranceTest,
    ::testing::Values(
        ToleranceCase{"Number", '.', "0.1", "Успешно изменено", MessageKind::Information, 0.1},
        ToleranceCase{"CommaNumber", ',', "0,2", "Успешно изменено", MessageKind::Information, 0.2},
        // Either mark reads as the decimal separator, whatever the workspace's.
        ToleranceCase{"PointWithCommaSeparator", ',', "0.2", "Успешно изменено",
                      MessageKind::Information, 0.2},
        ToleranceCase{"CommaWithPointSeparator", '.', "0,02", "Успешно изменено",
                      MessageKind::Information, 0.02},
        ToleranceCase{"NotANumber", '.', "abc", "Погрешность не изменена: \"abc\"",
                      MessageKind::Error, 0.075},
        ToleranceCase{"BothMarks", '.', "1,000.5", "Погрешность не изменена", MessageKind::Error,
                      0.075},
        ToleranceCase{"Empty", '.', "", "Погрешность не изменена", MessageKind::Error, 0.075},
        ToleranceCase{"Negative", '.', "-1", "Погрешность не изменена: она должна быть больше",
                      MessageKind::Error, 0.075},
        ToleranceCase{"Zero", ',', "0", "Погрешность не изменена: она должна быть больше",
                      MessageKind::Error, 0.075},
        ToleranceCase{"Cancelled", '.', std::nullopt, "Ввод отменен", MessageKind::Information,
                      0.075}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kestrane
