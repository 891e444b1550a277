// The band model and the whole-band fit on N2 C–B spectra simulated line by line with noise:
// the fast model against the line-by-line one, its Jacobian against finite differences, the
// temperatures recovered, σ against the scatter over noise seeds, and σ free of the
// intensity's units.
#include "bands/band_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrane::bands {
namespace {

// t runs from 0 to 1 and n must be at least 2. The bend term vanishes at both ends, so the
// endpoints stay from and to. For example, bend 0.02 over 320–340 moves the midpoint from 330 to
// 330.1.
std::vector<double> Grid(double from, double to, std::size_t n, double bend = 0) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        x[i] = from + (to - from) * (t + bend * t * (1 - t));
    }
    return x;
}

BandParameters Truth(double trot, double tvib) {
    BandParameters p;
    p.Trot = trot;
    p.Tvib = tvib;
    p.GaussFwhm = 0.1;
    p.LorentzFwhm = 0.005;
    p.Shift = 0.012;
    p.Stretch = 2e-5;
    p.Baseline0 = 40;
    p.Baseline1 = 1.5;
    // Intensity 1 is a start only. Clean rescales it.
    p.Intensity = {1};
    return p;
}

// The spectrum line by line, scaled to a peak of 10000 above the baseline.
std::vector<double> Clean(const BandModel& model, BandParameters p) {
    // The peak is measured above the linear baseline, whose slope is taken about model.Centre().
    const std::vector<double> shape = model.Direct(p);
    double peak = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        peak =
            std::max(peak, shape[i] - p.Baseline0 - p.Baseline1 * (model.X()[i] - model.Centre()));
    }
    // p is a copy. The caller's parameters keep their intensity.
    p.Intensity = {10000 / peak};
    return model.Direct(p);
}

// With white noise of `noise` (same units).
std::vector<double> Noisy(std::vector<double> y, double noise, unsigned seed) {
    // A fixed seed makes each noisy spectrum the same on every run.
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, noise);
    for (double& v : y) {
        v += normal(random);
    }
    return y;
}

std::vector<double> Measured(const BandModel& model, const BandParameters& p, double noise,
                             unsigned seed) {
    return Noisy(Clean(model, p), noise, seed);
}

const std::vector<BandChoice>& N2() {
    // Built once, on first use, and shared by every test.
    static const std::vector<BandChoice> choice = {ParseBandChoice("N2CB")};
    return choice;
}

struct ShapeCase {
    double Gauss;
    double Lorentz;
    double Bend; // the samples' departure from uniform
};

class FastModel : public testing::TestWithParam<ShapeCase> {};

TEST_P(FastModel, MatchesTheLineByLineSpectrum) {
    const ShapeCase c = GetParam();
    const BandModel model(N2(), Grid(320, 340, 1024, c.Bend));
    BandParameters p = Truth(1000, 5000);
    p.GaussFwhm = c.Gauss;
    p.LorentzFwhm = c.Lorentz;
    std::vector<double> fast;
    // Evaluate is the fast model, compared against Direct at every sample.
    model.Evaluate(p, fast);
    const std::vector<double> direct = model.Direct(p);
    double peak = 0;
    double worst = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        peak = std::max(peak, direct[i] - p.Baseline0);
        worst = std::max(worst, std::fabs(fast[i] - direct[i]));
    }
    // Lorentzian wings beyond the model's reach are the rest.
    EXPECT_LT(worst, 2e-3 * peak + 0.5 * c.Lorentz / c.Gauss * peak * 0.01);
}

// The last case tests the fast model on a grid that is not uniform.
INSTANTIATE_TEST_SUITE_P(Widths, FastModel,
                         testing::Values(ShapeCase{0.1, 0.0, 0}, ShapeCase{0.1, 0.01, 0},
                                         ShapeCase{0.05, 0.0, 0}, ShapeCase{0.3, 0.05, 0},
                                         ShapeCase{0.02, 0.0, 0}, ShapeCase{0.1, 0.0, 0.02}));

TEST(BandModelJacobian, EveryColumnMatchesFiniteDifferences) {
    const BandModel model(N2(), Grid(320, 340, 1024));
    BandParameters p = Truth(900, 4000);
    p.Intensity = {3000};
    std::vector<double> m;
    std::vector<std::vector<double>> jac;
    // With a Jacobian requested, Evaluate fills jac[k] with column k, in the order of p.Vector().
    model.Evaluate(p, m, &jac);
    const std::vector<double> v = p.Vector();
    for (std::size_t k = 0; k < v.size(); ++k) {
        // The step is relative to the parameter, with a floor for values near zero. For example,
        // Trot 900 gives h = 9e-3. Shift's floor is 0.01, the others 1e-3.
        const double h = 1e-5 * std::max(std::fabs(v[k]), k == kShift ? 0.01 : 1e-3);
        std::vector<double> up = v;
        std::vector<double> down = v;
        up[k] += h;
        down[k] -= h;
        std::vector<double> mu;
        std::vector<double> md;
        model.Evaluate(BandParameters::FromVector(up), mu);
        model.Evaluate(BandParameters::FromVector(down), md);
        double diff = 0;
        double norm = 0;
        for (std::size_t i = 0; i < m.size(); ++i) {
            // Central difference of the model against parameter k.
            const double numeric = (mu[i] - md[i]) / (2 * h);
            diff += (numeric - jac[k][i]) * (numeric - jac[k][i]);
            norm += numeric * numeric;
        }
        // A shift moves lines across the nodes they are put on: the model follows the
        // profile's expansion there, to about 1e-3.
        const double tolerance = k == kShift || k == kStretch ? 3e-3 : 1e-4;
        // Compares the whole column at once: the error's norm against the numeric column's norm.
        EXPECT_LT(std::sqrt(diff), tolerance * std::sqrt(norm)) << "parameter " << k;
    }
}

