// Plasma parameters on generated probe sweeps with a known answer: a Maxwellian plasma of known
// density on a known area, a bi-Maxwellian, a short sweep, and the noisy records the examples
// are made of, read back from their raw file.
#include "error.h"
#include "iv/energy_zero.h"
#include "iv/probe_analysis.h"
#include "iv/probe_model.h"
#include "iv/probe_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using namespace kestrane::iv;
namespace fit = kestrane::fit;

namespace {

ProbeSettings SettingsFor(const PlasmaProbeModel& model, int window) {
    ProbeSettings s;
    s.Smoothing.Window = window;
    s.ProbeArea = model.ProbeArea;
    s.IonMass = model.IonMass;
    s.CurrentPerUnit = 1; // the model's current is in A
    return s;
}

struct MaxwellCase {
    const char* name;
    double noise; // of the electron saturation current
    unsigned seed;
    double ionSlope;
};

class MaxwellianPlasma : public ::testing::TestWithParam<MaxwellCase> {};

// Te = 2 eV, Vp = 5 V, ne = 1e16 m^-3 on 1 mm^2 of argon plasma: 379 uA electron and 2.15 uA
// ion saturation current, 5,000 samples from -25 to 12 V (7.4 mV apart). A 21-sample window
// (0.15 V) keeps the part of the distribution the knee's smoothing spoils small against Te.
TEST_P(MaxwellianPlasma, GivesTeVpAndDensity) {
    const MaxwellCase& c = GetParam();
    PlasmaProbeModel model;
    model.SweepLow = -25;
    model.SweepHigh = 12;
    model.Samples = 5000;
    model.IonSlope = c.ionSlope;
    const double ies =
        PlasmaProbeCurrent(model, model.PlasmaPotential) + PlasmaIonSaturation(model);
    model.NoiseSigma = c.noise * ies;
    model.Seed = c.seed;
    const ProbeParameters p = AnalyseProbeCurve(PlasmaProbeSweep(model), SettingsFor(model, 21));
    const double te = 2.0, ne = 1e16;
    EXPECT_NEAR(p.Temperature.Te.Value, te, 0.02 * te);
    EXPECT_NEAR(p.PlasmaPotential.Value, 5.0, 0.05);
    EXPECT_NEAR(p.ElectronDensity.Value, ne, 0.05 * ne);
    EXPECT_NEAR(p.EffectiveTemperature.Value, te, 0.05 * te);
    EXPECT_NEAR(p.IonDensity.Value, ne, 0.05 * ne);
    // The ion line at Vp, where the sheath expansion vanishes.
    EXPECT_NEAR(p.IonSaturationCurrent.Value, PlasmaIonSaturation(model),
                0.03 * PlasmaIonSaturation(model));
    // Vf where the model's current vanishes.
    EXPECT_NEAR(PlasmaProbeCurrent(model, p.FloatingPotential.Value), 0, 0.002 * ies);
    // The uncertainties say how far off the values are, within reason.
    EXPECT_LT(std::fabs(p.Temperature.Te.Value - te), 5 * p.Temperature.Te.Sigma + 0.002 * te);
    if (c.noise > 0) {
        EXPECT_GT(p.ElectronDensity.Sigma, 0);
        EXPECT_LT(p.ElectronDensity.Sigma, 0.05 * ne);
        EXPECT_NEAR(p.CurrentNoise / model.NoiseSigma, 1, 0.1);
    }
    std::printf("[ physics  ] %s: Te %.4f ± %.4f eV, Vp %.4f ± %.4f V, ne %.4g ± %.2g, "
                "Teff %.4f, ni %.4g, fit %.2f..%.2f V\n",
                c.name, p.Temperature.Te.Value, p.Temperature.Te.Sigma, p.PlasmaPotential.Value,
                p.PlasmaPotential.Sigma, p.ElectronDensity.Value, p.ElectronDensity.Sigma,
                p.EffectiveTemperature.Value, p.IonDensity.Value, p.Temperature.Range.Low,
                p.Temperature.Range.High);
}

INSTANTIATE_TEST_SUITE_P(Probe, MaxwellianPlasma,
                         ::testing::Values(MaxwellCase{"noise_free", 0, 1, 0},
                                           MaxwellCase{"noise_seed_1", 3e-5, 1, 0},
                                           MaxwellCase{"noise_seed_2", 3e-5, 2, 0},
                                           MaxwellCase{"noise_seed_3", 3e-5, 3, 0},
                                           MaxwellCase{"sheath_expansion", 3e-5, 4, 0.01}),
                         [](const auto& info) { return std::string(info.param.name); });

// 1.3 eV and 6 eV electrons, the hot ones 10 % of the density. ln EEPF bends from one slope to
// the other near 7.5 eV; the sweep reaches 60 V below Vp so the hot tail is long enough.
TEST(BiMaxwellianPlasma, BothTemperaturesFromTheEepf) {
    for (unsigned seed : {1U, 2U}) {
        PlasmaProbeModel model;
        model.Electrons = {{0.9e16, 1.3}, {0.1e16, 6.0}};
        model.SweepLow = -55;
        model.SweepHigh = 15;
        model.Samples = 7000;
        model.NoiseSigma = 1e-6 * PlasmaProbeCurrent(model, model.PlasmaPotential);
        model.Seed = seed;
        const ProbeParameters p =
            AnalyseProbeCurve(PlasmaProbeSweep(model), SettingsFor(model, 61));
        const TwoTemperatures t = EepfTwoSlopes(p);
        EXPECT_NEAR(t.Cold.Value, 1.3, 0.13) << "seed " << seed;
        EXPECT_NEAR(t.Hot.Value, 6.0, 0.6) << "seed " << seed;
        std::printf("[ physics  ] bi-Maxwellian seed %u: cold %.3f ± %.3f eV, hot %.3f ± %.3f eV, "
                    "break %.2f eV, ne %.4g\n",
                    seed, t.Cold.Value, t.Cold.Sigma, t.Hot.Value, t.Hot.Sigma, t.BreakEnergy,
                    p.ElectronDensity.Value);
    }
}

// A 300-point sweep: the 500-sample default is refused naming the largest window that fits,
// and a window that fits gives the parameters.
TEST(ShortSweep, WorksWithAWindowThatFits) {
    PlasmaProbeModel model;
    model.SweepLow = -20;
    model.SweepHigh = 10;
    model.Samples = 300;
    fit::Series sweep = PlasmaProbeSweep(model);
    sweep.Title = "short";
    try {
        AnalyseProbeCurve(sweep, SettingsFor(model, 500));
        FAIL() << "a 501-sample window on 300 points";
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(), "Кривая \"short\" короче окна фильтра (точек: 300, окно: 501). "
                               "Наибольшее окно, которое помещается: 299.");
    }
    const ProbeParameters p = AnalyseProbeCurve(sweep, SettingsFor(model, 9));
    EXPECT_NEAR(p.Temperature.Te.Value, 2.0, 0.04);
    // Samples 0.1 V apart: the knee is found within two of them.
    EXPECT_NEAR(p.PlasmaPotential.Value, 5.0, 0.2);
    EXPECT_NEAR(p.ElectronDensity.Value, 1e16, 0.1e16);
}

