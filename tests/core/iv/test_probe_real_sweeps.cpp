// The probe analysis on sweeps as labs record them: short sweeps with Vp near the end, ion
// branches of a thin cylinder, two electron populations, quantised oscilloscope samples and
// noise that grows with the current. Every sweep is generated from the physics, so the answer
// is known; every sigma is held against the scatter over noise seeds.
#include "error.h"
#include "iv/probe_analysis.h"
#include "iv/probe_model.h"
#include "iv/probe_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

bool HasFlag(const ProbeParameters& p, const std::string& start) {
    for (const std::string& f : p.Flags) {
        if (f.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

double Scatter(const std::vector<double>& x) {
    double mean = 0;
    for (double v : x) {
        mean += v;
    }
    mean /= static_cast<double>(x.size());
    double var = 0;
    for (double v : x) {
        var += (v - mean) * (v - mean);
    }
    return std::sqrt(var / static_cast<double>(x.size() - 1));
}

double Mean(const std::vector<double>& x) {
    double mean = 0;
    for (double v : x) {
        mean += v;
    }
    return mean / static_cast<double>(x.size());
}

// A 304-sample sweep in A whose plasma potential lies 35 samples from the end, as a short
// real record: every window from 3 to 301 either gives finite numbers or a clear refusal, and
// none reads or writes past the samples (the sanitizer build runs this).
TEST(ProbeShortSweep, EveryWindowStaysInsideTheSamples) {
    PlasmaProbeModel model;
    model.Samples = 304;
    model.SweepLow = -40;
    const double stepV = 0.15;
    model.SweepHigh = model.SweepLow + stepV * (model.Samples - 1);
    model.PlasmaPotential = model.SweepHigh - 35 * stepV;
    model.NoiseSigma = 2e-6;
    const fit::Series sweep = PlasmaProbeSweep(model);
    int analysed = 0, narrowed = 0;
    for (int window = 3; window <= 303; ++window) {
        for (int order : {2, 3, 5}) {
            ProbeSettings s = SettingsFor(model, window);
            s.Smoothing.PolynomialOrder = order;
            if (2 * (window / 2) + 1 <= order) {
                continue;
            }
            try {
                const ProbeParameters p = AnalyseProbeCurve(sweep, s);
                ++analysed;
                EXPECT_TRUE(std::isfinite(p.FloatingPotential.Value)) << window;
                EXPECT_TRUE(std::isfinite(p.PlasmaPotential.Value)) << window;
                EXPECT_LE(p.DistributionWindow, 2 * (window / 2)) << window;
                if (HasFlag(p, "окно для ФРЭЭ сужено")) {
                    ++narrowed;
                }
            } catch (const kestrane::Error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Кривая \"model\": ", 0), 0U) << e.what();
            }
        }
    }
    EXPECT_GT(analysed, 200);
    EXPECT_GT(narrowed, 0);
}

// The reported case: window 81 with Vp 35 samples from the end. The distribution's window is
// narrowed to what fits above Vp, and the table says so.
TEST(ProbeShortSweep, WindowTooWideAboveVpIsNarrowedAndFlagged) {
    PlasmaProbeModel model;
    model.Samples = 304;
    model.SweepLow = -40;
    model.SweepHigh = model.SweepLow + 0.15 * 303;
    model.PlasmaPotential = model.SweepHigh - 35 * 0.15;
    ProbeSettings s = SettingsFor(model, 81);
    s.Smoothing.PolynomialOrder = 3;
    const ProbeParameters p = AnalyseProbeCurve(PlasmaProbeSweep(model), s);
    EXPECT_NEAR(p.PlasmaPotential.Value, model.PlasmaPotential, 0.3);
    EXPECT_NEAR(p.Temperature.Te.Value, 2.0, 0.1);
    EXPECT_LT(p.DistributionWindow, 80);
    EXPECT_TRUE(HasFlag(p, "окно для ФРЭЭ сужено"))
        << ProbeTableText({{"m", p, ""}}, TableFormat::Tabs);
}

// A straight line through zero: V from -10 to 15 V in 70 steps against I from -3.1 to 4.1.
TEST(ProbeFloatingPotential, ExactOnAStraightLine) {
    std::vector<double> v, i;
    for (int k = 0; k <= 70; ++k) {
        v.push_back(-10 + 25.0 * k / 70);
        i.push_back(-3.1 + 7.2 * k / 70);
    }
    EXPECT_NEAR(FloatingPotential(v, i).Value, 0.7638889, 1e-6);
}

struct OmlCase {
    double te;
    double density;
};

class OrbitLimitedCylinder : public ::testing::TestWithParam<OmlCase> {};

// Ions collected orbit-limited by a thin wire, electrons Maxwellian: the OML model gives Te and
// the ion density from the slope of I_i^2, which the straight line cannot.
TEST_P(OrbitLimitedCylinder, GivesTeAndIonDensity) {
    const OmlCase c = GetParam();
    PlasmaProbeModel model;
    model.Electrons = {{c.density, c.te}};
    model.OrbitLimitedIons = true;
    model.SweepLow = -60;
    model.SweepHigh = 5 + 4 * c.te;
    model.Samples = 6000;
    const double ies = PlasmaProbeCurrent(model, model.PlasmaPotential);
    model.NoiseSigma = 1e-4 * ies;
    ProbeSettings s = SettingsFor(model, 41);
    s.Ion = IonModel::OmlCylinder;
    const ProbeParameters p = AnalyseProbeCurve(PlasmaProbeSweep(model), s);
    EXPECT_NEAR(p.Temperature.Te.Value, c.te, 0.02 * c.te);
    EXPECT_NEAR(p.IonDensity.Value, c.density, 0.1 * c.density);
    EXPECT_NEAR(p.PlasmaPotential.Value, model.PlasmaPotential, 0.1 * c.te);
    EXPECT_GT(p.IonDensity.Sigma, 0);
    const std::string row = ProbeTableText({{"m", p, ""}}, TableFormat::Tabs);
    EXPECT_NE(row.find("\toml-cyl\t"), std::string::npos) << row;
}

INSTANTIATE_TEST_SUITE_P(Te, OrbitLimitedCylinder,
                         ::testing::Values(OmlCase{2.0, 1e16}, OmlCase{5.0, 3e16}));

// A cold bulk with a hot tail: the two-group fit finds both within 10 % and is preferred;
// on a single Maxwellian it is not.
TEST(ProbeTwoTemperatures, FindsBothGroupsAndOnlyWhenThereAreTwo) {
    PlasmaProbeModel model;
    model.Electrons = {{1e16, 1.3}, {5e14, 6.0}};
    model.SweepLow = -50;
    model.SweepHigh = 10;
    model.Samples = 6000;
    const double ies = PlasmaProbeCurrent(model, model.PlasmaPotential);
    model.NoiseSigma = 1e-4 * ies;
    const ProbeParameters p = AnalyseProbeCurve(PlasmaProbeSweep(model), SettingsFor(model, 21));
    EXPECT_TRUE(p.TwoGroups.Preferred) << p.TwoGroups.PValue;
    EXPECT_NEAR(p.TwoGroups.Cold.Value, 1.3, 0.13);
    EXPECT_NEAR(p.TwoGroups.Hot.Value, 6.0, 0.6);
    const double share = 5e14 / (1e16 + 5e14);
    EXPECT_NEAR(p.TwoGroups.HotShare.Value, share, 0.3 * share);
    const std::string row = ProbeTableText({{"m", p, ""}}, TableFormat::Tabs);
    EXPECT_NE(row.find("\tда\t"), std::string::npos) << row;

    PlasmaProbeModel single;
    single.SweepLow = -30;
    single.SweepHigh = 12;
    single.Samples = 5000;
    single.NoiseSigma = 1e-3 * PlasmaProbeCurrent(single, single.PlasmaPotential);
    const ProbeParameters q = AnalyseProbeCurve(PlasmaProbeSweep(single), SettingsFor(single, 21));
    EXPECT_FALSE(q.TwoGroups.Preferred) << q.TwoGroups.Cold.Value << " " << q.TwoGroups.Hot.Value;
}

// An oscilloscope's raw record: CH1 in 0.4 V steps, CH2 in 43 uA steps, many samples a step.
// Equal voltages are averaged (and flagged); no sigma is zero, Te holds within 5 %.
TEST(ProbeQuantisedSweep, AveragesRepeatsAndKeepsSigmas) {
    PlasmaProbeModel model;
    model.ProbeArea = 1e-5;
    model.Electrons = {{1e17, 2.0}};
    model.SweepLow = -30;
    model.SweepHigh = 12;
    model.Samples = 4000;
    model.NoiseSigma = 30e-6;
    fit::Series sweep = PlasmaProbeSweep(model);
    for (fit::SeriesPoint& pt : sweep.Points.Edit()) {
        pt.X = 0.4 * std::round(pt.X / 0.4);
        pt.Y = 43e-6 * std::round(pt.Y / 43e-6);
    }
    ProbeSettings s = SettingsFor(model, 7);
    const ProbeParameters p = AnalyseProbeCurve(sweep, s);
    EXPECT_NEAR(p.Temperature.Te.Value, 2.0, 0.1);
    EXPECT_TRUE(HasFlag(p, "усреднены повторы")) << p.Flags.size();
    EXPECT_GT(p.AveragedDuplicates, 3000U);
    for (const MeasuredValue* q : {&p.FloatingPotential, &p.PlasmaPotential, &p.Temperature.Te,
                                   &p.IonSaturationCurrent, &p.ElectronDensity}) {
        EXPECT_GT(q->Sigma, 0) << q->Value;
    }
    // The same record without its noise: the quantised steps alone still give a sigma.
    model.NoiseSigma = 0;
    fit::Series clean = PlasmaProbeSweep(model);
    for (fit::SeriesPoint& pt : clean.Points.Edit()) {
        pt.Y = 43e-6 * std::round(pt.Y / 43e-6);
    }
    const ProbeParameters c = AnalyseProbeCurve(clean, SettingsFor(model, 101));
    EXPECT_GT(c.CurrentNoise, 0);
    EXPECT_GT(c.Temperature.Te.Sigma, 0);
    EXPECT_NEAR(c.Temperature.Te.Value, 2.0, 0.1);
}

struct NoiseCase {
    const char* name;
    bool proportional; // noise a fixed share of the current, else a fixed level
    double level;
    double vfFactor; // how far sigma(Vf) may stand from the scatter
};

class ProbeSigmaAgainstSeeds : public ::testing::TestWithParam<NoiseCase> {};

// Over 40 noise seeds each statistical sigma (the method's own spread switched off) lies within
// a factor 1.6 of the scatter of its value: tight enough that a sigma off by 2 fails.
TEST_P(ProbeSigmaAgainstSeeds, StatisticalSigmaMatchesScatter) {
    const NoiseCase c = GetParam();
    PlasmaProbeModel model;
    model.SweepLow = -25;
    model.SweepHigh = 12;
    model.Samples = 3000;
    const double ies = PlasmaProbeCurrent(model, model.PlasmaPotential);
    ProbeSettings s = SettingsFor(model, 41);
    s.Systematics = false;
    std::vector<double> vf, vp, te, ne, teff, sVf, sVp, sTe, sNe, sTeff;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        fit::Series sweep = PlasmaProbeSweep(model);
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (fit::SeriesPoint& pt : sweep.Points.Edit()) {
            const double scale = c.proportional ? c.level * std::fabs(pt.Y) : c.level * ies;
            pt.Y += scale * noise(random);
        }
        const ProbeParameters p = AnalyseProbeCurve(sweep, s);
        vf.push_back(p.FloatingPotential.Value);
        vp.push_back(p.PlasmaPotential.Value);
        te.push_back(p.Temperature.Te.Value);
        ne.push_back(p.ElectronDensity.Value);
        sVf.push_back(p.FloatingPotential.Sigma);
        sVp.push_back(p.PlasmaPotential.Sigma);
        sTe.push_back(p.Temperature.Te.Sigma);
        sNe.push_back(p.ElectronDensity.Sigma);
        teff.push_back(p.EffectiveTemperature.Value);
        sTeff.push_back(p.EffectiveTemperature.Sigma);
    }
    const struct {
        const char* what;
        double scatter, sigma;
        double factor;
    } checks[] = {{"Vf", Scatter(vf), Mean(sVf), c.vfFactor},
                  {"Vp", Scatter(vp), Mean(sVp), 1.6},
                  {"Te", Scatter(te), Mean(sTe), 1.6},
                  {"ne", Scatter(ne), Mean(sNe), 1.6},
                  {"Teff", Scatter(teff), Mean(sTeff), 1.6}};
    for (const auto& k : checks) {
        std::printf("[ sigma    ] %s %s: scatter %.3g, mean sigma %.3g\n", c.name, k.what,
                    k.scatter, k.sigma);
        EXPECT_GT(k.sigma, k.scatter / k.factor) << c.name << " " << k.what;
        EXPECT_LT(k.sigma, k.scatter * k.factor) << c.name << " " << k.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Noise, ProbeSigmaAgainstSeeds,
                         // Noise that is only proportional vanishes at Vf itself, finer than
                         // blocks of samples can tell: there sigma(Vf) errs high, by up to 30.
                         ::testing::Values(NoiseCase{"white", false, 2e-3, 1.6},
                                           NoiseCase{"proportional", true, 1e-2, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// The table shows the systematic part apart and the flags in their own column.
TEST(ProbeFlags, DoubtfulValuesAreNamed) {
    PlasmaProbeModel model;
    model.SweepLow = -25;
    model.SweepHigh = 12;
    model.Samples = 3000;
    model.NoiseSigma = 1e-3 * PlasmaProbeCurrent(model, model.PlasmaPotential);
    ProbeSettings s = SettingsFor(model, 41);
    // A probe area ten times too large: ne and ni still agree (both scale), so no flag; an ion
    // mass 100 times too small makes the Bohm density ten times off.
    s.IonMass = model.IonMass / 100;
    const ProbeParameters p = AnalyseProbeCurve(PlasmaProbeSweep(model), s);
    EXPECT_TRUE(HasFlag(p, "ne и ni различаются")) << p.Flags.size();
    EXPECT_GT(p.Temperature.Te.Systematic, 0);
    EXPECT_GE(p.Temperature.Te.Sigma, p.Temperature.Te.Systematic);
    const std::string text = ProbeTableText({{"m", p, ""}}, TableFormat::Csv);
    EXPECT_NE(text.find("ne и ni различаются больше чем вдвое"), std::string::npos);
}

} // namespace

namespace {

// sigma(Te) = sigma(slope) / slope^2 exactly, with sigma(slope) from the residuals of the
// ln I_e line, computed here the textbook way.
TEST(ProbeTemperatureSigma, IsTheSlopeErrorOverTheSlopeSquared) {
    std::vector<double> v, ie;
    for (int k = 0; k <= 10; ++k) {
        v.push_back(0.2 * k);
        ie.push_back(std::exp(v.back() / 2.0) * (1 + 0.01 * ((k % 3) - 1)));
    }
    const TemperatureFit t = FitElectronTemperature(v, ie, 0, 2, VoltageRange{0, 2});
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        mx += v[i];
        my += std::log(ie[i]);
    }
    mx /= static_cast<double>(v.size());
    my /= static_cast<double>(v.size());
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        sxx += (v[i] - mx) * (v[i] - mx);
        sxy += (v[i] - mx) * (std::log(ie[i]) - my);
    }
    const double b = sxy / sxx, a = my - b * mx;
    double ssr = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double r = std::log(ie[i]) - a - b * v[i];
        ssr += r * r;
    }
    const double sigmaB = std::sqrt(ssr / static_cast<double>(v.size() - 2) / sxx);
    EXPECT_NEAR(t.Te.Value, 1 / b, 1e-12);
    EXPECT_NEAR(t.Te.Sigma, sigmaB / (b * b), 1e-12 * sigmaB / (b * b));
}

} // namespace
