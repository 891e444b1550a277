// The peak intensity rules on small exact fixtures, the sub-sample position, and the physics
// check: a band on a sloping baseline gives its temperatures back only once the baseline is
// taken off.
#include "peaks/peak_intensity.h"

#include "curves/band_model.h"
#include "curves/temperature_results.h"
#include "peaks/peak_search.h"
#include "peaks/spectra_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrane {
namespace {

std::vector<SpectrumPoint> Samples(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<SpectrumPoint> points;
    for (std::size_t i = 0; i < x.size(); ++i) {
        points.push_back({x[i], y[i]});
    }
    return points;
}

// A triangle of height 6 at x = 4 on the baseline 10 + x, samples at x = 0 … 8.
std::vector<SpectrumPoint> TriangleOnSlope() {
    const std::vector<double> bump = {0, 0, 0, 2, 6, 2, 0, 0, 0};
    std::vector<double> x, y;
    for (int i = 0; i < 9; ++i) {
        x.push_back(i);
        y.push_back(10 + i + bump[static_cast<std::size_t>(i)]);
    }
    return Samples(x, y);
}

struct RuleCase {
    const char* name;
    PeakIntensityRule rule;
    int edges;
    double intensity;
    double baseline;
};

class PeakIntensityRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PeakIntensityRules, TriangleOnASlope) {
    const RuleCase& c = GetParam();
    const auto points = TriangleOnSlope();
    const auto found = FindPeak(points, 4, 4.5);
    ASSERT_EQ(found, 4U);
    const PeakMeasure m = MeasurePeak(points, *found, 4, 4.5, {c.rule, c.edges});
    EXPECT_DOUBLE_EQ(m.Intensity, c.intensity);
    EXPECT_DOUBLE_EQ(m.Baseline, c.baseline);
    EXPECT_EQ(m.Height, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeakIntensityRules,
    ::testing::Values(
        RuleCase{"highest", PeakIntensityRule::HighestSample, 3, 20, 0},
        // The edge means (1, 11) and (7, 17) lie on 10 + x: the baseline under the peak is 14.
        RuleCase{"baseline", PeakIntensityRule::AboveBaseline, 3, 6, 14},
        // One edge sample each: (0, 10) and (8, 18), the same line.
        RuleCase{"baseline_one_edge", PeakIntensityRule::AboveBaseline, 1, 6, 14},
        // Four edge samples reach the bump: (1.5, 12) and (6.5, 17), slope 1, 14.5 at x = 4.
        RuleCase{"baseline_wide_edges", PeakIntensityRule::AboveBaseline, 4, 5.5, 14.5},
        // Trapezoids of 0, 0, 0, 2, 6, 2, 0, 0, 0 at unit steps: 1 + 4 + 4 + 1.
        RuleCase{"area", PeakIntensityRule::AreaAboveBaseline, 3, 10, 14}),
    [](const auto& info) { return std::string(info.param.name); });

// Five samples, one edge sample each side: the baseline runs through the first and the last,
// so the first trapezoid holds half the second sample's height (1 of 10).
TEST(PeakIntensity, AreaTakesTheFirstTrapezoidToo) {
    const std::vector<double> bump = {0, 2, 6, 2, 0};
    std::vector<double> x, y;
    for (int i = 0; i < 5; ++i) {
        x.push_back(i);
        y.push_back(10 + i + bump[static_cast<std::size_t>(i)]);
    }
    const auto points = Samples(x, y);
    ASSERT_EQ(FindPeak(points, 2, 2.5), 2U);
    const PeakMeasure m = MeasurePeak(points, 2, 2, 2.5, {PeakIntensityRule::AreaAboveBaseline, 1});
    EXPECT_DOUBLE_EQ(m.Baseline, 12);
    EXPECT_DOUBLE_EQ(m.Intensity, 1 + 4 + 4 + 1);
}

TEST(PeakIntensity, WindowIsTheSearchsOpenWindow) {
    const auto points = TriangleOnSlope();
    // λ = 4 ± 2.5: samples 2 … 6; edges (2, 12) and (6, 16) with one sample each.
    EXPECT_DOUBLE_EQ(*WindowBaselineAt(points, 4, 2.5, 1, 4), 14);
    // Samples exactly on the window's edge stay outside it: 4 ± 2 holds 3, 4, 5 only, so the
    // baseline runs through (3, 15) and (5, 17).
    EXPECT_DOUBLE_EQ(*WindowBaselineAt(points, 4, 2, 3, 4), 16);
    EXPECT_FALSE(WindowBaselineAt(points, 20, 0.1, 3, 20).has_value());
    // A window of one sample is its own baseline.
    EXPECT_DOUBLE_EQ(*WindowBaselineAt(points, 4, 0.5, 3, 4), 20);
}

TEST(PeakIntensity, SubSamplePosition) {
    // Through (3, 15), (4, 20), (5, 17): y − 20 = −4 (x − 4)² + (x − 4), vertex at 4.125.
    const auto slope = TriangleOnSlope();
    EXPECT_DOUBLE_EQ(SubSamplePosition(slope, 4), 4.125);
    EXPECT_DOUBLE_EQ(MeasurePeak(slope, 4, 4, 4.5, {}).Position, 4.125);
    // Uneven spacing: y = −(x − 1.5)² sampled at 0, 1, 3.
    const auto uneven = Samples({0, 1, 3}, {-2.25, -0.25, -2.25});
    EXPECT_DOUBLE_EQ(SubSamplePosition(uneven, 1), 1.5);
    // At either end, or where the three do not make a maximum, the sample's own x.
    EXPECT_EQ(SubSamplePosition(uneven, 0), 0);
    EXPECT_EQ(SubSamplePosition(uneven, 2), 3);
    const auto rising = Samples({0, 1, 2}, {1, 2, 3});
    EXPECT_EQ(SubSamplePosition(rising, 1), 1);
    const auto flat = Samples({0, 1, 2}, {2, 2, 2});
    EXPECT_EQ(SubSamplePosition(flat, 1), 1);
}

TEST(PeakIntensity, RuleNamesRoundTrip) {
    for (const PeakIntensityRule r :
         {PeakIntensityRule::HighestSample, PeakIntensityRule::AboveBaseline,
          PeakIntensityRule::AreaAboveBaseline}) {
        EXPECT_EQ(ParsePeakIntensityRule(PeakIntensityRuleName(r)), r);
    }
    EXPECT_FALSE(ParsePeakIntensityRule("Highest").has_value());
}

// Band spectra with a linear baseline rising from `from` to `to` times the tallest peak.
Spectrum BandOnBaseline(const BandModel& model, double from, double to) {
    Spectrum s = BandSpectrum(model, "band");
    double tallest = 0;
    for (const SpectrumPoint& p : s.Points) {
        tallest = std::max(tallest, p.Y);
    }
    const double x0 = s.Points.front().X;
    const double x1 = s.Points.back().X;
    for (SpectrumPoint& p : s.Points.Edit()) {
        p.Y += tallest * (from + (to - from) * (p.X - x0) / (x1 - x0));
    }
    return s;
}

std::vector<double> Lambdas(const BandModel& model) {
    std::vector<double> lambdas;
    for (const BandLine& line : BandLines(model)) {
        lambdas.push_back(line.Wavelength);
    }
    return lambdas;
}

TEST(PeakIntensity, MarkedPeaksWithTheDefaultRuleAreTheSearchsOwn) {
    const BandModel model = TwoTemperatureBand(400, 1200);
    const Spectrum s = BandOnBaseline(model, 0.05, 0.10);
    const auto lambdas = Lambdas(model);
    const auto marks = SearchSpectra({s}, lambdas, 1, 0.02, SearchThreads::Serial);
    const CurvePeaks raw = MeasureMarkedPeaks(s, marks[0], lambdas, 1, 0.02, {});
    const CurvePeaks searched = MeasuredPeaks(s, lambdas, 1, 0.02, {});
    ASSERT_EQ(raw.Points.size(), marks[0].MarkedPoints.size());
    ASSERT_EQ(searched.Points.size(), raw.Points.size());
    for (std::size_t j = 0; j < raw.Points.size(); ++j) {
        const SpectrumPoint& p = s.Points[marks[0].MarkedPoints[j]];
        EXPECT_EQ(raw.Points[j].X, p.X);
        EXPECT_EQ(raw.Points[j].Y, p.Y);
        EXPECT_EQ(raw.Points[j].LineRow, marks[0].MarkedRows[j]);
        EXPECT_EQ(searched.Points[j].Y, p.Y);
    }
    const CurvePeaks lifted =
        MeasureMarkedPeaks(s, marks[0], lambdas, 1, 0.02, {PeakIntensityRule::AboveBaseline});
    EXPECT_LT(lifted.Points[0].Y, raw.Points[0].Y);
}

struct BaselineCase {
    const char* name;
    double from, to;     // the baseline at either end, as a fraction of the tallest peak
    double wholeBandOff; // at least this far off, the raw rule on one 1200 K band
};

class BandOnABaseline : public ::testing::TestWithParam<BaselineCase> {};

std::vector<PeakIntensityRule> BaselineRules() {
    return {PeakIntensityRule::AboveBaseline, PeakIntensityRule::AreaAboveBaseline};
}

SpectrumTemperatures Temperatures(const BandModel& model, const Spectrum& s, PeakIntensityRule rule,
                                  const TemperatureSettings& groups) {
    const CurvePeaks peaks = MeasuredPeaks(s, Lambdas(model), 1, 0.02, {rule, kDefaultEdgeSamples});
    return ComputeTemperatures({peaks}, BandCoefficients(model), model.FirstK, groups)[0];
}

// The curves window's groups on a band of 400 K (lines 1 … 9) and 1200 K (lines 10 … 24).
// The baseline lifts the weak lines far more than the strong ones. The raw rule puts the cold
// group 43 … 54 % off (183 … 227 K), but the hot group only 1.8 … 5.6 % (1133 … 1179 K):
// its lines are all strong there, so no baseline of 5 … 10 % takes it 25 % off. Either
// baseline rule finds both within 3 % (400.7 / 1205.3 K above the baseline, 401.4 / 1210.3 K
// by area).
TEST_P(BandOnABaseline, TwoTemperatureBand) {
    const BaselineCase& c = GetParam();
    const BandModel model = TwoTemperatureBand(400, 1200);
    const Spectrum s = BandOnBaseline(model, c.from, c.to);
    const TemperatureSettings groups;
    const SpectrumTemperatures raw =
        Temperatures(model, s, PeakIntensityRule::HighestSample, groups);
    ASSERT_TRUE(raw.Cold.Valid && raw.Hot.Valid);
    EXPECT_GT(std::abs(raw.Cold.Value / 400 - 1), 0.25) << raw.Cold.Value;
    EXPECT_LT(std::abs(raw.Hot.Value / 1200 - 1), 0.06) << raw.Hot.Value;
    for (const PeakIntensityRule rule : BaselineRules()) {
        const SpectrumTemperatures t = Temperatures(model, s, rule, groups);
        ASSERT_TRUE(t.Cold.Valid && t.Hot.Valid);
        EXPECT_NEAR(t.Cold.Value, 400, 400 * 0.03) << PeakIntensityRuleName(rule);
        EXPECT_NEAR(t.Hot.Value, 1200, 1200 * 0.03) << PeakIntensityRuleName(rule);
    }
}

// One band at 1200 K over all 24 lines, where its weak low lines lie under the baseline too:
// the raw rule finds 817 K (−31.9 %) on the rising baseline, 915 K (−23.7 %) on the falling
// one, and 924, 872 and 816 K (−23.0, −27.3, −32.0 %) on flat ones of 5, 7 and 10 %: more
// than 25 % off from a flat baseline of about 6 % up, not on every one. The baseline
// rules find 1194 K (above it) and 1189 K (by area) on every one.
TEST_P(BandOnABaseline, HotBandOverTheWholeCurve) {
    const BaselineCase& c = GetParam();
    BandModel model;
    model.Groups = {{1, 24, 1200, 1000}};
    const Spectrum s = BandOnBaseline(model, c.from, c.to);
    TemperatureSettings whole;
    whole.ColdGroup = {1, 24};
    whole.HotGroup = {1, 24};
    const SpectrumTemperatures raw =
        Temperatures(model, s, PeakIntensityRule::HighestSample, whole);
    EXPECT_GT(std::abs(raw.Cold.Value / 1200 - 1), c.wholeBandOff) << raw.Cold.Value;
    for (const PeakIntensityRule rule : BaselineRules()) {
        const SpectrumTemperatures t = Temperatures(model, s, rule, whole);
        EXPECT_NEAR(t.Cold.Value, 1200, 1200 * 0.03) << PeakIntensityRuleName(rule);
        // The fit's own spread covers what is left of the error.
        EXPECT_LT(std::abs(t.Cold.Value - 1200), 3 * t.Cold.Sigma) << PeakIntensityRuleName(rule);
    }
}

INSTANTIATE_TEST_SUITE_P(Baselines, BandOnABaseline,
                         ::testing::Values(BaselineCase{"rising", 0.05, 0.10, 0.30},
                                           BaselineCase{"falling", 0.10, 0.05, 0.22},
                                           BaselineCase{"flat_low", 0.05, 0.05, 0.22},
                                           BaselineCase{"flat", 0.07, 0.07, 0.25},
                                           BaselineCase{"flat_high", 0.10, 0.10, 0.30}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrane
