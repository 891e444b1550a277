// The physics of the I-V chain on a synthetic Maxwellian probe record: raw file -> sweep ->
// second derivative -> mirror -> comparison. For a Maxwellian the second derivative in the
// retarding region is proportional to exp(-eps / Te), so the logarithm of the mirrored curve
// falls with slope -1/Te, and the mirror point is the plasma potential.
#include "iv/iv_files.h"
#include "iv/iv_processing.h"
#include "iv/probe_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace kestrane::iv;

namespace {

struct PhysicsCase {
    const char* name;
    double noise; // mA
    unsigned seed;
    double teTolerance;  // relative
    int mirrorTolerance; // samples
};

class ProbePhysics : public ::testing::TestWithParam<PhysicsCase> {};

// Least-squares slope of ln Y against X over the points with lo <= X <= hi.
double LogSlope(const IVCurve& curve, double lo, double hi) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& p : curve.Points) {
        if (p.X < lo || p.X > hi) {
            continue;
        }
        EXPECT_GT(p.Y, 0) << "at eps " << p.X;
        const double y = std::log(p.Y);
        n += 1;
        sx += p.X;
        sy += y;
        sxx += p.X * p.X;
        sxy += p.X * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST_P(ProbePhysics, RecoversTemperatureAndPlasmaPotential) {
    const PhysicsCase& c = GetParam();
    ProbeModel model;
    model.NoiseSigma = c.noise;
    model.Seed = c.seed;
    const fs::path file = fs::temp_directory_path() /
                          ("kestrane_probe_" + std::to_string(::getpid()) + c.name + ".csv");
    std::ofstream(file, std::ios::binary) << ProbeRecordCsv(model);

    kestrane::fit::SeriesModel chart;
    ProcessingState state;
    ProcessRawFile(chart, file, '.');
    fs::remove(file);
    fs::remove(FilteredFileName(file));
    ASSERT_EQ(chart.Count(), 1U);
    // The sweep runs from its first sample to two before the maximum.
    ASSERT_EQ(chart.Items[0].Points.size(), static_cast<std::size_t>(model.SweepSamples - 2));
    const double lowX = chart.Items[0].Points.front().X;

    DifferentiateAll(chart, state, 2);
    ASSERT_TRUE(MirrorAll(chart, state));
    const IVCurve& mirrored = chart.Items[0];
    // The last mirrored X is V0 minus the sweep's first voltage.
    const double v0 = mirrored.Points.back().X + lowX;
    const double mirrorError = (v0 - model.PlasmaPotential) / model.VoltageStep;
    EXPECT_LE(std::fabs(mirrorError), c.mirrorTolerance) << "V0 " << v0;

    // Fit beyond the filter's reach of the junction at eps 0 (half a window is 1.25 V) and
    // while the signal stands well above the smoothed noise.
    const double te = model.ElectronTemperature;
    const double slope = LogSlope(mirrored, 2.0, 2.0 + 3 * te);
    const double teFound = -1 / slope;
    EXPECT_NEAR(teFound, te, c.teTolerance * te) << c.name;
    std::printf("[ physics  ] %s: Te %.4f eV (true %.1f), mirror point %.4f V (%+.1f samples)\n",
                c.name, teFound, te, v0, mirrorError);

    double maxY = 0;
    for (const auto& p : mirrored.Points) {
        maxY = std::max(maxY, p.Y);
    }
    const double firstX = mirrored.Points.front().X;
    ASSERT_TRUE(CompareWithTheory(chart, state));
    double scaledMax = 0;
    for (const auto& p : chart.Items[0].Points) {
        scaledMax = std::max(scaledMax, p.Y);
    }
    EXPECT_DOUBLE_EQ(scaledMax, 9.32);
    EXPECT_DOUBLE_EQ(chart.Items[0].Points.front().X, firstX + 9);
    EXPECT_GT(maxY, 0);
    EXPECT_EQ(chart.Items.back().Title, "Theory");
}

// Noise-free the only errors are single precision and the smoothing at the junction. With
// 0.02 % of the saturation current as noise (2 uA on 10 mA) the second derivative's noise
// after the 501-sample window is about 1e-3 mA/V^2, against a signal that falls from 0.9 to
// 0.05 mA/V^2 over the fitted range; the slope over some 1,200 points then moves by a few
// tenths of a percent (seen: 0.1 % at most), so 1 % holds with room. Five times the noise
// moves it five times as far: 3 %. The mirror point is where the smoothed second derivative,
// odd about the plasma potential, changes sign: noise shifts that by a sample or two.
INSTANTIATE_TEST_SUITE_P(Maxwellian, ProbePhysics,
                         ::testing::Values(PhysicsCase{"noise_free", 0.0, 1, 0.001, 1},
                                           PhysicsCase{"mild_noise_1", 0.002, 1, 0.01, 3},
                                           PhysicsCase{"mild_noise_2", 0.002, 2, 0.01, 3},
                                           PhysicsCase{"mild_noise_3", 0.002, 3, 0.01, 3},
                                           PhysicsCase{"noisier_4", 0.01, 4, 0.03, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
