// The straight-line least squares and the Levenberg-Marquardt solver: exact answers on small
// cases, and every sigma against the scatter of its estimate over noise seeds.
#include "fit/levenberg_marquardt.h"
#include "fit/straight_line.h"

#include "error.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace kestrane::fit;

namespace {

TEST(FitStraightLine, SlopeInterceptAndTheirStandardErrors) {
    const double x1[] = {1, 2, 3}, y1[] = {3, 5, 7};
    const StraightLine exact = FitStraightLine(x1, y1, 3);
    EXPECT_NEAR(exact.Slope, 2, 1e-14);
    EXPECT_NEAR(exact.Intercept, 1, 1e-14);
    EXPECT_NEAR(exact.SlopeSigma, 0, 1e-14);

    // Residuals -1/3, 2/3, -1/3: s^2 = 2/3, Sxx = 2, mean x = 1.
    const double x2[] = {0, 1, 2}, y2[] = {0, 2, 2};
    for (ResidualOrder order : {ResidualOrder::LineFirst, ResidualOrder::InterceptFirst}) {
        const StraightLine line = FitStraightLine(x2, y2, 3, order);
        EXPECT_NEAR(line.Slope, 1, 1e-14);
        EXPECT_NEAR(line.Intercept, 1.0 / 3, 1e-14);
        EXPECT_NEAR(line.ResidualSum, 2.0 / 3, 1e-14);
        EXPECT_NEAR(line.SlopeSigma, std::sqrt(1.0 / 3), 1e-14);
        EXPECT_NEAR(line.InterceptSigma, std::sqrt(5.0 / 9), 1e-14);
        EXPECT_NEAR(line.Covariance, -1.0 / 3, 1e-14);
        // At the mean x the value's variance is s^2 / n.
        EXPECT_NEAR(line.ValueSigma(1), std::sqrt(2.0 / 9), 1e-14);
    }

    const double same[] = {1, 1};
    EXPECT_THROW(FitStraightLine(same, y1, 2), kestrane::Error);
    EXPECT_THROW(FitStraightLine(x1, y1, 1), kestrane::Error);
}

// Weights (1, 2, 1) at x = 0, 1, 2 through y = (0, 2, 2): W = 4, x̄ = 1, ȳ = 1.5, Sxx = 2,
// Sxy = 2, so Slope 1 and Intercept 0.5; residuals -0.5, 0.5, -0.5 give SSR = 1 and s² = 1.
TEST(FitWeightedLine, WeightsPullTheLineAndScaleTheErrors) {
    const double x[] = {0, 1, 2}, y[] = {0, 2, 2}, w[] = {1, 2, 1};
    const StraightLine line = FitWeightedLine(x, y, w, 3);
    EXPECT_NEAR(line.Slope, 1, 1e-14);
    EXPECT_NEAR(line.Intercept, 0.5, 1e-14);
    EXPECT_NEAR(line.ResidualSum, 1, 1e-14);
    EXPECT_NEAR(line.SlopeSigma, std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(line.InterceptSigma, std::sqrt(0.25 + 0.5), 1e-14);
    EXPECT_NEAR(line.Covariance, -0.5, 1e-14);

    // Relative weights: scaling them all changes nothing.
    const double w10[] = {10, 20, 10};
    const StraightLine scaled = FitWeightedLine(x, y, w10, 3);
    EXPECT_NEAR(scaled.Slope, line.Slope, 1e-14);
    EXPECT_NEAR(scaled.SlopeSigma, line.SlopeSigma, 1e-14);
    EXPECT_NEAR(scaled.InterceptSigma, line.InterceptSigma, 1e-14);
}

// The unweighted fits of the curves and probe tables are written to files number for number:
// weights all one must give them to the last bit.
TEST(FitWeightedLine, UnitWeightsGiveTheUnweightedFitToTheBit) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> x(37), y(37), w(37, 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 1234.5 + 17.25 * static_cast<double>(i);
        y[i] = -3e-3 * x[i] + 0.1 * normal(random);
    }
    for (ResidualOrder order : {ResidualOrder::LineFirst, ResidualOrder::InterceptFirst}) {
        const StraightLine a = FitStraightLine(x.data(), y.data(), x.size(), order);
        const StraightLine b = FitWeightedLine(x.data(), y.data(), w.data(), x.size(), order);
        for (auto [u, v] : {std::pair{a.Slope, b.Slope},
                            {a.Intercept, b.Intercept},
                            {a.SlopeSigma, b.SlopeSigma},
                            {a.InterceptSigma, b.InterceptSigma},
                            {a.Covariance, b.Covariance},
                            {a.ResidualSum, b.ResidualSum}}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(u), std::bit_cast<std::uint64_t>(v));
        }
    }
}

