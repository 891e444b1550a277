// The whole chain against physics: band spectra with known rotational temperatures go
// through the peak search, the curves and the standard processing, and the temperatures come
// back from the fitted slopes.
#include "curves/band_model.h"
#include "curves/curves_chart_operations.h"
#include "curves/temperature_curves.h"
#include "text/number_format.h"
#include "workspace/peak_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// T = (1/A) · hc/k from the two ends of a fit line.
double TemperatureOfFitLine(const fit::Series& line) {
    const fit::SeriesPoint& a = line.Points.front();
    const fit::SeriesPoint& b = line.Points.back();
    const double slope = (b.Y - a.Y) / (b.X - a.X);
    return -1 / slope * physics::kSecondRadiationConstant;
}

// Loads the band as a spectrum with a line table of its lines and searches the peaks.
Workspace SearchedWorkspace(const BandModel& model) {
    Workspace ws;
    ws.SeedRandom(7);
    ws.AttachSpectrum(BandSpectrum(model, "band"), kColorRed);
    std::vector<LineTableRow> rows;
    for (const BandLine& line : BandLines(model)) {
        rows.push_back({std::to_string(line.LineRow), text::FormatShortest(line.Wavelength, '.')});
    }
    ws.Lines.Assign(rows);
    ws.LineRange = {1, static_cast<int>(rows.size())};
    ws.PeakTolerance = 0.02; // the R-branch lines stand 0.059 nm apart here
    SearchPeaks(ws);
    return ws;
}

struct BandCase {
    const char* name;
    double cold;
    double hot;
    double noiseRelative;
    double noiseAbsolute;
    double tolerance; // relative
};

class BandTemperatureTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandTemperatureTest, StandardProcessingRecoversBothTemperatures) {
    const BandCase& c = GetParam();
    BandModel model = TwoTemperatureBand(c.cold, c.hot);
    model.NoiseRelative = c.noiseRelative;
    model.NoiseAbsolute = c.noiseAbsolute;
    model.Seed = 12345;
    const Workspace ws = SearchedWorkspace(model);
    ASSERT_EQ(ws.PeakTable.size(), 1U);
    ASSERT_EQ(ws.PeakTable[0].Points.size(), 24U);
    // The search finds every line at its centre.
    const std::vector<BandLine> lines = BandLines(model);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(ws.PeakTable[0].Points[i].X, lines[i].Wavelength) << i;
        EXPECT_EQ(ws.PeakTable[0].Points[i].LineRow, lines[i].LineRow) << i;
    }

    fit::SeriesModel chart;
    ASSERT_TRUE(BuildCurves(chart, ws.PeakTable, BandCoefficients(model), ws.FirstK));
    ASSERT_EQ(chart.Items[0].Points.size(), 24U);
    const FitCommandResult result = StandardProcessing(chart, CurvesWindowState{}, '.');
    ASSERT_TRUE(result.Problem.empty());
    ASSERT_EQ(chart.Count(), 3U);

    const double cold = TemperatureOfFitLine(chart.Items[1]);
    const double hot = TemperatureOfFitLine(chart.Items[2]);
    std::cout << std::setprecision(6) << c.name << ": cold " << cold << " K (" << c.cold
              << "), hot " << hot << " K (" << c.hot << ")\n";
    EXPECT_NEAR(cold / c.cold, 1, c.tolerance);
    EXPECT_NEAR(hot / c.hot, 1, c.tolerance);
    // The legend shows the same 1/A to its four digits.
    const std::string expected =
        "I : y=-Ax+B; 1/A= " +
        text::FormatGeneral(cold / physics::kSecondRadiationConstant, 4, '.');
    EXPECT_EQ(chart.Items[1].Title.substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Bands, BandTemperatureTest,
                         ::testing::Values(BandCase{"NoiseFree", 300, 2000, 0, 0, 0.005},
                                           BandCase{"NoiseFreeWarm", 800, 5000, 0, 0, 0.005},
                                           BandCase{"MildNoise", 300, 2000, 0.01, 20, 0.03},
                                           BandCase{"MildNoiseWarm", 800, 5000, 0.005, 20, 0.03}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BandTemperature, WholeCurveOfOneTemperature) {
    BandModel model;
    model.Groups = {{1, 24, 1200, 1000}};
    const Workspace ws = SearchedWorkspace(model);
    fit::SeriesModel chart;
    ASSERT_TRUE(BuildCurves(chart, ws.PeakTable, BandCoefficients(model), ws.FirstK));
    ProcessWholeCurves(chart, '.');
    ASSERT_EQ(chart.Count(), 2U);
    EXPECT_NEAR(TemperatureOfFitLine(chart.Items[1]) / 1200, 1, 0.005);
}

TEST(BandModel, LinesFollowTheirTemperature) {
    const BandModel model = TwoTemperatureBand(300, 2000);
    const std::vector<BandLine> lines = BandLines(model);
    ASSERT_EQ(lines.size(), 24U);
    const CoefficientTable table = BandCoefficients(model);
    for (const BandLine& line : lines) {
        const CoefficientRow& row = table.Rows[static_cast<std::size_t>(line.LineRow - 1)];
        EXPECT_EQ(line.FK, row.FK);
        EXPECT_EQ(line.K, 1.5 + line.LineRow - 1);
        EXPECT_DOUBLE_EQ(line.FK, 1.92 * line.K * (line.K + 1));
        // k · I / (S · 2K) is Boltzmann in F(K) at the line's own temperature.
        const double Z = row.k * line.Intensity / row.S / (2 * line.K);
        const BandGroup& g = model.Groups[line.LineRow <= 9 ? 0 : 1];
        EXPECT_NEAR(std::log(Z),
                    std::log(g.Z0) - line.FK * physics::kSecondRadiationConstant / g.Temperature,
                    1e-12);
    }
    // The hot group joins the cold one at row 10.
    const double F10 = lines[9].FK;
    EXPECT_NEAR(model.Groups[1].Z0 * std::exp(-F10 * physics::kSecondRadiationConstant / 2000),
                model.Groups[0].Z0 * std::exp(-F10 * physics::kSecondRadiationConstant / 300),
                1e-9);
    // Every line centre is a sample of the spectrum, and the spectrum ascends.
    const Spectrum s = BandSpectrum(model, "band");
    for (std::size_t i = 1; i < s.Points.size(); ++i) {
        ASSERT_LT(s.Points[i - 1].X, s.Points[i].X);
    }
    for (const BandLine& line : lines) {
        const auto at = std::find_if(s.Points.begin(), s.Points.end(), [&](const SpectrumPoint& p) {
            return p.X == line.Wavelength;
        });
        ASSERT_NE(at, s.Points.end()) << line.LineRow;
        EXPECT_NEAR(at->Y / line.Intensity, 1, 1e-9);
    }
}

} // namespace
} // namespace kestrane
