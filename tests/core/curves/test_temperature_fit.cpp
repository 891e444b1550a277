// Temperatures with uncertainties from fit lines: exact small cases, and figures of an
// independent computation (scipy.stats.linregress and scipy.stats.t, computed once over the
// same single-precision points).
#include "curves/temperature_fit.h"

#include "error.h"
#include "fit/line_fit.h"
#include "physics/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrane {
namespace {

fit::PointArray Points(const std::vector<double>& x, const std::vector<double>& y) {
    fit::PointArray points;
    for (std::size_t i = 0; i < x.size(); ++i) {
        points.push_back({static_cast<float>(x[i]), static_cast<float>(y[i])});
    }
    return points;
}

void ExpectRelative(double actual, double expected, double relative, const char* what) {
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, std::abs(expected) * relative) << what;
}

TEST(TemperatureFit, ExactThreePointCase) {
    // (0, 0), (1, −1), (2, −3): slope −3/2, intercept 1/6, SSR 1/6, Sxx 2, SST 42/9.
    const TemperatureResult t = FitTemperature(Points({0, 1, 2}, {0, -1, -3}));
    ASSERT_TRUE(t.Valid);
    EXPECT_NEAR(t.Fit.Slope, -1.5, 1e-12);
    EXPECT_NEAR(t.Fit.Intercept, 1.0 / 6, 1e-12);
    EXPECT_NEAR(t.Fit.ResidualSum, 1.0 / 6, 1e-12);
    EXPECT_NEAR(t.Fit.SlopeError, std::sqrt(1.0 / 12), 1e-12);
    EXPECT_NEAR(t.Fit.RSquared, 27.0 / 28, 1e-12);
    EXPECT_EQ(t.Fit.Points, 3);
    EXPECT_EQ(t.Fit.FromX, 0);
    EXPECT_EQ(t.Fit.ToX, 2);
    EXPECT_NEAR(t.Value, physics::kSecondRadiationConstant / 1.5, 1e-12);
    EXPECT_NEAR(t.InverseA, 1 / 1.5, 1e-12);
    EXPECT_NEAR(t.Sigma, t.Value * std::sqrt(1.0 / 12) / 1.5, 1e-12);
    EXPECT_STREQ(t.Unit, "K");
    // One degree of freedom: the slope's interval reaches above 0, so T has no upper bound.
    EXPECT_TRUE(std::isinf(t.High));
    EXPECT_NEAR(
        t.Low, physics::kSecondRadiationConstant / (1.5 + 12.706204736432095 * std::sqrt(1.0 / 12)),
        1e-9);
}

TEST(TemperatureFit, PerfectLineHasNoSpread) {
    // ln Z = 2 − F / 500: T = 500 c₂ exactly, σ 0, the interval collapses onto T.
    const TemperatureResult t = FitTemperature(Points({0, 250, 500, 1000}, {2, 1.5, 1, 0}));
    ASSERT_TRUE(t.Valid);
    EXPECT_NEAR(t.Value, 500 * physics::kSecondRadiationConstant, 1e-9);
    EXPECT_NEAR(t.Sigma, 0, 1e-9);
    EXPECT_NEAR(t.Low, t.Value, 1e-6);
    EXPECT_NEAR(t.High, t.Value, 1e-6);
    EXPECT_NEAR(t.Fit.RSquared, 1, 1e-12);
}

TEST(TemperatureFit, CasesWithoutATemperatureOrItsSpread) {
    const TemperatureResult none = FitTemperature({});
    EXPECT_FALSE(none.Valid);
    EXPECT_EQ(none.Problem, kTooFewPointsText);
    EXPECT_FALSE(FitTemperature(Points({3}, {1})).Valid);

    const TemperatureResult rising = FitTemperature(Points({0, 1, 2}, {0, 1, 2.5}));
    EXPECT_FALSE(rising.Valid);
    EXPECT_EQ(rising.Problem, kNotFallingText);
    EXPECT_TRUE(rising.Fit.Valid); // the fit itself is still there for the table

    // Two points fix the line but leave no degree of freedom for its spread.
    const TemperatureResult two = FitTemperature(Points({0, 100}, {1, 0}));
    ASSERT_TRUE(two.Valid);
    EXPECT_NEAR(two.Value, 100 * physics::kSecondRadiationConstant, 1e-9);
    EXPECT_TRUE(std::isnan(two.Sigma));
    EXPECT_TRUE(std::isnan(two.Low));
    EXPECT_TRUE(std::isnan(two.High));
}

// The closed form against the legend titles' solver: the same line to the last bits on a
// far-off-centre F(K) range (where uncentred sums would cancel), and the solver's own answer
// where the closed form has none.
TEST(TemperatureFit, AgreesWithTheTitlesSolver) {
    fit::PointArray band;
    for (int k = 0; k < 14; ++k) {
        const double x = 4000 + 37.5 * k + 0.01 * k * k;
        band.push_back({static_cast<float>(x),
                        static_cast<float>(12.3 - x / 1300 + 0.002 * std::sin(7.0 * k))});
    }
    fit::FittedLine title;
    ASSERT_TRUE(fit::FitLine(band, title));
    const LineRegression r = RegressLine(band);
    ASSERT_TRUE(r.Valid);
    EXPECT_NEAR(r.Slope, title.Slope, 1e-12 * std::abs(title.Slope));
    EXPECT_NEAR(r.Intercept, title.Intercept, 1e-12 * std::abs(title.Intercept));

    // One x for all: no slope in closed form, the solver's minimum-norm line instead.
    const fit::PointArray upright = Points({5, 5, 5}, {1, 2, 3});
    ASSERT_TRUE(fit::FitLine(upright, title));
    const LineRegression same = RegressLine(upright);
    ASSERT_TRUE(same.Valid);
    EXPECT_EQ(same.Slope, title.Slope);
    EXPECT_EQ(same.Intercept, title.Intercept);
    EXPECT_TRUE(std::isnan(same.SlopeError));

    // A value that is not finite is refused as the curves window refuses it.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_THROW(RegressLine({{0, 1}, {1, inf}, {2, 0}}), Error);
    EXPECT_THROW(RegressLine({{0, 1}, {std::nanf(""), 0}, {2, 0}}), Error);
}

