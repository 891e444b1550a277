// Free populations per v′: N2 C–B spectra simulated with populations of no temperature, and
// with a Boltzmann Tvib, fitted with an amplitude per upper level; the shares recovered within
// their σ, and σ against the scatter over noise seeds.
#include "bands/band_fit.h"
#include "physics/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrane::bands {
namespace {

std::vector<double> Grid() {
    std::vector<double> x(1024);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 320 + 20.0 * static_cast<double>(i) / 1023;
    }
    return x;
}

const std::vector<BandChoice>& N2() {
    static const std::vector<BandChoice> choice = {ParseBandChoice("N2CB")};
    return choice;
}

BandParameters Shape(std::vector<double> amplitudes) {
    BandParameters p;
    p.Trot = 1000;
    p.GaussFwhm = 0.1;
    p.LorentzFwhm = 0.005;
    p.Shift = 0.01;
    p.Baseline0 = 50;
    p.Intensity = std::move(amplitudes);
    return p;
}

// Scaled to a peak of 10000 above the baseline.
std::vector<double> Clean(const BandModel& model, BandParameters p) {
    const std::vector<double> shape = model.Direct(p);
    const double peak = *std::max_element(shape.begin(), shape.end()) - p.Baseline0;
    for (double& a : p.Intensity) {
        a *= 10000 / peak;
    }
    return model.Direct(p);
}

// With white noise of 100.
std::vector<double> Noisy(std::vector<double> y, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 100);
    for (double& v : y) {
        v += noise(random);
    }
    return y;
}

std::vector<double> Shares(const std::vector<double>& amplitudes) {
    double total = 0;
    for (double a : amplitudes) {
        total += a;
    }
    std::vector<double> out;
    for (double a : amplitudes) {
        out.push_back(a / total);
    }
    return out;
}

TEST(FreePopulationShapes, EachLevelsUnitShapeBuildsTheModel) {
    const BandModel model(N2(), Grid(), true);
    ASSERT_GE(model.AmplitudeCount(), 2U);
    std::vector<double> amplitudes;
    for (std::size_t a = 0; a < model.AmplitudeCount(); ++a) {
        amplitudes.push_back(3.0 + static_cast<double>(a));
    }
    const BandParameters p = Shape(amplitudes);
    std::vector<std::vector<double>> shapes;
    model.UnitShapes(p, shapes);
    ASSERT_EQ(shapes.size(), model.AmplitudeCount());
    std::vector<double> whole;
    model.Evaluate(p, whole);
    for (std::size_t a = 0; a < shapes.size(); ++a) {
        // Each shape is its level's alone: the model with that level's amplitude only.
        BandParameters one = p;
        std::fill(one.Intensity.begin(), one.Intensity.end(), 0.0);
        one.Intensity[a] = 1;
        one.Baseline0 = 0;
        std::vector<double> alone;
        model.Evaluate(one, alone);
        EXPECT_EQ(shapes[a], alone) << "level " << a;
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        double sum = 0;
        for (std::size_t a = 0; a < shapes.size(); ++a) {
            sum += p.Intensity[a] * shapes[a][i];
        }
        ASSERT_EQ(whole[i], sum + p.Baseline0 + p.Baseline1 * (model.X()[i] - model.Centre()));
    }
}

// Trials that share one placing of the lines (same Trot, Tvib, shift, stretch and grid) give
// the very shapes each gives alone; trials that may not share fall back to their own.
TEST(FreePopulationShapes, TrialsSharingOnePlacingMatchEachAlone) {
    const double step = 20.0 / 1023;
    struct Case {
        const char* Name;
        bool Free;
        std::vector<double> Widths; // Gaussian, in steps; the Lorentzian a twentieth
        std::vector<double> Trots;  // one per trial, or empty for 1000 K
    };
    const Case cases[] = {
        {"widths, free populations", true, {2, 8, 16}, {}},
        {"widths, one species", false, {2, 8, 16}, {}},
        {"widths widest first", false, {16, 2, 4}, {}},
        {"oversampled and not", false, {0.5, 8}, {}},
        {"different Trot", false, {4, 4, 4}, {300, 1000, 3000}},
    };
    for (const Case& c : cases) {
        const BandModel model(N2(), Grid(), c.Free);
        std::vector<BandParameters> trials;
        for (std::size_t k = 0; k < c.Widths.size(); ++k) {
            BandParameters p = Shape(std::vector<double>(model.AmplitudeCount(), 2.0));
            p.Shift = 0.37; // lines near the ends reach the wider profiles' padding only
            p.GaussFwhm = c.Widths[k] * step;
            p.LorentzFwhm = 0.05 * p.GaussFwhm;
            if (!c.Trots.empty()) {
                p.Trot = c.Trots[k];
            }
            trials.push_back(p);
        }
        std::vector<std::vector<std::vector<double>>> shared;
        model.UnitShapes(trials, shared);
        ASSERT_EQ(shared.size(), trials.size()) << c.Name;
        for (std::size_t k = 0; k < trials.size(); ++k) {
            std::vector<std::vector<double>> alone;
            model.UnitShapes(trials[k], alone);
            EXPECT_EQ(shared[k], alone) << c.Name << ", trial " << k;
        }
    }
}

