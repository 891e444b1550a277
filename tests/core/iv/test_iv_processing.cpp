// The I-V processing commands: fits, derivatives, mirroring, comparison, trimming, and the
// stage that gates them.
#include "error.h"
#include "fit/line_fit.h"
#include "iv/iv_processing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrane::iv;
using kestrane::fit::SeriesKind;
using kestrane::fit::SeriesModel;

namespace {

// Takes the points as given, with no sorting or checks, so tests can build unordered or short
// curves.
IVCurve Curve(const std::string& title, std::vector<kestrane::fit::SeriesPoint> points) {
    IVCurve c;
    c.Title = title;
    c.Points = std::move(points);
    return c;
}

// A cubic long enough for the 501-sample window: the filter's derivatives are exact for it.
IVCurve LongCurve(const std::string& title, int n = 700) {
    // Points are 0.01 apart from x 0, so y' = x²/2 + 1 and y'' = x give exact values to check at
    // any sample.
    IVCurve c;
    c.Title = title;
    for (int i = 0; i < n; ++i) {
        const double x = i * 0.01;
        c.Points.push_back({x, x * x * x / 6 + x});
    }
    return c;
}

TEST(FitLineTitle, UsesFourDigitsAndItsBlanks) {
    // Four significant digits: 12.3456 prints as 12.35. Very small or large values switch to
    // exponent form (123456 gives 1,235E5), and the last argument sets the decimal separator.
    EXPECT_EQ(FitLineTitle(0.0001234, 12.3456, 0.05, '.'),
              "y=Ax+B; A= 0.0001234  B= 12.35 err= 0.05");
    EXPECT_EQ(FitLineTitle(123456, -0.000012346, 0, ','),
              "y=Ax+B; A= 1,235E5  B= -1,235E-5 err= 0");
}

TEST(FitAllCurves, AddsOneTaggedLinePerCurveAndReplacesEarlierOnes) {
    SeriesModel chart;
    chart.Append(Curve("a", {{1, 3}, {2, 5}, {3, 7}}));
    chart.Items[0].Color = 0x123456;
    chart.Append(Curve("b", {{0, 0}, {1, 2}, {2, 2}}));
    ProcessingState state;
    FitAllCurves(chart, state, '.');
    // The second call first removes the tagged fit lines of the first, so the chart holds 4
    // series, not 6.
    FitAllCurves(chart, state, '.');
    ASSERT_EQ(chart.Count(), 4U);
    const IVCurve& line = chart.Items[2];
    EXPECT_EQ(line.Kind, SeriesKind::FastLine);
    EXPECT_EQ(line.Tag, 9);
    EXPECT_EQ(line.PenWidth, 2);
    // Each fit line takes the colour of its curve and has one point per curve X, so its last point
    // is 2·3 + 1 = 7.
    EXPECT_EQ(line.Color, 0x123456U);
    EXPECT_EQ(line.Title.rfind("y=Ax+B; A= 2  B= 1 err= ", 0), 0U) << line.Title;
    ASSERT_EQ(line.Points.size(), 3U);
    EXPECT_NEAR(line.Points[2].Y, 7, 1e-12);
    // For x 0, 1, 2 and y 0, 2, 2 the fit is slope 1 and intercept 1/3, printed as 0.3333.
    EXPECT_EQ(chart.Items[3].Title, "y=Ax+B; A= 1  B= 0.3333 err= 0.25");
    EXPECT_TRUE(state.ProcessedShown);
    EXPECT_EQ(state.ProcessingStage, kStageFitted);
}

// On a chart with no curves every command does nothing and returns false where it can: no throw,
// no stage change, cutoffs at their defaults.
TEST(Commands, DoNothingOnAnEmptyChart) {
    SeriesModel chart;
    ProcessingState state;
    state.ShowCutoffs = true;
    FitAllCurves(chart, state, '.');
    DifferentiateAll(chart, state, 2);
    EXPECT_FALSE(MirrorAll(chart, state));
    EXPECT_FALSE(CompareWithTheory(chart, state));
    EXPECT_FALSE(TrimAll(chart, state, 0, 1));
    EXPECT_TRUE(chart.Empty());
    EXPECT_FALSE(state.ProcessedShown);
    EXPECT_EQ(state.ProcessingStage, kStageNone);
    EXPECT_EQ(state.LeftCutoff, 0.1);
}

TEST(DifferentiateAll, ReplacesCurvesKeepingTitlesAndColours) {
    SeriesModel chart;
    chart.Append(LongCurve("a"));
    chart.Items[0].Color = 0xABCDEF;
    // Tag and kind are set like a fit line's to show that differentiation resets them.
    chart.Items[0].Tag = 9;
    chart.Items[0].Kind = SeriesKind::FastLine;
    ProcessingState state;
    DifferentiateAll(chart, state, 1);
    ASSERT_EQ(chart.Count(), 1U);
    const IVCurve& d = chart.Items[0];
    EXPECT_EQ(d.Title, "a");
    EXPECT_EQ(d.Color, 0xABCDEFU);
    EXPECT_EQ(d.Tag, 0);
    EXPECT_EQ(d.Kind, SeriesKind::Line);
    EXPECT_EQ(d.PenWidth, 1);
    // Sample 350 is x 3.5, where y' = 3.5²/2 + 1 = 7.125.
    EXPECT_EQ(d.Points[350].X, 3.5);
    EXPECT_NEAR(d.Points[350].Y, 3.5 * 3.5 / 2 + 1, 1e-3);
    EXPECT_EQ(state.ProcessingStage, kStageFirstDerivative);
}

TEST(DifferentiateAll, ShortCurveStopsBeforeTheChartChanges) {
    SeriesModel chart;
    chart.Append(LongCurve("long"));
    chart.Append(Curve("Theory", {{9, 0}, {10, 1.87}}));
    const SeriesModel before = chart;
    ProcessingState state;
    state.ProcessingStage = kStageFitted;
    try {
        // Every curve is checked before any is replaced: the long curve comes first, yet it is
        // still untouched when the 2-point "Theory" curve is refused by its title.
        DifferentiateAll(chart, state, 2);
        FAIL();
    } catch (const kestrane::Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"Theory\""), std::string::npos) << e.what();
    }
    ASSERT_EQ(chart.Count(), 2U);
    EXPECT_EQ(chart.Items[0].Points.size(), before.Items[0].Points.size());
    EXPECT_EQ(chart.Items[0].Points[10].Y, before.Items[0].Points[10].Y);
    EXPECT_EQ(state.ProcessingStage, kStageFitted);
}

// The smoothing settings: a short sweep works with a window that fits; the refusal of one that
// does not names the largest that would; the defaults give exactly the menu command's curves.
TEST(SmoothingSettings, ShortSweepWithAWindowThatFits) {
    SeriesModel chart;
    chart.Append(LongCurve("short", 300));
    ProcessingState state;
    try {
        DifferentiateAll(chart, state, 2);
        FAIL();
    } catch (const kestrane::Error& e) {
        // 300 points cannot hold the 501 window. The largest window offered is 299, the largest
        // odd number below the point count.
        EXPECT_STREQ(e.what(), "Кривая \"short\" короче окна фильтра (точек: 300, окно: 501). "
                               "Наибольшее окно, которое помещается: 299.");
    }
    EXPECT_EQ(state.ProcessingStage, kStageNone);
    // Explicit settings override the default window, and success moves the stage on.
    DifferentiateAll(chart, state, 2, SmoothingSettings{298, 3});
    ASSERT_EQ(chart.Items[0].Points.size(), 300U);
    // The filter is exact on a cubic: d2 of x^3/6 + x is x.
    EXPECT_NEAR(chart.Items[0].Points[150].Y, 1.5, 1e-3);
    EXPECT_EQ(state.ProcessingStage, kStageSecondDerivative);
}

TEST(SmoothingSettings, LargestWindowAndBadSettings) {
    // Largest odd window not above the point count: 304 gives 303, and 303 gives 303.
    EXPECT_EQ(LargestFittingWindow(304, 3), 303);
    EXPECT_EQ(LargestFittingWindow(303, 3), 303);
    // Order 3 needs at least 5 samples in the window (2 * (window / 2) >= order).
    EXPECT_EQ(LargestFittingWindow(6, 3), 5);
    // The largest odd window in 4 points is 3, and 2·(3/2) = 2 is below order 3, so no window fits
    // and the result is 0.
    EXPECT_EQ(LargestFittingWindow(4, 3), 0);
    EXPECT_EQ(LargestFittingWindow(3, 2), 3);
    EXPECT_EQ(LargestFittingWindow(0, 3), 0);
    SeriesModel chart;
    chart.Append(Curve("tiny", {{0, 0}, {1, 1}}));
    ProcessingState state;
    try {
        DifferentiateAll(chart, state, 1, SmoothingSettings{5, 3});
        FAIL();
    } catch (const kestrane::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Окна такой длины нет"), std::string::npos);
    }
    // Window 2 is too small for order 3. Order 0 and order 6 are refused even with window 51.
    EXPECT_THROW(DifferentiateAll(chart, state, 1, SmoothingSettings{2, 3}), kestrane::Error);
    EXPECT_THROW(DifferentiateAll(chart, state, 1, SmoothingSettings{51, 0}), kestrane::Error);
    EXPECT_THROW(DifferentiateAll(chart, state, 1, SmoothingSettings{51, 6}), kestrane::Error);
}

