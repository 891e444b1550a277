// Straight-line fits, their point ranges and the removal of fit lines.
#include "error.h"
#include "fit/line_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kestrane::fit;

namespace {

// Builds a Series from points, kind and tag; the defaults give an ordinary Line with tag 0, and
// only the removal test below overrides them.
Series MakeSeries(std::vector<SeriesPoint> points, SeriesKind kind = SeriesKind::Line,
                  int tag = 0) {
    Series s;
    s.Points = std::move(points);
    s.Kind = kind;
    s.Tag = tag;
    return s;
}

struct FitCase {
    const char* name;
    std::vector<SeriesPoint> points;
    double slope, intercept, err;
};

class FitLineCases : public ::testing::TestWithParam<FitCase> {};

// The points go through SeriesPoints before fitting, so each case's coordinates are fitted after
// conversion to the PointArray element type; all values here are small integers, exact in single
// precision.
TEST_P(FitLineCases, GivesSlopeInterceptAndRelativeError) {
    const FitCase& c = GetParam();
    FittedLine fit;
    ASSERT_TRUE(FitLine(SeriesPoints(MakeSeries(c.points)), fit));
    EXPECT_NEAR(fit.Slope, c.slope, 1e-12);
    EXPECT_NEAR(fit.Intercept, c.intercept, 1e-12);
    EXPECT_NEAR(fit.Err, c.err, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Published, FitLineCases,
    ::testing::Values(FitCase{"exact_line", {{1, 3}, {2, 5}, {3, 7}}, 2, 1, 0},
                      // The zero y is left out of the error: mean of 1/3 and 1/6.
                      FitCase{"zero_y_skipped", {{0, 0}, {1, 2}, {2, 2}}, 1, 1.0 / 3, 0.25},
                      FitCase{"all_y_zero", {{0, 0}, {1, 0}, {5, 0}}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty array returns false and writes nothing, so the three preset values must survive
// unchanged.
TEST(FitLine, EmptyArrayLeavesFitUntouched) {
    FittedLine fit{7, 8, 9};
    EXPECT_FALSE(FitLine({}, fit));
    EXPECT_EQ(fit.Slope, 7);
    EXPECT_EQ(fit.Intercept, 8);
    EXPECT_EQ(fit.Err, 9);
}

TEST(FitLine, UsesSinglePrecisionRoundings) {
    // 16777217 and 16777219 round to 16777216 and 16777220 in single precision.
    const Series s = MakeSeries({{16777217, 16777217}, {16777219, 16777219}});
    const PointArray points = SeriesPoints(s);
    EXPECT_EQ(points[0].X, 16777216.0F);
    EXPECT_EQ(points[1].X, 16777220.0F);
    EXPECT_EQ(points[1].Y, 16777220.0F);
    // Along Y the points become (0, 16777216) and (1, 16777220), so the line through them has
    // slope 20 - 16 = 4 and intercept 16777216.
    const PointArray alongY = SeriesPoints(MakeSeries({{0, 16777217}, {1, 16777219}}));
    FittedLine fit;
    ASSERT_TRUE(FitLine(alongY, fit));
    EXPECT_NEAR(fit.Slope, 4, 1e-6);
    EXPECT_NEAR(fit.Intercept, 16777216, 1e-6);
}

// The throw comes before any field of fit is written, so the preset slope of 1 stays.
TEST(FitLine, NonFiniteValuesThrowInsteadOfFitting) {
    FittedLine fit{1, 2, 3};
    const PointArray points = {{0, 1}, {1, std::numeric_limits<float>::infinity()}};
    EXPECT_THROW(FitLine(points, fit), kestrane::Error);
    EXPECT_EQ(fit.Slope, 1);
}

// With one series, index 1 equals the count and is rejected just like -1 and 5; only index 0 fits,
// giving the slope 2 of (1, 3) and (2, 5).
TEST(FitSeries, IndexOutsideTheChartDoesNothing) {
    SeriesModel chart;
    chart.Append(MakeSeries({{1, 3}, {2, 5}}));
    for (int index : {-1, 1, 5}) {
        FittedLine fit{4, 5, 6};
        EXPECT_FALSE(FitSeries(chart, index, fit));
        EXPECT_EQ(fit.Slope, 4);
    }
    FittedLine fit;
    EXPECT_TRUE(FitSeries(chart, 0, fit));
    EXPECT_NEAR(fit.Slope, 2, 1e-12);
}

// first and last are one-based and inclusive: first 0 and last 6 of five points are rejected,
// while last 5 is accepted below.
struct BorderCase {
    const char* name;
    int index, first, last;
};

class BadBorders : public ::testing::TestWithParam<BorderCase> {};

TEST_P(BadBorders, ThrowAndLeaveFitUntouched) {
    SeriesModel chart;
    chart.Append(MakeSeries({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    const BorderCase& c = GetParam();
    FittedLine fit{7, 8, 9};
    // The catch checks the exact message; reaching FAIL means no exception was thrown, and the fit
    // must still hold its presets afterwards.
    try {
        FitSeriesRange(chart, c.index, c.first, c.last, fit);
        FAIL() << "no exception";
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(), "bad borders");
    }
    EXPECT_EQ(fit.Slope, 7);
    EXPECT_EQ(fit.Intercept, 8);
}

INSTANTIATE_TEST_SUITE_P(Ranges, BadBorders,
                         ::testing::Values(BorderCase{"first_zero", 0, 0, 3},
                                           BorderCase{"first_after_last", 0, 4, 3},
                                           BorderCase{"last_past_count", 0, 1, 6},
                                           BorderCase{"index_is_count", 1, 1, 3},
                                           BorderCase{"index_negative", -1, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitSeriesRange, AcceptsLastPointAndSinglePoint) {
    SeriesModel chart;
    chart.Append(MakeSeries({{1, 10}, {2, 3}, {3, 7}, {4, 9}, {5, 11}}));
    FittedLine fit;
    // Points 3 to 5 are (3, 7), (4, 9), (5, 11): slope 2, and intercept 7 - 2 * 3 = 1.
    ASSERT_TRUE(FitSeriesRange(chart, 0, 3, 5, fit)); // 7, 9, 11: slope 2
    EXPECT_NEAR(fit.Slope, 2, 1e-12);
    EXPECT_NEAR(fit.Intercept, 1, 1e-12);
    // One point: the minimum-norm line still passes through it.
    ASSERT_TRUE(FitSeriesRange(chart, 0, 3, 3, fit));
    EXPECT_NEAR(fit.Intercept + fit.Slope * 3, 7, 1e-9);
    EXPECT_EQ(SeriesPointRange(chart.Items[0], 3, 3).size(), 1U);
    EXPECT_EQ(SeriesPointRange(chart.Items[0], 3, 3)[0].Y, 7.0F);
}

// Bad borders give an empty array here instead of the throw FitSeriesRange raises; (2, 3) of three
// points keeps the second and third, so its first X is 2.
TEST(SeriesPointRange, EmptyForRejectedRanges) {
    const Series s = MakeSeries({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_TRUE(SeriesPointRange(s, 0, 2).empty());
    EXPECT_TRUE(SeriesPointRange(s, 3, 2).empty());
    EXPECT_TRUE(SeriesPointRange(s, 1, 4).empty());
    ASSERT_EQ(SeriesPointRange(s, 2, 3).size(), 2U);
    EXPECT_EQ(SeriesPointRange(s, 2, 3)[0].X, 2.0F);
}

// Collects the titles in chart order so ElementsAre can check both which series remain and their
// order.
std::vector<std::string> Titles(const SeriesModel& chart) {
    std::vector<std::string> titles;
    for (const Series& s : chart.Items) {
        titles.push_back(s.Title);
    }
    return titles;
}

TEST(RemoveFitSeries, RemovesFastLinesByTagKeepingOrder) {
    SeriesModel chart;
    auto add = [&](const char* title, SeriesKind kind, int tag) {
        Series s = MakeSeries({}, kind, tag);
        s.Title = title;
        chart.Append(std::move(s));
    };
    add("a12", SeriesKind::FastLine, 12);
    add("b12", SeriesKind::FastLine, 12);
    add("c3", SeriesKind::FastLine, 3);
    add("line12", SeriesKind::Line, 12);
    // The copy is taken before any removal, so the kAnyFitTag pass starts from all four series.
    SeriesModel all = chart;
    RemoveFitSeries(chart, 12);
    // Only FastLine series with tag 12 go; c3 has another tag and line12 is not a FastLine, so
    // both stay in order.
    EXPECT_THAT(Titles(chart), ::testing::ElementsAre("c3", "line12"));
    RemoveFitSeries(all, kAnyFitTag);
    EXPECT_THAT(Titles(all), ::testing::ElementsAre("line12"));
    SeriesModel empty;
    RemoveFitSeries(empty, 9);
    EXPECT_TRUE(empty.Empty());
}

// AddXY places points by ascending X and puts an equal X after the ones already there; the NaN X,
// added before X 0, still ends up last.
TEST(SeriesModel, KeepsPointsAscendingWithEqualXInOrderOfAdding) {
    Series s;
    s.AddXY(2, 1);
    s.AddXY(1, 2);
    s.AddXY(2, 3);
    s.AddXY(std::nan(""), 4);
    s.AddXY(0, 5);
    ASSERT_EQ(s.Points.size(), 5U);
    EXPECT_EQ(s.Points[0].Y, 5);
    EXPECT_EQ(s.Points[1].Y, 2);
    EXPECT_EQ(s.Points[2].Y, 1);
    EXPECT_EQ(s.Points[3].Y, 3);
    EXPECT_EQ(s.Points[4].Y, 4);
}

TEST(SeriesModel, AutomaticColoursAvoidThoseInUse) {
    SeriesModel chart;
    for (int i = 0; i < 20; ++i) {
        chart.AppendAutoColor(Series{});
    }
    const auto& palette = SeriesPalette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(chart.Items[i].Color, palette[i]);
    }
    // All taken: the colour at the series count, as the palette wraps.
    EXPECT_EQ(chart.FreePaletteColor(), palette[0]);
    // Removing the series that held palette[1] frees that colour, so it is offered ahead of the
    // wrap to palette[0].
    chart.Items.erase(chart.Items.begin() + 1);
    EXPECT_EQ(chart.FreePaletteColor(), palette[1]);
}

} // namespace