TEST(FreePopulations, EveryLevelWithLinesInTheRangeHasItsOwnAmplitude) {
    const BandModel model(N2(), Grid(), true);
    ASSERT_GE(model.AmplitudeCount(), 3U);
    EXPECT_EQ(model.ParameterCount(), kFirstIntensity + model.AmplitudeCount());
    for (std::size_t a = 0; a < model.AmplitudeCount(); ++a) {
        EXPECT_EQ(model.Levels()[static_cast<std::size_t>(model.AmplitudeLevels()[a])].V,
                  static_cast<int>(a));
    }
}

// Populations that no Tvib gives (v′ = 1 above v′ = 0): the shares are recovered without bias,
// and σ is the scatter over 100 seeds.
TEST(FreePopulations, SharesAndTheirSigmaHoldOverNoiseSeeds) {
    const BandModel model(N2(), Grid(), true);
    const std::size_t levels = model.AmplitudeCount();
    std::vector<double> amplitudes = {1.0, 1.3, 0.6, 0.4, 0.3};
    amplitudes.resize(levels, 0.3);
    const std::vector<double> truth = Shares(amplitudes);
    constexpr int kSeeds = 100;
    std::vector<std::vector<double>> values(levels);
    std::vector<std::vector<double>> sigmas(levels);
    const std::vector<double> clean = Clean(model, Shape(amplitudes));
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        const BandFitResult r = FitBand(model, Noisy(clean, seed));
        ASSERT_TRUE(r.Valid) << r.Problem;
        ASSERT_FALSE(r.Tvib.Fitted);
        ASSERT_EQ(r.Populations.size(), levels);
        for (std::size_t k = 0; k < levels; ++k) {
            EXPECT_EQ(r.Populations[k].V, static_cast<int>(k));
            values[k].push_back(r.Populations[k].Share.Value);
            sigmas[k].push_back(r.Populations[k].Share.Sigma);
        }
    }
    for (std::size_t k = 0; k < levels; ++k) {
        double mean = 0;
        double sigma = 0;
        for (int i = 0; i < kSeeds; ++i) {
            mean += values[k][i] / kSeeds;
            sigma += sigmas[k][i] / kSeeds;
        }
        double scatter = 0;
        for (double v : values[k]) {
            scatter += (v - mean) * (v - mean) / (kSeeds - 1);
        }
        scatter = std::sqrt(scatter);
        SCOPED_TRACE("v' = " + std::to_string(k));
        // The mean of 100 fits lies within 3 standard errors of the truth.
        EXPECT_NEAR(mean, truth[k], 3 * scatter / std::sqrt(kSeeds));
        // σ of one fit against the scatter of 100: the ratio's own spread is about 7 %.
        EXPECT_GT(sigma / scatter, 0.8);
        EXPECT_LT(sigma / scatter, 1.25);
    }
}

// A spectrum with Boltzmann populations at Tvib: the free shares are the Boltzmann factors of
// the levels fitted, normalised over them.
TEST(FreePopulations, ABoltzmannSpectrumGivesItsTvibShares) {
    const std::vector<double> x = Grid();
    const BandModel boltzmann(N2(), x);
    const BandModel free(N2(), x, true);
    BandParameters p = Shape({1});
    p.Tvib = 4000;
    const BandFitResult r = FitBand(free, Noisy(Clean(boltzmann, p), 7));
    ASSERT_TRUE(r.Valid) << r.Problem;
    std::vector<double> factors;
    for (int level : free.AmplitudeLevels()) {
        factors.push_back(std::exp(-physics::kSecondRadiationConstant *
                                   free.Levels()[static_cast<std::size_t>(level)].EVib / p.Tvib));
    }
    const std::vector<double> truth = Shares(factors);
    double sum = 0;
    for (std::size_t k = 0; k < truth.size(); ++k) {
        SCOPED_TRACE("v' = " + std::to_string(k));
        EXPECT_NEAR(r.Populations[k].Share.Value, truth[k], 3 * r.Populations[k].Share.Sigma);
        sum += r.Populations[k].Share.Value;
    }
    EXPECT_NEAR(sum, 1, 1e-12);
    // v′ = 0 gives most of the light: its share is well determined.
    EXPECT_LT(r.Populations[0].Share.Sigma, 0.1 * truth[0]);
    EXPECT_NEAR(r.Trot.Value, 1000, 3 * r.Trot.Sigma);
}

} // namespace
} // namespace kestrane::bands