// The filter's own "Bad arguments" named no setting: the second derivative of a first-order
// smoothing.
TEST(SmoothingSettings, AnOrderBelowTheDerivativeNamesTheSetting) {
    SeriesModel chart;
    chart.Append(LongCurve("a"));
    const SeriesModel before = chart;
    ProcessingState state;
    try {
        // A smoothing order below the derivative order is refused with the setting named, before
        // any curve changes. Order 1 is still accepted for the first derivative.
        DifferentiateAll(chart, state, 2, SmoothingSettings{51, 1});
        FAIL();
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(), "Bad arguments: для второй производной порядок полинома "
                               "сглаживания должен быть не меньше 2 (задан 1)");
    }
    EXPECT_EQ(chart.Items[0].Points.size(), before.Items[0].Points.size());
    EXPECT_EQ(chart.Items[0].Points[5].Y, before.Items[0].Points[5].Y);
    EXPECT_NO_THROW(DifferentiateAll(chart, state, 1, SmoothingSettings{51, 1}));
}

TEST(SmoothingSettings, DefaultsAreTheMenuCommands) {
    SeriesModel a, b;
    a.Append(LongCurve("a", 900));
    b = a;
    ProcessingState sa, sb;
    DifferentiateAll(a, sa, 2);
    DifferentiateAll(b, sb, 2, SmoothingSettings{});
    // DerivativeSeries works on a single curve and returns the new one, so the chart commands must
    // match it bit for bit.
    const IVCurve d = DerivativeSeries(LongCurve("a", 900), kDerivativeWindow, 2);
    for (std::size_t i = 0; i < d.Points.size(); ++i) {
        ASSERT_EQ(a.Items[0].Points[i].Y, b.Items[0].Points[i].Y);
        ASSERT_EQ(a.Items[0].Points[i].Y, d.Points[i].Y);
    }
}

TEST(MirrorAll, WorksOnceAndOnlyAfterTheSecondDerivative) {
    SeriesModel chart;
    chart.Append(Curve("a", {{1, 1}, {2, 3}, {4, 2}, {5, -1}, {6, -2}}));
    ProcessingState state;
    // Every stage but the second derivative refuses, leaving the points untouched.
    for (std::uint8_t stage :
         {kStageNone, kStageFitted, kStageFirstDerivative, kStageMirrored, kStageCompared}) {
        state.ProcessingStage = stage;
        EXPECT_FALSE(MirrorAll(chart, state));
        EXPECT_EQ(chart.Items[0].Points.size(), 5U);
    }
    state.ProcessingStage = kStageSecondDerivative;
    ASSERT_TRUE(MirrorAll(chart, state));
    EXPECT_EQ(state.ProcessingStage, kStageMirrored);
    EXPECT_FALSE(state.ProcessedShown);
    const auto& p = chart.Items[0].Points;
    // After the negatives at x 5 and 6 are cut, the last X is 4. Each X becomes 4 − x and the
    // order reverses: (4,2), (2,3), (1,1) become (0,2), (2,3), (3,1).
    ASSERT_EQ(p.size(), 3U); // the trailing negative run is cut, V0 = 4
    EXPECT_EQ(p[0].X, 0);
    EXPECT_EQ(p[0].Y, 2);
    EXPECT_EQ(p[1].X, 2);
    EXPECT_EQ(p[1].Y, 3);
    EXPECT_EQ(p[2].X, 3);
    EXPECT_EQ(p[2].Y, 1);
    EXPECT_EQ(chart.Items[0].Title, "a");
    // The stage is now mirrored, so a second mirror is refused.
    EXPECT_FALSE(MirrorAll(chart, state));
}