// σ_slope, σ_intercept and their covariance against the spread of the estimates over 4000
// noise seeds, unweighted and with noise that grows along the line (weights 1 / σᵢ²).
TEST(FitStraightLine, SigmasMatchTheScatterOverNoiseSeeds) {
    for (bool weighted : {false, true}) {
        constexpr int kSeeds = 4000;
        constexpr std::size_t kPoints = 12;
        std::mt19937 random(weighted ? 11 : 5);
        std::normal_distribution<double> normal(0, 1);
        std::vector<double> x(kPoints), y(kPoints), w(kPoints), noise(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] = 10 + 0.5 * static_cast<double>(i);
            noise[i] = weighted ? 0.02 * (1 + static_cast<double>(i)) : 0.05;
            w[i] = 1 / (noise[i] * noise[i]);
        }
        double sumB = 0, sumBB = 0, sumA = 0, sumAA = 0, sumAB = 0;
        double sigmaB = 0, sigmaA = 0, cov = 0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            for (std::size_t i = 0; i < kPoints; ++i) {
                y[i] = 2 - 0.3 * x[i] + noise[i] * normal(random);
            }
            const StraightLine line = weighted
                                          ? FitWeightedLine(x.data(), y.data(), w.data(), kPoints)
                                          : FitStraightLine(x.data(), y.data(), kPoints);
            sumB += line.Slope;
            sumBB += line.Slope * line.Slope;
            sumA += line.Intercept;
            sumAA += line.Intercept * line.Intercept;
            sumAB += line.Slope * line.Intercept;
            sigmaB += line.SlopeSigma * line.SlopeSigma;
            sigmaA += line.InterceptSigma * line.InterceptSigma;
            cov += line.Covariance;
        }
        const double n = kSeeds;
        const double meanB = sumB / n, meanA = sumA / n;
        EXPECT_NEAR(meanB, -0.3, 4 * std::sqrt(sigmaB / n / n)) << weighted;
        EXPECT_NEAR(meanA, 2, 4 * std::sqrt(sigmaA / n / n)) << weighted;
        // The mean estimated variance against the observed one: 4000 seeds pin a variance to
        // about 2.2 %; 8 % is four of those.
        EXPECT_NEAR((sumBB / n - meanB * meanB) / (sigmaB / n), 1, 0.08) << weighted;
        EXPECT_NEAR((sumAA / n - meanA * meanA) / (sigmaA / n), 1, 0.08) << weighted;
        EXPECT_NEAR((sumAB / n - meanA * meanB) / (cov / n), 1, 0.08) << weighted;
    }
}

TEST(CentredSums, ResidualFromSumsIsTheFittedLinesResidual) {
    const std::vector<double> x = {4000, 4100, 4230, 4420, 4500, 4700};
    const std::vector<double> y = {-1.01, -1.2, -1.55, -1.9, -2.1, -2.6};
    const CentredSums sums = SumsAboutMeans(
        x.size(), [&](std::size_t i) { return x[i]; }, [&](std::size_t i) { return y[i]; });
    const StraightLine line = FitStraightLine(x.data(), y.data(), x.size());
    EXPECT_NEAR(sums.ResidualFromSums(), line.ResidualSum, 1e-12);
    EXPECT_GT(line.ResidualSum, 1e-3);

    // One x: no line, every bit of the spread is residual.
    const std::vector<double> one = {3, 3, 3};
    const CentredSums flat = SumsAboutMeans(
        one.size(), [&](std::size_t i) { return one[i]; }, [&](std::size_t i) { return y[i]; });
    EXPECT_NEAR(flat.ResidualFromSums(), flat.Syy, 0);
}