TEST(TemperatureFit, StudentQuantileMatchesScipy) {
    // scipy.stats.t.ppf(0.975, d) and t.ppf(0.995, d).
    const struct {
        int dof;
        double q95, q99;
    } cases[] = {
        {1, 12.706204736432095, 63.65674116287399},  {2, 4.302652729911275, 9.92484320091807},
        {3, 3.182446305284263, 5.84090929975643},    {5, 2.5705818366147395, 4.032142983557536},
        {10, 2.2281388519649385, 3.169272667175838}, {30, 2.0422724563012373, 2.7499956535670305}};
    for (const auto& c : cases) {
        EXPECT_NEAR(StudentQuantile(c.dof, 0.95), c.q95, 1e-9 * c.q95) << c.dof;
        // ALGLIB's inverse is good to about 1e-9 at 0.995.
        EXPECT_NEAR(StudentQuantile(c.dof, 0.99), c.q99, 1e-8 * c.q99) << c.dof;
    }
    EXPECT_TRUE(std::isnan(StudentQuantile(0, 0.95)));
    EXPECT_TRUE(std::isnan(StudentQuantile(5, 1.0)));
}

// Figures of scipy.stats.linregress over the single-precision points, with
// T = −c₂/slope, σ_T = T · stderr / |slope| and the interval slope ± t.ppf(0.975, n − 2) · stderr.
struct ScipyCase {
    const char* name;
    std::vector<double> x, y;
    double slope, stderr_, r2, interceptStderr, T, sigmaT, low, high;
};

class TemperatureFitScipy : public ::testing::TestWithParam<ScipyCase> {};

TEST_P(TemperatureFitScipy, AgreesWithLinregress) {
    const ScipyCase& c = GetParam();
    const TemperatureResult t = FitTemperature(Points(c.x, c.y));
    ASSERT_TRUE(t.Valid);
    constexpr double rel = 1e-9;
    ExpectRelative(t.Fit.Slope, c.slope, rel, "slope");
    ExpectRelative(t.Fit.SlopeError, c.stderr_, 1e-7, "stderr");
    ExpectRelative(t.Fit.InterceptError, c.interceptStderr, 1e-7, "intercept stderr");
    ExpectRelative(t.Fit.RSquared, c.r2, 1e-9, "R²");
    ExpectRelative(t.Value, c.T, rel, "T");
    ExpectRelative(t.Sigma, c.sigmaT, 1e-7, "σ_T");
    ExpectRelative(t.Low, c.low, 1e-7, "low");
    ExpectRelative(t.High, c.high, 1e-7, "high");
    EXPECT_EQ(t.Fit.Points, static_cast<int>(c.x.size()));
    // The interval is not symmetric about T: it reaches further up than down.
    EXPECT_GT(t.High - t.Value, t.Value - t.Low);
}

INSTANTIATE_TEST_SUITE_P(Cases, TemperatureFitScipy,
                         ::testing::Values(ScipyCase{"band5",
                                                     {7.2, 23.0, 46.1, 76.8, 115.2},
                                                     {4.61, 4.52, 4.41, 4.25, 4.07},
                                                     -0.004986472209388783,
                                                     7.654052464297992e-05,
                                                     0.9992936654457477,
                                                     0.005062717978801175,
                                                     288.53602638975866,
                                                     4.428922474829125,
                                                     275.0976737116292,
                                                     303.3547183731228},
                                           ScipyCase{"noisy8",
                                                     {100, 220, 350, 480, 610, 750, 880, 1010},
                                                     {-0.41, -0.97, -1.62, -2.10, -2.80, -3.31,
                                                      -3.98, -4.49},
                                                     -0.004488062027475689,
                                                     6.159202542100133e-05,
                                                     0.9988712648728123,
                                                     0.03858975103700881,
                                                     320.5786524766994,
                                                     4.399468722111411,
                                                     310.163290808443,
                                                     331.7178207046326},
                                           ScipyCase{"three",
                                                     {0, 500, 1000},
                                                     {1.0, -1.2, -2.3},
                                                     -0.003299999952316284,
                                                     0.0006350853786992073,
                                                     0.9642857043331754,
                                                     0.4099458491869767,
                                                     435.99299933023224,
                                                     83.90690396692023,
                                                     126.54679086529619,
                                                     std::numeric_limits<double>::infinity()},
                                           ScipyCase{"hot14",
                                                     {211, 250, 292, 338, 387, 438, 493, 551, 612,
                                                      676, 743, 814, 887, 964},
                                                     {2.31, 2.20, 2.08, 1.97, 1.82, 1.70, 1.55,
                                                      1.41, 1.25, 1.09, 0.93, 0.75, 0.58, 0.39},
                                                     -0.0025434376108941603,
                                                     1.6995148731126725e-05,
                                                     0.9994645038142707,
                                                     0.010112798990389978,
                                                     565.6820009413125,
                                                     3.779864581439121,
                                                     557.5645631667833,
                                                     574.0392899880686}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrane
