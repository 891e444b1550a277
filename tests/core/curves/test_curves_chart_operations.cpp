// The curves window's processing commands, series removal, ranges rule and tracing text.
#include "curves/curves_chart_operations.h"

#include "error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrane {
namespace {

using fit::Series;
using fit::SeriesKind;
using fit::SeriesModel;

// A curve of `count` points at x = 10, 20, …: y = 10 − 0.5 x over the first nine points and
// 8 − 0.25 x after them, so the default groups fit 1/A = 2 and 1/A = 4 exactly.
Series TwoSlopeCurve(int count, Color color, const std::string& title = "curve") {
    Series s;
    s.Title = title;
    s.Color = color;
    s.Kind = SeriesKind::Line;
    for (int n = 1; n <= count; ++n) {
        const double x = 10.0 * n;
        // The first nine points lie on y = 10 − 0.5x and the rest on y = 8 − 0.25x. For example, n
        // = 9 gives (90, −35) and n = 10 gives (100, −17), so each segment fits its group exactly.
        s.Points.push_back({x, n <= 9 ? 10 - 0.5 * x : 8 - 0.25 * x});
    }
    return s;
}

// Curves map to -1 and fit lines to their Tag. In these tests, standard processing uses tag 12,
// the hot-group command tag 3, and whole-curve processing tag 9.
std::vector<int> Tags(const SeriesModel& chart) {
    std::vector<int> tags;
    for (const Series& s : chart.Items) {
        tags.push_back(s.Kind == SeriesKind::FastLine ? s.Tag : -1);
    }
    return tags;
}

// The title up to " err= " and the error as a number, which is only zero to rounding.
void ExpectTitle(const std::string& title, const std::string& head, double maxErr = 1e-6) {
    // The prefix is compared up to and including " err= " (six characters). The error part is
    // parsed as a number, since an exact fit still leaves a rounding-sized residual.
    const std::size_t at = title.find(" err= ");
    ASSERT_NE(at, std::string::npos) << title;
    EXPECT_EQ(title.substr(0, at + 6), head + " err= ");
    EXPECT_LT(std::stod(title.substr(at + 6)), maxErr) << title;
}

// Numbers get four significant digits, and 1/A is −1/slope: a slope of −0.5 gives 2, and 1/12346
// gives −1.235E4. The given separator replaces the decimal point, and large or small values switch
// to an E form without padding.
TEST(FitTitle, GeneralFormWithFourDigits) {
    struct Case {
        fit::FittedLine fit;
        char separator;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{-0.5, 10, 0}, '.', "I : 1/A= 2  B= 10 err= 0"},
        {{-0.4, -1.25, 0.25}, ',', "I : 1/A= 2,5  B= -1,25 err= 0,25"},
        {{1.0 / 12346, 12346, 0.000012346}, '.', "I : 1/A= -1.235E4  B= 1.235E4 err= 1.235E-5"},
        {{-3, 1.0 / 3, 1e-20}, '.', "I : 1/A= 0.3333  B= 0.3333 err= 1E-20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitTitle("I : 1/A= ", c.fit, c.separator), c.title);
    }
    try {
        // A zero slope has no 1/A, so FitTitle throws this division-by-zero Error instead of
        // returning a title.
        FitTitle("I : ", {0, 1, 0}, '.');
        FAIL() << "zero slope accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
}

// Each curve, hidden or not, gets a cold line over points 1–9 and a hot line over points 10–23 in
// its own colour. All fit lines come after every curve, as cold and hot in curve order. The
// 30-point curve's hot line still ends at point 23, because the default hot group sets the range,
// not the curve's length.
TEST(StandardProcessing, TwoLinesPerCurveWithTitlesColoursAndPoints) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(23, 0x0000FF));
    chart.Append(TwoSlopeCurve(30, 0x00FF00));
    chart.Items[1].Visible = false; // hidden curves are processed too
    const FitCommandResult result = StandardProcessing(chart, CurvesWindowState{}, '.');
    EXPECT_TRUE(result.Problem.empty());
    EXPECT_EQ(result.LinesAdded, 4);
    ASSERT_EQ(Tags(chart), (std::vector<int>{-1, -1, 12, 12, 12, 12}));
    for (std::size_t c = 0; c < 2; ++c) {
        const Series& cold = chart.Items[2 + 2 * c];
        const Series& hot = chart.Items[3 + 2 * c];
        EXPECT_EQ(cold.Color, chart.Items[c].Color);
        EXPECT_EQ(hot.Color, chart.Items[c].Color);
        ExpectTitle(cold.Title, "I : y=-Ax+B; 1/A= 2  B= 10");
        ExpectTitle(hot.Title, "II : y=-Ax+B; 1/A= 4  B= 8");
        ASSERT_EQ(cold.Points.size(), 9U);
        ASSERT_EQ(hot.Points.size(), 14U);
        // The cold line is evaluated at the curve's own x values, and since the segment fits
        // exactly, it reproduces the curve's y to within 1e-9.
        for (std::size_t j = 0; j < 9; ++j) {
            EXPECT_EQ(cold.Points[j].X, chart.Items[c].Points[j].X);
            EXPECT_NEAR(cold.Points[j].Y, chart.Items[c].Points[j].Y, 1e-9);
        }
        EXPECT_EQ(hot.Points.front().X, 100);
        EXPECT_EQ(hot.Points.back().X, 230);
    }
}