// Only negative values are cut from the end: trailing zeros stay and fix the energy zero.
TEST(MirrorAll, TrailingZerosStay) {
    SeriesModel chart;
    chart.Append(Curve("z", {{1, 1}, {2, 3}, {4, 2}, {5, 0}, {6, 0}, {7, -1}}));
    ProcessingState state;
    state.ProcessingStage = kStageSecondDerivative;
    ASSERT_TRUE(MirrorAll(chart, state));
    const auto& p = chart.Items[0].Points;
    // Only -1 at x 7 is cut, so V0 = 6. X values 6, 5, 4, 2, 1 become 0, 1, 2, 4, 5, and (4,2)
    // lands at (2,2).
    ASSERT_EQ(p.size(), 5U); // V0 = 6
    EXPECT_EQ(p[0].X, 0);
    EXPECT_EQ(p[0].Y, 0);
    EXPECT_EQ(p[1].X, 1);
    EXPECT_EQ(p[2].X, 2);
    EXPECT_EQ(p[2].Y, 2);
    EXPECT_EQ(p[4].X, 5);
}

TEST(MirrorAll, AllNegativeKeepsTheFirstPointAndEmptyStaysEmpty) {
    SeriesModel chart;
    chart.Append(Curve("neg", {{2, -5}, {3, -1}, {4, -2}}));
    chart.Append(Curve("empty", {}));
    ProcessingState state;
    state.ProcessingStage = kStageSecondDerivative;
    ASSERT_TRUE(MirrorAll(chart, state));
    // With every value negative, only the first point (2,-5) stays, and it mirrors to X 0.
    ASSERT_EQ(chart.Items[0].Points.size(), 1U);
    EXPECT_EQ(chart.Items[0].Points[0].X, 0);
    EXPECT_EQ(chart.Items[0].Points[0].Y, -5);
    EXPECT_TRUE(chart.Items[1].Points.empty());
    // The two curves come out with different colours.
    EXPECT_NE(chart.Items[0].Color, chart.Items[1].Color);
}

TEST(CompareWithTheory, ScalesToTheReferenceMaximumAndShiftsToItsStart) {
    SeriesModel chart;
    chart.Append(Curve("m", {{0, 0.1}, {20, 0.5}, {40, 0.25}}));
    chart.Append(Curve("flat", {{3, -1}, {5, 0}}));
    chart.Append(Curve("empty", {}));
    ProcessingState state;
    state.ProcessingStage = kStageSecondDerivative;
    // Comparison needs the mirrored stage, so the second-derivative stage is refused.
    EXPECT_FALSE(CompareWithTheory(chart, state));
    state.ProcessingStage = kStageMirrored;
    ASSERT_TRUE(CompareWithTheory(chart, state));
    ASSERT_EQ(chart.Count(), 4U);
    const auto& m = chart.Items[0].Points;
    // Each curve is shifted so that its first point sits at X 9: m moves by 9 and flat by 6.
    EXPECT_EQ(m[0].X, 9);
    EXPECT_EQ(m[2].X, 49);
    // The maximum 0.5 is scaled to 9.32, so every Y is multiplied by 9.32 / 0.5. 0.1 becomes
    // 1.864.
    EXPECT_DOUBLE_EQ(m[1].Y, 9.32);
    EXPECT_DOUBLE_EQ(m[0].Y, 0.1 * 9.32 / 0.5);
    // No positive maximum: shifted, not scaled.
    EXPECT_EQ(chart.Items[1].Points[0].X, 9);
    EXPECT_EQ(chart.Items[1].Points[0].Y, -1);
    EXPECT_TRUE(chart.Items[2].Points.empty());
    const IVCurve& theory = chart.Items[3];
    EXPECT_EQ(theory.Title, "Theory");
    EXPECT_EQ(theory.Color, 0xFF0000U);
    EXPECT_EQ(theory.PenWidth, 3);
    ASSERT_EQ(theory.Points.size(), 33U);
    EXPECT_EQ(theory.Points[4].X, 17.5);
    EXPECT_EQ(theory.Points[4].Y, 9.32);
    EXPECT_EQ(state.ProcessingStage, kStageCompared);
    EXPECT_TRUE(state.ProcessedShown);
}

