// Each step of the probe analysis on small fixtures whose answer is known exactly.
#include "iv/probe_analysis.h"

#include "error.h"
#include "physics/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace kestrane::iv;

namespace {

TEST(WhiteNoiseSigma, IgnoresASmoothCurveAndFindsTheNoise) {
    std::vector<double> line(1000), noisy(200000);
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i] = 3 + 0.5 * static_cast<double>(i);
    }
    EXPECT_NEAR(WhiteNoiseSigma(line), 0, 1e-12);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.01);
    for (std::size_t i = 0; i < noisy.size(); ++i) {
        noisy[i] = std::exp(static_cast<double>(i) * 1e-5) + noise(random);
    }
    EXPECT_NEAR(WhiteNoiseSigma(noisy), 0.01, 0.0002);
}

TEST(FloatingPotential, InterpolatesTheZeroCrossing) {
    EXPECT_DOUBLE_EQ(FloatingPotential({0, 1, 2}, {-3, 1, 4}).Value, 0.75);
    // Noise crossing three times: the mean of the crossings.
    EXPECT_DOUBLE_EQ(FloatingPotential({0, 1, 2, 3}, {-1, 1, -1, 1}).Value, 1.5);
    const MeasuredValue vf = FloatingPotential({0, 1}, {-1, 1}, 0.01, 2.0);
    EXPECT_DOUBLE_EQ(vf.Value, 0.5);
    EXPECT_DOUBLE_EQ(vf.Sigma, 0.005);
    EXPECT_STREQ(vf.Unit, "V");
    EXPECT_THROW(FloatingPotential({0, 1, 2}, {1, 2, 3}), kestrane::Error);
    // Falling through zero is not a probe's floating potential.
    EXPECT_THROW(FloatingPotential({0, 1, 2}, {1, -1, -2}), kestrane::Error);
}

TEST(PlasmaPotential, TakesTheDownwardCrossingNearestTheSlopeMaximum) {
    const std::vector<double> v = {0, 1, 2, 3, 4, 5, 6};
    // Two downward crossings of d2 (1.5 and 4.25); dI/dV peaks at index 4.
    const std::vector<double> d2 = {1, 0.5, -0.5, 1, 1, -3, -1};
    const std::vector<double> d1 = {0, 1, 1.5, 1, 2, 1, 0};
    const MeasuredValue vp = PlasmaPotential(v, d1, d2, 0, 6, 0.4);
    EXPECT_DOUBLE_EQ(vp.Value, 4.25);
    EXPECT_DOUBLE_EQ(vp.Sigma, 0.1); // 0.4 / |d(d2)/dV| = 0.4 / 4
    // Restricted to the first samples only the first crossing is seen.
    EXPECT_DOUBLE_EQ(PlasmaPotential(v, d1, d2, 0, 3).Value, 1.5);
}

std::vector<double> Grid(double from, double to, int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<std::size_t>(i)] = from + (to - from) * i / (n - 1);
    }
    return v;
}

TEST(FitElectronTemperature, ExactExponentialGivesTe) {
    const std::vector<double> v = Grid(-2, 6, 161);
    std::vector<double> ie(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        ie[i] = 1e-3 * std::exp((v[i] - 5) / 2);
    }
    const TemperatureFit fit = FitElectronTemperature(v, ie, -1, 5);
    EXPECT_NEAR(fit.Te.Value, 2, 1e-9);
    EXPECT_NEAR(fit.Te.Sigma, 0, 1e-9);
    EXPECT_STREQ(fit.Te.Unit, "eV");
    EXPECT_TRUE(fit.Automatic);
    // The automatic range is the whole straight span when every part is equally straight.
    EXPECT_NEAR(fit.Range.Low, -1, 0.051);
    EXPECT_NEAR(fit.Range.High, 5, 0.051);
    EXPECT_NEAR(fit.LnIntercept, std::log(1e-3) - 2.5, 1e-9);

    const TemperatureFit given = FitElectronTemperature(v, ie, -1, 5, VoltageRange{3, 1});
    EXPECT_FALSE(given.Automatic);
    EXPECT_DOUBLE_EQ(given.Range.Low, 1);
    EXPECT_DOUBLE_EQ(given.Range.High, 3);
    EXPECT_NEAR(given.Te.Value, 2, 1e-9);
}

TEST(FitElectronTemperature, AutomaticRangeLeavesOutABentPart) {
    // Straight with Te = 2 eV up to 3 V, then bending (a second, hotter group, or a knee).
    const std::vector<double> v = Grid(0, 5, 501);
    std::vector<double> ie(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        ie[i] = v[i] <= 3 ? std::exp(v[i] / 2)
                          : std::exp(1.5 + (v[i] - 3) / 2 - 0.3 * (v[i] - 3) * (v[i] - 3));
    }
    const TemperatureFit fit = FitElectronTemperature(v, ie, 0, 5);
    EXPECT_NEAR(fit.Te.Value, 2, 0.02);
    EXPECT_LE(fit.Range.High, 3.3);
    // Fitted over the whole span the bend shows.
    const TemperatureFit whole = FitElectronTemperature(v, ie, 0, 5, VoltageRange{0, 5});
    EXPECT_GT(std::fabs(whole.Te.Value - 2), 0.1);
    EXPECT_GT(whole.Te.Sigma, fit.Te.Sigma);
}

TEST(FitElectronTemperature, LeavesOutSamplesWithoutElectronCurrent) {
    const std::vector<double> v = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> ie = {-1,          std::exp(0.5), 0,          std::exp(1.5),
                                    std::exp(2), std::exp(2.5), std::exp(3)};
    EXPECT_NEAR(FitElectronTemperature(v, ie, 0, 6, VoltageRange{0, 6}).Te.Value, 2, 1e-12);
}