// The 22-point curve cannot supply point 23 of the hot group. Processing returns the fix-ranges
// text instead of throwing, and keeps only the lines already added for the curves before it.
TEST(StandardProcessing, ShortCurveStopsWithFixRanges) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(23, 1));
    chart.Append(TwoSlopeCurve(22, 2));
    chart.Append(TwoSlopeCurve(23, 3));
    const FitCommandResult result = StandardProcessing(chart, CurvesWindowState{}, '.');
    EXPECT_EQ(result.Problem, "Исправьте диапазоны");
    // The first curve keeps its lines, the short one and those after it get none.
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, -1, -1, 12, 12}));
    // Item 3 is the first fit line, and its colour 1 shows it belongs to the first curve.
    EXPECT_EQ(chart.Items[3].Color, 1U);
}

// Unlike a short curve, a zero slope throws. The lines of the curves before it remain.
TEST(StandardProcessing, ZeroSlopeStopsAtThatCurve) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(23, 1));
    Series flat = TwoSlopeCurve(23, 2);
    for (auto& p : flat.Points.Edit()) {
        p.Y = 0; // an all-zero right-hand side solves to a slope of exactly 0
    }
    chart.Append(flat);
    chart.Append(TwoSlopeCurve(23, 3));
    try {
        StandardProcessing(chart, CurvesWindowState{}, '.');
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, -1, -1, 12, 12}));
}