struct TemperatureCase {
    double Trot;
    double Tvib;
};

class BandFitRecovers : public testing::TestWithParam<TemperatureCase> {};

TEST_P(BandFitRecovers, TrotWithin1PercentAndTvibWithin3Percent) {
    const TemperatureCase c = GetParam();
    const BandModel model(N2(), Grid(320, 340, 1024));
    // Noise of 20 on a 10000 peak, with seed 7.
    const std::vector<double> y = Measured(model, Truth(c.Trot, c.Tvib), 20, 7);
    const BandFitResult r = FitBand(model, y);
    ASSERT_TRUE(r.Valid) << r.Problem;
    EXPECT_NEAR(r.Trot.Value, c.Trot, 0.01 * c.Trot);
    EXPECT_NEAR(r.Tvib.Value, c.Tvib, 0.03 * c.Tvib);
    EXPECT_TRUE(r.Tvib.Fitted);
    EXPECT_NEAR(r.GaussFwhm.Value, 0.1, 0.005);
    EXPECT_NEAR(r.Shift.Value, 0.012, 0.002);
    // The noise's variance is what is left over.
    EXPECT_NEAR(r.ReducedChiSquare, 400, 60);
    EXPECT_GT(r.Trot.Sigma, 0);
    EXPECT_STREQ(r.Trot.Unit, "K");
    EXPECT_EQ(r.Residuals.size(), 1024U);
}

INSTANTIATE_TEST_SUITE_P(Temperatures, BandFitRecovers,
                         testing::Values(TemperatureCase{300, 3000}, TemperatureCase{1000, 3000},
                                         TemperatureCase{3000, 3000}, TemperatureCase{1000, 6000},
                                         TemperatureCase{300, 6000}));

TEST(BandFitSigma, TruthWithinOneSigmaIn68PercentOf200NoiseRealisations) {
    const BandModel model(N2(), Grid(320, 340, 1024));
    const BandParameters truth = Truth(1000, 5000);
    const std::vector<double> clean = Clean(model, truth);
    int within = 0;
    int withinVib = 0;
    constexpr int kRuns = 200;
    for (int seed = 1; seed <= kRuns; ++seed) {
        // The same clean spectrum with a fresh draw of noise, σ = 100, for each seed.
        const BandFitResult r = FitBand(model, Noisy(clean, 100, seed));
        ASSERT_TRUE(r.Valid) << seed;
        within += std::fabs(r.Trot.Value - truth.Trot) <= r.Trot.Sigma ? 1 : 0;
        withinVib += std::fabs(r.Tvib.Value - truth.Tvib) <= r.Tvib.Sigma ? 1 : 0;
    }
    // If σ is right and the errors are Gaussian, about 68 % of the runs lie within one σ of the
    // truth.
    EXPECT_NEAR(within / double(kRuns), 0.68, 0.05);
    EXPECT_NEAR(withinVib / double(kRuns), 0.68, 0.05);
}

TEST(BandFitSigma, UnchangedWhenTheIntensitiesAreMultipliedBy1000) {
    const BandModel model(N2(), Grid(320, 340, 1024));
    std::vector<double> y = Measured(model, Truth(1500, 4000), 50, 3);
    const BandFitResult a = FitBand(model, y);
    for (double& v : y) {
        v *= 1000;
    }
    // The same noise realisation, scaled.
    const BandFitResult b = FitBand(model, y);
    ASSERT_TRUE(a.Valid && b.Valid);
    // The temperature must not depend on the scale at all.
    EXPECT_NEAR(b.Trot.Value, a.Trot.Value, 1e-6 * a.Trot.Value);
    EXPECT_NEAR(b.Trot.Sigma, a.Trot.Sigma, 1e-4 * a.Trot.Sigma);
    EXPECT_NEAR(b.Tvib.Sigma, a.Tvib.Sigma, 1e-4 * a.Tvib.Sigma);
    EXPECT_NEAR(b.GaussFwhm.Sigma, a.GaussFwhm.Sigma, 1e-4 * a.GaussFwhm.Sigma);
    // Only the intensity's σ scales with the data, by the same factor of 1000.
    EXPECT_NEAR(b.Intensity[0].Sigma, 1000 * a.Intensity[0].Sigma, 1e-4 * b.Intensity[0].Sigma);
}

TEST(BandFitSigma, OneVibrationalLevelLeavesTvibUnfitted) {
    // 336–337.3 nm holds only the (0,0) band's R and P heads.
    const BandModel model(N2(), Grid(335.5, 337.3, 300));
    // With one vibrational level the spectrum holds no information on Tvib.
    EXPECT_EQ(model.VibrationalLevels(Truth(600, 5000)), 1);
    const BandFitResult r = FitBand(model, Measured(model, Truth(600, 5000), 20, 5));
    ASSERT_TRUE(r.Valid) << r.Problem;
    EXPECT_FALSE(r.Tvib.Fitted);
    // An unfitted Tvib carries σ = 0 rather than a value.
    EXPECT_EQ(r.Tvib.Sigma, 0);
    // Trot must still come back within 2 % from the two heads alone.
    EXPECT_NEAR(r.Trot.Value, 600, 12);
}

} // namespace
} // namespace kestrane::bands
