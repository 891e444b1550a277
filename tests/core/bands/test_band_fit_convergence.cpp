// The whole-band fit's minimum on spectra simulated by the fit's own model with Gaussian noise
// of known σ: over many seeds the reduced χ² averages to σ² (degrees of freedom counted
// right, no mismatch between the simulation and the fit), each fit ends at least as low as
// the truth (a minimum, not a stall), and a Lorentzian width whose best value is its bound 0
// converges in few iterations with Trot and its σ intact.
#include "bands/band_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace kestrane::bands {
namespace {

struct MinimumCase {
    const char* Name;
    double LorentzFwhm; // of the simulated spectrum, nm
    double From;        // the fitted range, nm
    double To;
};

class BandFitMinimum : public testing::TestWithParam<MinimumCase> {};

TEST_P(BandFitMinimum, ReducedChiSquareIsTheNoiseVarianceAndTheFitSettles) {
    const MinimumCase c = GetParam();
    constexpr double kNoise = 100;
    constexpr double kTrot = 800;
    constexpr int kRuns = 100;
    std::vector<double> x(1024);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 320 + 20.0 * static_cast<double>(i) / 1023;
    }
    const std::vector<BandChoice> n2 = {ParseBandChoice("N2CB")};
    const BandModel full(n2, x);
    BandParameters p;
    p.Trot = kTrot;
    p.Tvib = 5000;
    p.GaussFwhm = 0.1;
    p.LorentzFwhm = c.LorentzFwhm;
    p.Intensity = {1};
    std::vector<double> clean;
    full.Evaluate(p, clean);
    p.Intensity = {10000 / *std::max_element(clean.begin(), clean.end())};
    p.Baseline0 = 50;
    full.Evaluate(p, clean);

    double meanChi = 0;
    double meanTrot = 0;
    double meanSquareTrot = 0;
    double meanSigma = 0;
    int dof = 0;
    int slowest = 0;
    for (int seed = 1; seed <= kRuns; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        std::normal_distribution<double> normal(0, kNoise);
        std::vector<double> y = clean;
        double noiseSquares = 0; // Σε² over the fitted range: the sum of squares at the truth
        for (std::size_t i = 0; i < y.size(); ++i) {
            const double e = normal(random);
            y[i] += e;
            noiseSquares += x[i] >= c.From && x[i] <= c.To ? e * e : 0;
        }
        const BandFitResult r = FitBand(n2, x, y, c.From, c.To);
        ASSERT_TRUE(r.Valid) << seed << ": " << r.Problem;
        dof = r.Points - r.FreeParameters;
        const double chi = r.ReducedChiSquare / (kNoise * kNoise);
        EXPECT_LE(chi * dof, noiseSquares / (kNoise * kNoise) + 0.5) << "seed " << seed;
        EXPECT_NEAR(r.Trot.Value, kTrot, 4 * r.Trot.Sigma) << "seed " << seed;
        meanChi += chi / kRuns;
        meanTrot += r.Trot.Value / kRuns;
        meanSquareTrot += r.Trot.Value * r.Trot.Value / kRuns;
        meanSigma += r.Trot.Sigma / kRuns;
        slowest = std::max(slowest, r.Iterations);
    }
    // χ²ᵣ of one fit scatters by √(2/dof) around 1.
    EXPECT_NEAR(meanChi, 1, 3 * std::sqrt(2.0 / dof) / std::sqrt(kRuns));
    EXPECT_LE(slowest, 15);
    const double scatter = std::sqrt(meanSquareTrot - meanTrot * meanTrot);
    // A width held at its bound leans Trot a little: far less than the 1 % asked of it.
    EXPECT_NEAR(meanTrot, kTrot, 0.005 * kTrot);
    // σ of Trot against its scatter over the seeds, which is known to about 7 %.
    EXPECT_NEAR(meanSigma / scatter, 1, 0.2);
    std::printf("[ physics  ] %s: mean χ²ᵣ/σ² %.4f (dof %d), at most %d iterations, Trot %.2f K, "
                "scatter %.2f K, mean σ %.2f K\n",
                c.Name, meanChi, dof, slowest, meanTrot, scatter, meanSigma);
}

INSTANTIATE_TEST_SUITE_P(Ranges, BandFitMinimum,
                         testing::Values(MinimumCase{"LorentzianPart", 0.005, 320, 340},
                                         MinimumCase{"GaussianOnly", 0, 320, 340},
                                         MinimumCase{"GaussianOnlySubRange", 0, 326, 338}),
                         [](const testing::TestParamInfo<MinimumCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
} // namespace kestrane::bands