// Many curves are fitted side by side; a stop still leaves exactly the lines of the curves
// before it, in the curves' order, whichever thread reached the stop first.
TEST(StandardProcessing, StopInALongChartKeepsTheLinesBeforeIt) {
    // Curve i has colour i + 1, so each line's colour names its source curve. A stop at curve 190
    // must leave 300 curves plus 2 · 190 = 680 series, with the lines in curve order.
    struct Case {
        const char* name;
        bool shortCurve; // else a flat curve, whose zero slope throws
    };
    for (const Case& c : {Case{"short curve", true}, Case{"zero slope", false}}) {
        SCOPED_TRACE(c.name);
        constexpr int kCurves = 300;
        constexpr int kStop = 190;
        SeriesModel chart;
        for (int i = 0; i < kCurves; ++i) {
            Series curve =
                TwoSlopeCurve(i == kStop && c.shortCurve ? 20 : 23, static_cast<Color>(i + 1));
            if (i == kStop && !c.shortCurve) {
                for (auto& p : curve.Points.Edit()) {
                    p.Y = 0;
                }
            }
            chart.Append(curve);
        }
        std::string problem;
        try {
            problem = StandardProcessing(chart, CurvesWindowState{}, '.').Problem;
            EXPECT_TRUE(c.shortCurve) << "no error";
        } catch (const Error& e) {
            EXPECT_FALSE(c.shortCurve);
            EXPECT_STREQ(e.what(), "Floating point division by zero");
        }
        EXPECT_EQ(problem, c.shortCurve ? "Исправьте диапазоны" : "");
        ASSERT_EQ(chart.Count(), static_cast<std::size_t>(kCurves + 2 * kStop));
        for (int i = 0; i < kStop; ++i) {
            const Series& cold = chart.Items[static_cast<std::size_t>(kCurves + 2 * i)];
            const Series& hot = chart.Items[static_cast<std::size_t>(kCurves + 2 * i + 1)];
            EXPECT_EQ(cold.Color, static_cast<Color>(i + 1));
            EXPECT_EQ(hot.Color, static_cast<Color>(i + 1));
            EXPECT_EQ(cold.Title.substr(0, 4), "I : ");
            EXPECT_EQ(hot.Title.substr(0, 5), "II : ");
        }
    }
}

// Each command first removes the fit lines with its own tag and then appends fresh ones at the
// end. Repeating a command therefore does not duplicate lines, and the other commands' lines stay
// where they are.
TEST(ProcessingCommands, EachReplacesOnlyItsOwnLines) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(23, 1));
    const CurvesWindowState state;
    StandardProcessing(chart, state, '.');
    StandardProcessing(chart, state, '.');
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, 12, 12}));
    ProcessHotGroup(chart, state, '.');
    ProcessHotGroup(chart, state, '.');
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, 12, 12, 3}));
    ExpectTitle(chart.Items[3].Title, "II : y=-Ax+B; 1/A= 4  B= 8");
    ProcessWholeCurves(chart, '.');
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, 12, 12, 3, 9}));
    EXPECT_EQ(chart.Items[4].Points.size(), 23U);
    // rfind with position 0 tests for a prefix. Whole-curve lines have no "I : " or "II : " group
    // label.
    EXPECT_EQ(chart.Items[4].Title.rfind("y=-Ax+B; 1/A= ", 0), 0U);
    // A right click on one standard line; the next run still replaces both.
    ASSERT_TRUE(RemoveSeries(chart, 2));
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, 12, 3, 9}));
    StandardProcessing(chart, state, '.');
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, 3, 9, 12, 12}));
    ClearAllFits(chart);
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1}));
    // Index 1 is past the last series and -1 is negative, so both are refused with false and
    // nothing is removed.
    EXPECT_FALSE(RemoveSeries(chart, 1));
    EXPECT_FALSE(RemoveSeries(chart, -1));
    ASSERT_TRUE(RemoveSeries(chart, 0));
    EXPECT_TRUE(chart.Empty());
}

// A curve with no points is skipped without error. The 9-point curve lies wholly on the first
// segment, so its single line fits 1/A = 2 and B = 10.
TEST(ProcessWholeCurves, CurveWithoutPointsGetsNoLine) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(0, 1));
    chart.Append(TwoSlopeCurve(9, 2));
    const FitCommandResult result = ProcessWholeCurves(chart, '.');
    EXPECT_EQ(result.LinesAdded, 1);
    ASSERT_EQ(Tags(chart), (std::vector<int>{-1, -1, 9}));
    EXPECT_EQ(chart.Items[2].Color, 2U);
    ExpectTitle(chart.Items[2].Title, "y=-Ax+B; 1/A= 2  B= 10");
}