// The noisy copies behind the sigmas of Vf and Vp come from one fixed stream: a sweep's sigmas
// do not depend on what was analysed before it, nor on the thread, nor on the sweep's length
// (a long sweep draws its own copy of the stream).
TEST(ProbeCopies, SameSigmasWhateverRanBefore) {
    const auto sweep = [](int samples) {
        PlasmaProbeModel model;
        model.SweepLow = -25;
        model.SweepHigh = 12;
        model.Samples = samples;
        model.NoiseSigma = 1e-5 * PlasmaProbeCurrent(model, model.PlasmaPotential);
        return std::pair{PlasmaProbeSweep(model), SettingsFor(model, 41)};
    };
    const auto [shortSweep, shortSettings] = sweep(3000);
    const auto [longSweep, longSettings] = sweep(40000);
    const auto sigmas = [](const ProbeParameters& p) {
        return std::pair{p.FloatingPotential.Sigma, p.PlasmaPotential.Sigma};
    };
    const auto first = sigmas(AnalyseProbeCurve(shortSweep, shortSettings));
    const auto longFirst = sigmas(AnalyseProbeCurve(longSweep, longSettings));
    const auto again = sigmas(AnalyseProbeCurve(shortSweep, shortSettings));
    std::pair<double, double> elsewhere, longElsewhere;
    // Named in the captures: not every compiler lets a lambda capture a structured binding.
    std::thread([&, &ls = longSweep, &lt = longSettings, &ss = shortSweep, &st = shortSettings] {
        longElsewhere = sigmas(AnalyseProbeCurve(ls, lt));
        elsewhere = sigmas(AnalyseProbeCurve(ss, st));
    }).join();
    EXPECT_GT(first.first, 0);
    EXPECT_GT(first.second, 0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, elsewhere);
    EXPECT_EQ(longFirst, longElsewhere);
}

// The example records (examples/README.md): Te 2 eV, Vp 5 V, 10 mA electron and 0.5 mA ion
// saturation, 2 uA noise, CH1 from -4 to 11 V in 5 mV steps, CH2 in mA; read from the raw file
// with the default smoothing, as the guide does. More noise moves Te further: 5x still within 3%.
struct ExampleCase {
    unsigned seed;
    double noise; // mA
};