// d2I/dV2 of a Maxwellian retarding current: I_e / Te^2, with I_e = e n A sqrt(e Te / 2 pi m_e)
// exp(-eps / Te). Druyvesteyn's formula then gives back n and Teff = Te.
TEST(DruyvesteynDistribution, MaxwellianGivesDensityAndTemperature) {
    using namespace kestrane::physics;
    const double n = 3e16, te = 2.5, area = 2e-6, vp = 4;
    const double ies = kElementaryCharge * n * area *
                       std::sqrt(kElementaryCharge * te / (2 * kPi * kElectronMass));
    const std::vector<double> v = Grid(vp - 60, vp + 5, 6501);
    std::vector<double> d2(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        d2[i] = v[i] < vp ? ies / (te * te) * std::exp((v[i] - vp) / te) : -1;
    }
    double density = 0, meanEnergy = 0;
    const EnergyDistribution d =
        DruyvesteynDistribution(v, d2, 0, vp, area, 0, density, meanEnergy);
    EXPECT_NEAR(density / n, 1, 1e-3);
    EXPECT_NEAR(2.0 / 3.0 * meanEnergy / te, 1, 1e-3);
    ASSERT_EQ(d.Energy.size(), 6000U); // samples strictly below Vp
    EXPECT_NEAR(d.Energy.front(), 0.01, 1e-9);
    EXPECT_NEAR(d.Energy.back(), 60, 1e-9);
    // Normalised: the EEDF integrates to 1, and the EEPF falls as exp(-eps / Te).
    double sum = 0;
    for (std::size_t j = 1; j < d.Energy.size(); ++j) {
        sum +=
            0.5 * (d.EedfNormalised[j] + d.EedfNormalised[j - 1]) * (d.Energy[j] - d.Energy[j - 1]);
    }
    EXPECT_NEAR(sum, 1, 1e-3);
    const double slope = std::log(d.EepfNormalised[3000] / d.EepfNormalised[1000]) /
                         (d.Energy[3000] - d.Energy[1000]);
    EXPECT_NEAR(-1 / slope, te, 1e-9);
    // f(eps) at one point by hand: (2 m_e / (e^2 A)) sqrt(2 e eps / m_e) d2.
    const double eps = d.Energy[99];
    EXPECT_NEAR(d.Eedf[99] / (2 * kElectronMass / (kElementaryCharge * kElementaryCharge * area) *
                              std::sqrt(2 * kElementaryCharge * eps / kElectronMass) * ies /
                              (te * te) * std::exp(-eps / te)),
                1, 1e-12);
}

// The moments alone (what the shift of Vp is measured with) are the distribution's own sums,
// to the bit, wherever Vp falls among the samples and from wherever the window starts.
TEST(DruyvesteynMoments, SameSumsAsTheDistribution) {
    const std::vector<double> v = Grid(-20, 8, 2801);
    std::vector<double> d2(v.size());
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.05);
    for (std::size_t i = 0; i < v.size(); ++i) {
        d2[i] = std::exp((v[i] - 5) / 2) * (1 + noise(random));
    }
    const struct {
        std::size_t first;
        double vp;
    } cases[] = {{0, 5}, {250, 5.0031}, {250, -19.995}, {0, 9}, {2800, 5}, {0, -30}};
    for (const auto& c : cases) {
        double n1 = 0, m1 = 0, n2 = 1, m2 = 1;
        DruyvesteynDistribution(v, d2, c.first, c.vp, 1e-6, 0.1, n1, m1);
        DruyvesteynMoments(v, d2, c.first, c.vp, 1e-6, n2, m2);
        EXPECT_EQ(std::memcmp(&n1, &n2, sizeof n1), 0) << c.first << " " << c.vp;
        EXPECT_EQ(std::memcmp(&m1, &m2, sizeof m1), 0) << c.first << " " << c.vp;
    }
}

TEST(BohmIonDensity, AgreesWithTheFormulaByHand) {
    // Argon, Te = 2 eV: Bohm speed 2197.85 m/s; n = 1e16 m^-3 on 1 mm^2 carries 2.14802 uA.
    EXPECT_NEAR(BohmIonDensity(2.1480201651554985e-06, 2, 1e-6, 39.948) / 1e16, 1, 1e-12);
    // Helium, Te = 3 eV, 2 mm^2, 2.5 uA.
    EXPECT_NEAR(BohmIonDensity(2.5e-6, 3, 2e-6, 4.0026) / 1504006122855455.2, 1, 1e-12);
}

TEST(EepfTwoSlopes, FindsBothTemperaturesOfABiMaxwellian) {
    EnergyDistribution d;
    const double tc = 1.3, th = 6.0, hot = 0.1;
    for (int j = 1; j <= 4000; ++j) {
        const double eps = j * 0.01;
        d.Energy.push_back(eps);
        const double g = (1 - hot) * std::pow(tc, -1.5) * std::exp(-eps / tc) +
                         hot * std::pow(th, -1.5) * std::exp(-eps / th);
        d.EepfNormalised.push_back(g);
    }
    const TwoTemperatures t = EepfTwoSlopes(d, 0.5, 40);
    EXPECT_NEAR(t.Cold.Value, tc, 0.05 * tc);
    EXPECT_NEAR(t.Hot.Value, th, 0.05 * th);
    // The two exponentials are equal near 7.45 eV.
    EXPECT_NEAR(t.BreakEnergy, 7.45, 1.5);
    EXPECT_THROW(EepfTwoSlopes(d, 0.5, 0.55), kestrane::Error);
}

} // namespace