// A pair is accepted when each From is at least 1, From ≤ To, and To is within the first series'
// point count. The groups may overlap or be a single point. A To of 51 is refused even on a
// 60-point curve, while 50 passes. A chart without series accepts nothing.
TEST(GroupRanges, AcceptanceRule) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(23, 1));
    chart.Append(TwoSlopeCurve(5, 2)); // only the first series counts
    struct Case {
        GroupRange cold, hot;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{1, 9}, {10, 23}, true},  {{1, 23}, {1, 23}, true},  {{3, 3}, {7, 7}, true},
        {{5, 3}, {10, 23}, false}, {{1, 9}, {12, 10}, false}, {{1, 24}, {10, 23}, false},
        {{1, 9}, {10, 24}, false}, {{0, 9}, {10, 23}, false}, {{1, 9}, {-1, 23}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptGroupRanges(c.cold, c.hot, chart), c.accepted)
            << c.cold.From << ".." << c.cold.To << " " << c.hot.From << ".." << c.hot.To;
    }
    SeriesModel longChart;
    longChart.Append(TwoSlopeCurve(60, 1));
    EXPECT_TRUE(AcceptGroupRanges({1, 50}, {1, 50}, longChart));
    EXPECT_FALSE(AcceptGroupRanges({1, 9}, {10, 51}, longChart)); // beyond the spin edits
    EXPECT_FALSE(AcceptGroupRanges({1, 1}, {1, 1}, SeriesModel{}));
}

TEST(GroupRanges, DialogPaths) {
    SeriesModel chart;
    chart.Append(TwoSlopeCurve(23, 1));
    chart.Append(TwoSlopeCurve(12, 2));
    CurvesWindowState state;

    // A rejected pair leaves the state at its default cold group {1, 9} and adds no lines to the
    // chart.
    RangesDialogResult rejected = ApplyGroupRanges(state, chart, {5, 3}, {10, 12}, '.');
    EXPECT_FALSE(rejected.Accepted);
    EXPECT_EQ(state.ColdGroup, (GroupRange{1, 9}));
    EXPECT_EQ(chart.Count(), 2U);
    EXPECT_EQ(RangesDialogMessage(false), "Ввод отменен или данные не годятся");

    // An accepted pair is stored and standard processing runs at once, giving two lines for each
    // of the two curves.
    RangesDialogResult accepted = ApplyGroupRanges(state, chart, {1, 5}, {6, 12}, '.');
    EXPECT_TRUE(accepted.Accepted);
    EXPECT_EQ(accepted.Processing.LinesAdded, 4);
    EXPECT_EQ(state.HotGroup, (GroupRange{6, 12}));
    EXPECT_EQ(RangesDialogMessage(true), "Диапазоны изменены");

    // Checked against the first curve only: a shorter later curve stops the processing, but
    // the dialog still closes with OK and the groups stay.
    RangesDialogResult stopped = ApplyGroupRanges(state, chart, {1, 9}, {10, 23}, '.');
    EXPECT_TRUE(stopped.Accepted);
    EXPECT_EQ(stopped.Processing.Problem, "Исправьте диапазоны");
    EXPECT_EQ(state.HotGroup, (GroupRange{10, 23}));
    // The lines from the previous accepted run are replaced. Only the first curve's pair is added
    // before the 12-point curve stops processing.
    EXPECT_EQ(Tags(chart), (std::vector<int>{-1, -1, 12, 12}));
}

// X gets six significant digits and Y four, with trailing zeros dropped and the given separator.
// An E form carries an exponent of at least two digits with no plus sign, as in 1.235E04 and
// 1.23457E06.
TEST(TraceText, SixAndFourDigitsWithTwoDigitExponents) {
    EXPECT_EQ(TraceText(391.2345678, 3.9120230054, '.'), "X= 391.235  Y= 3.912");
    EXPECT_EQ(TraceText(1234.5, -0.5, ','), "X= 1234,5  Y= -0,5");
    EXPECT_EQ(TraceText(0.0000123456, 12346, '.'), "X= 1.23456E-05  Y= 1.235E04");
    EXPECT_EQ(TraceText(1234567, 0, '.'), "X= 1.23457E06  Y= 0");
}

} // namespace
} // namespace kestrane