class ExampleLevelNoise : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleLevelNoise, KeepsTeWithinThreePercent) {
    ProbeModel model;
    model.SweepLow = -4.0;
    model.SweepSamples = 3001;
    model.LeadSamples = 100;
    model.TailSamples = 100;
    model.NoiseSigma = GetParam().noise;
    model.Seed = GetParam().seed;
    const fs::path file =
        fs::temp_directory_path() / ("kestrane_probe_params_" + std::to_string(::getpid()) + "_" +
                                     std::to_string(GetParam().seed) + ".csv");
    std::ofstream(file, std::ios::binary) << ProbeRecordCsv(model);
    const ProbeRow row = AnalyseSweepFile(file, ProbeSettings{}, '.');
    fs::remove(file);
    ASSERT_TRUE(row.Parameters) << row.Error;
    const ProbeParameters& p = *row.Parameters;
    EXPECT_NEAR(p.Temperature.Te.Value, 2.0, 0.03 * 2.0);
    EXPECT_NEAR(p.PlasmaPotential.Value, 5.0, 0.05);
    // Extrapolated to Vp from the lower half of the short ion branch the records hold.
    EXPECT_NEAR(p.IonSaturationCurrent.Value, 0.5e-3, 0.05e-3);
    std::printf(
        "[ physics  ] example seed %u noise %g mA: Te %.4f ± %.4f eV, Vf %.4f V, Vp %.4f V\n",
        GetParam().seed, GetParam().noise, p.Temperature.Te.Value, p.Temperature.Te.Sigma,
        p.FloatingPotential.Value, p.PlasmaPotential.Value);
}

INSTANTIATE_TEST_SUITE_P(Probe, ExampleLevelNoise,
                         ::testing::Values(ExampleCase{1, 0.002}, ExampleCase{2, 0.002},
                                           ExampleCase{3, 0.002}, ExampleCase{4, 0.01}));

// "Развернуть" with the energy zero at Vp: on the example sweep the zero lands on the plasma
// potential, where the menu's own rule lands near the end of the sweep.
TEST(EnergyZero, MirrorsAtThePlasmaPotential) {
    ProbeModel model;
    model.SweepLow = -4.0;
    model.SweepSamples = 3001;
    model.NoiseSigma = 0.002;
    fit::SeriesModel chart;
    fit::Series sweep;
    for (int i = 0; i < model.SweepSamples; ++i) {
        const double v = SweepVoltage(model, i);
        sweep.Points.push_back({v, ProbeCurrent(model, v)});
    }
    chart.Append(sweep);
    ProcessingState state;
    DifferentiateAll(chart, state, 2);
    fit::SeriesModel menuRule = chart;
    ProcessingState menuState = state;
    const std::optional<double> vp = PlasmaPotentialOfSecondDerivative(chart.Items[0]);
    ASSERT_TRUE(vp);
    EXPECT_NEAR(*vp, 5.0, 0.01);
    ASSERT_TRUE(MirrorAll(chart, state, EnergyZero::PlasmaPotential));
    EXPECT_EQ(state.ProcessingStage, kStageMirrored);
    const auto& mirrored = chart.Items[0].Points;
    EXPECT_NEAR(mirrored.back().X, *vp - model.SweepLow, 1e-9);
    EXPECT_GE(mirrored.front().X, 0);
    EXPECT_LT(mirrored.front().X, model.VoltageStep);
    // Second time: the stage refuses, as the menu command does.
    EXPECT_FALSE(MirrorAll(chart, state, EnergyZero::PlasmaPotential));
    // The default choice is the menu command itself.
    fit::SeriesModel direct = menuRule;
    ProcessingState directState = menuState;
    ASSERT_TRUE(MirrorAll(menuRule, menuState, EnergyZero::LastNonNegative));
    ASSERT_TRUE(MirrorAll(direct, directState));
    ASSERT_EQ(menuRule.Items[0].Points.size(), direct.Items[0].Points.size());
    EXPECT_EQ(menuRule.Items[0].Points.back().X, direct.Items[0].Points.back().X);
}

TEST(EnergyZero, MirrorAtAGivenZero) {
    fit::Series d2;
    d2.Title = "c";
    d2.Points = {{1, 0.5}, {2, 1}, {3, -1}, {4, -2}};
    const fit::Series m = MirrorAtEnergyZero(d2, 2.5);
    ASSERT_EQ(m.Points.size(), 2U);
    EXPECT_DOUBLE_EQ(m.Points[0].X, 0.5);
    EXPECT_DOUBLE_EQ(m.Points[0].Y, 1);
    EXPECT_DOUBLE_EQ(m.Points[1].X, 1.5);
    EXPECT_EQ(m.Title, "c");
    // The downward crossing of this d2 lies at 2.5.
    EXPECT_DOUBLE_EQ(*PlasmaPotentialOfSecondDerivative(d2), 2.5);
    fit::Series rising;
    rising.Points = {{1, -1}, {2, 1}};
    EXPECT_FALSE(PlasmaPotentialOfSecondDerivative(rising));
}

} // namespace
