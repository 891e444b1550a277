// A container's peak table measured on its columns in place (decoded, or still in the file's
// bytes) must be the one its spectra give, to the bit, under every intensity rule: on a band with
// noise and a sloping baseline, on windows where only the search's second pass finds a peak, at the
// edges of the axis, and on curves whose wavelengths the spectra must sort first.
#include "peaks/container_peaks.h"

#include "curves/band_model.h"
#include "spectra/spectrs_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kestrane {
namespace {

std::vector<double> Lambdas(const BandModel& model) {
    std::vector<double> lambdas;
    for (const BandLine& line : BandLines(model)) {
        lambdas.push_back(line.Wavelength);
    }
    return lambdas;
}

BandModel Model() {
    BandModel model = TwoTemperatureBand(400, 1200);
    model.Step = 0.0005;
    model.Margin = 0.01; // the outermost windows run past the axis
    return model;
}

// The band as a container curve of three columns: noise and a sloping baseline, a window
// turned into a ramp (no local maximum: the second pass's peak) and one sunk below the
// search's floor, and a plateau of equal tops.
ContainerCurve BandCurve(const BandModel& model, unsigned seed) {
    const Spectrum s = BandSpectrum(model, "band");
    ContainerCurve curve;
    for (const SpectrumPoint& p : s.Points) {
        curve.X.push_back(static_cast<float>(p.X));
    }
    const auto lines = BandLines(model);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    const std::size_t n = s.Points.size();
    for (int c = 0; c < 3; ++c) {
        std::vector<float> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double base = 0.05 + 0.05 * static_cast<double>(i) / static_cast<double>(n);
            y[i] = static_cast<float>((s.Points[i].Y + base) * (1 + noise(random)));
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double x = curve.X[i];
            if (std::abs(x - lines[4].Wavelength) < 0.03) {
                y[i] = static_cast<float>(c + x); // rising through the whole window
            }
            if (std::abs(x - lines[7].Wavelength) < 0.03) {
                y[i] = -50; // below the floor: nothing to find
            }
            if (c == 2 && std::abs(x - lines[12].Wavelength) < 0.002) {
                y[i] = 3; // a flat top
            }
        }
        curve.Columns.push_back(std::move(y));
    }
    return curve;
}

// The same curve with its samples in falling wavelength.
ContainerCurve Reversed(ContainerCurve curve) {
    std::reverse(curve.X.begin(), curve.X.end());
    for (std::vector<float>& y : curve.Columns) {
        std::reverse(y.begin(), y.end());
    }
    return curve;
}

// Samples without a wavelength, which the spectra put last.
ContainerCurve WithoutWavelengths(ContainerCurve curve) {
    curve.X[3] = std::numeric_limits<float>::quiet_NaN();
    curve.X[curve.X.size() - 2] = std::numeric_limits<float>::quiet_NaN();
    return curve;
}

class ContainerPeaksRules
    : public ::testing::TestWithParam<std::tuple<PeakIntensityRule, ContainerSamples>> {};

TEST_P(ContainerPeaksRules, EqualTheSpectrasOwnPeaks) {
    const auto [rule, samples] = GetParam();
    const BandModel model = Model();
    const ContainerCurve band = BandCurve(model, 7);
    std::vector<ContainerCurve> curves = {band, Reversed(BandCurve(model, 8)),
                                          WithoutWavelengths(BandCurve(model, 9))};
    for (ContainerCurve& c : curves) {
        c.Attributes.push_back(TextAttribute("Имя", "N2+"));
    }
    ASSERT_TRUE(ColumnsInReadingOrder(curves[0].X));
    ASSERT_FALSE(ColumnsInReadingOrder(curves[1].X));
    ASSERT_FALSE(ColumnsInReadingOrder(curves[2].X));
    const std::string bytes = WriteSpectrsContainer(curves);
    TSpectrsReader reader({}, samples);
    reader.LoadFromBytes(bytes, "run.spectrs");
    // The spectra the curves window makes of the file, always from decoded columns.
    TSpectrsReader decoded;
    decoded.LoadFromBytes(bytes, "run.spectrs");

    std::vector<double> lambdas = Lambdas(model);
    lambdas.push_back(*std::max_element(lambdas.begin(), lambdas.end()) + 1); // off the axis
    const PeakIntensitySettings settings{rule, kDefaultEdgeSamples};
    const std::vector<CurvePeaks> ours = ContainerPeaks(reader, lambdas, 3, 0.02, settings);

    std::vector<CurvePeaks> expected;
    for (int c = 0; c < decoded.CurveCount(); ++c) {
        for (const Spectrum& s : CurveSpectra(decoded, c)) {
            expected.push_back(MeasuredPeaks(s, lambdas, 3, 0.02, settings));
        }
    }
    ASSERT_EQ(ours.size(), 9U);
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t k = 0; k < ours.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ours[k].Title, expected[k].Title);
        EXPECT_EQ(ours[k].Color, expected[k].Color);
        ASSERT_EQ(ours[k].Points.size(), expected[k].Points.size());
        for (std::size_t j = 0; j < ours[k].Points.size(); ++j) {
            EXPECT_EQ(ours[k].Points[j].X, expected[k].Points[j].X) << j;
            EXPECT_EQ(ours[k].Points[j].Y, expected[k].Points[j].Y) << j;
            EXPECT_EQ(ours[k].Points[j].LineRow, expected[k].Points[j].LineRow) << j;
        }
    }
    // The fixture reaches what it is meant to: the sunk line and the off-axis one are
    // missing, every other line is found.
    EXPECT_EQ(ours[0].Points.size(), lambdas.size() - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ContainerPeaksRules,
    ::testing::Combine(::testing::Values(PeakIntensityRule::HighestSample,
                                         PeakIntensityRule::AboveBaseline,
                                         PeakIntensityRule::AreaAboveBaseline),
                       ::testing::Values(ContainerSamples::Decoded, ContainerSamples::KeptInFile)),
    [](const auto& info) {
        return PeakIntensityRuleName(std::get<0>(info.param)) +
               (std::get<1>(info.param) == ContainerSamples::Decoded ? "_decoded" : "_in_file");
    });

TEST(ContainerPeaks, ReadingOrder) {
    EXPECT_TRUE(ColumnsInReadingOrder(std::vector<float>{}));
    EXPECT_TRUE(ColumnsInReadingOrder(std::vector<float>{1, 2, 2, 3}));
    EXPECT_FALSE(ColumnsInReadingOrder(std::vector<float>{1, 3, 2}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ColumnsInReadingOrder(std::vector<float>{nan}));
    EXPECT_FALSE(ColumnsInReadingOrder(std::vector<float>{nan, 1}));
    EXPECT_FALSE(ColumnsInReadingOrder(std::vector<float>{1, nan}));
}

} // namespace
} // namespace kestrane