TEST(TrimAll, KeepsTheBandWhateverTheMarkerOrder) {
    auto make = [] {
        SeriesModel chart;
        chart.Append(Curve("a", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
        chart.Append(Curve("b", {{1.5, 0}, {2.5, 1}, {10, 2}}));
        return chart;
    };
    for (bool swapped : {false, true}) {
        SeriesModel chart = make();
        ProcessingState state;
        state.ShowCutoffs = true;
        state.LeftCutoff = swapped ? 0.9 : 0.1;
        state.RightCutoff = swapped ? 0.1 : 0.9;
        // The band runs from the smaller limit to the larger one, ends included. Curve a keeps x 1
        // to 3, and curve b keeps 1.5 and 2.5.
        ASSERT_TRUE(swapped ? TrimAll(chart, state, 3, 1) : TrimAll(chart, state, 1, 3));
        ASSERT_EQ(chart.Items[0].Points.size(), 3U);
        EXPECT_EQ(chart.Items[0].Points.front().X, 1);
        EXPECT_EQ(chart.Items[0].Points.back().X, 3);
        ASSERT_EQ(chart.Items[1].Points.size(), 2U);
        // A trim moves the markers to the chart edges and returns the stage to none.
        EXPECT_EQ(state.LeftCutoff, 0.0);
        EXPECT_EQ(state.RightCutoff, 1.0);
        EXPECT_EQ(state.ProcessingStage, kStageNone);
    }
    SeriesModel chart = make();
    ProcessingState state;
    // Hidden markers make the trim refuse and leave every curve whole.
    EXPECT_FALSE(TrimAll(chart, state, 1, 3)); // markers hidden
    EXPECT_EQ(chart.Items[0].Points.size(), 5U);
    state.ShowCutoffs = true;
    // Limits left of all the data still count as a trim: every curve is emptied and the call
    // returns true.
    ASSERT_TRUE(TrimAll(chart, state, -5, -4)); // both left of the data
    EXPECT_TRUE(chart.Items[0].Points.empty());
    EXPECT_TRUE(chart.Items[1].Points.empty());
}

TEST(ClearProcessedBeforeLoad, ClearsOnlyProcessedCharts) {
    SeriesModel chart;
    chart.Append(Curve("a", {{1, 3}, {2, 5}}));
    ProcessingState state;
    // Nothing is processed yet, so even with true the raw curves stay.
    ClearProcessedBeforeLoad(chart, state, true);
    EXPECT_EQ(chart.Count(), 1U); // raw sweeps stay
    FitAllCurves(chart, state, '.');
    chart.Clear(); // "Очистить" leaves ProcessedShown as it was
    chart.Append(Curve("b", {{1, 3}}));
    // ProcessedShown is still set from the fit, so the chart is cleared. With false, the stage is
    // kept at fitted.
    ClearProcessedBeforeLoad(chart, state, false);
    EXPECT_TRUE(chart.Empty());
    EXPECT_FALSE(state.ProcessedShown);
    EXPECT_EQ(state.ProcessingStage, kStageFitted);
    FitAllCurves(chart, state, '.');
    EXPECT_FALSE(state.ProcessedShown); // nothing to fit on an empty chart
    chart.Append(Curve("c", {{1, 3}}));
    FitAllCurves(chart, state, '.');
    // With true, the chart is cleared and the stage goes back to none as well. The one-point curve
    // counted as processed.
    ClearProcessedBeforeLoad(chart, state, true);
    EXPECT_TRUE(chart.Empty());
    EXPECT_EQ(state.ProcessingStage, kStageNone);
}

TEST(CutoffPixel, RoundsHalvesToEven) {
    // Pixel = left + fraction · (right − left), rounded half to even: 50 + 0.1·500 = 100.
    EXPECT_EQ(CutoffPixel(0.1, 50, 550), 100);
    EXPECT_EQ(CutoffPixel(0.5, 0, 5), 2); // 2.5
    EXPECT_EQ(CutoffPixel(0.7, 0, 5), 4); // 3.5
    EXPECT_EQ(CutoffPixel(0.0, 40, 540), 40);
    EXPECT_EQ(CutoffPixel(1.0, 40, 540), 540);
    // Value = low + (pixel − left) / width · (high − low): −10 + 100/400 · 20 = −5.
    EXPECT_EQ(AxisValueAtPixel(150, -10, 10, 50, 400), -5);
    // A zero width gives 0 instead of dividing by zero.
    EXPECT_EQ(AxisValueAtPixel(150, -10, 10, 50, 0), 0);
}

} // namespace