// The difference of two prefixes of running sums fits the points between them.
TEST(RunningLineSums, PrefixDifferenceFitsTheSubRange) {
    std::mt19937 random(3);
    std::normal_distribution<double> normal(0, 0.01);
    std::vector<double> x(40), y(40);
    std::vector<RunningLineSums> prefix(x.size() + 1);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.25 * static_cast<double>(i);
        y[i] = 1 + 0.7 * x[i] + normal(random);
        prefix[i + 1] = prefix[i];
        prefix[i + 1].Add(x[i] - x[0], y[i] - y[0]);
    }
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 40}, {5, 17}, {30, 36}}) {
        const RunningLineSums sums = prefix[to].Minus(prefix[from]);
        const StraightLine line = FitStraightLine(x.data() + from, y.data() + from, to - from);
        EXPECT_NEAR(sums.Slope(), line.Slope, 1e-10) << from;
        EXPECT_NEAR(sums.SlopeSigma(), line.SlopeSigma, 1e-8) << from;
        EXPECT_NEAR(sums.Residual(), line.ResidualSum, 1e-12) << from;
    }
}

// y = A exp(−x / τ) with noise; parameters q = (ln A, 1/τ).
TEST(FitLevenbergMarquardt, FindsADecayAndItsSigmasMatchTheScatter) {
    const auto model = [](const std::array<double, 2>& q, double x, std::array<double, 2>& g) {
        const double e = std::exp(q[0] - q[1] * x);
        g = {e, -x * e};
        return e;
    };
    std::vector<double> x(60), y(60);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.1 * static_cast<double>(i);
    }
    // Without noise the solver lands on the truth from a poor start.
    for (std::size_t i = 0; i < x.size(); ++i) {
        y[i] = std::exp(std::log(5.0) - 0.8 * x[i]);
    }
    const LevenbergMarquardtFit<2> clean = FitLevenbergMarquardt<2>(
        x, y, {}, {0.0, 0.2}, model, {.MaxIterations = 200, .Settled = 1e-15});
    ASSERT_TRUE(clean.Ok);
    EXPECT_NEAR(clean.Q[0], std::log(5.0), 1e-8);
    EXPECT_NEAR(clean.Q[1], 0.8, 1e-8);

    constexpr int kSeeds = 1500;
    std::mt19937 random(17);
    std::normal_distribution<double> normal(0, 0.05);
    double sum = 0, sumSq = 0, variance = 0;
    for (int seed = 0; seed < kSeeds; ++seed) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] = std::exp(std::log(5.0) - 0.8 * x[i]) + normal(random);
        }
        const LevenbergMarquardtFit<2> f =
            FitLevenbergMarquardt<2>(x, y, {}, {std::log(5.0), 0.8}, model);
        ASSERT_TRUE(f.Ok);
        SmallMatrix<2> cov{};
        ASSERT_TRUE(Covariance(f, f.Ssr / static_cast<double>(x.size() - 2), cov));
        sum += f.Q[1];
        sumSq += f.Q[1] * f.Q[1];
        variance += cov[1][1];
    }
    const double mean = sum / kSeeds;
    EXPECT_NEAR(mean, 0.8, 4 * std::sqrt(variance / kSeeds / kSeeds));
    EXPECT_NEAR((sumSq / kSeeds - mean * mean) / (variance / kSeeds), 1, 0.12);
}

TEST(SolveSmall, SolvesWithPivotingAndRefusesASingularSystem) {
    // The first pivot is zero: only a row exchange solves it.
    SmallMatrix<3> a = {{{0, 2, 1}, {1, 1, 1}, {2, 1, 3}}};
    std::array<double, 3> b = {5, 4, 7};
    ASSERT_TRUE(SolveSmall(a, b));
    EXPECT_NEAR(b[0], 1, 1e-14);
    EXPECT_NEAR(b[1], 2, 1e-14);
    EXPECT_NEAR(b[2], 1, 1e-14);
    SmallMatrix<2> singular = {{{1, 2}, {2, 4}}};
    std::array<double, 2> c = {1, 2};
    EXPECT_FALSE(SolveSmall(singular, c));
}

} // namespace
