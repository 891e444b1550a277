// Synthetic rotational band spectra with a known temperature.
#include "curves/band_model.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kestrane {

namespace {

// Row 1 maps to FirstK and each later row is one higher; with the default 1.5, row 10 gives K =
// 10.5.
double KOfRow(const BandModel& model, int row) {
    return static_cast<double>(model.FirstK) + (row - 1);
}

// With the default B = 1.92 and K = 10.5 this gives 1.92 · 10.5 · 11.5 = 231.84 cm⁻¹.
double TermValue(const BandModel& model, double K) {
    return model.B * K * (K + 1);
}

// For K = 1.5 this is 25566 + 2 · 1.92 · 2.5 = 25575.6 cm⁻¹, about 391.037 nm.
double Wavenumber(const BandModel& model, double K) {
    return model.Origin + 2 * model.B * (K + 1);
}

// The first group whose span holds the row wins, so overlapping groups resolve in list order;
// nullptr makes the line skipped.
const BandGroup* GroupOf(const BandModel& model, int row) {
    for (const BandGroup& g : model.Groups) {
        if (row >= g.FirstRow && row <= g.LastRow) {
            return &g;
        }
    }
    return nullptr;
}

// Uniform in [−1, 1) from the raw engine output, the same on every standard library.
double Uniform(std::mt19937& engine) {
    // The engine yields 0 … 2³² − 1; adding 0.5 and dividing by 2³¹ maps that onto the interval
    // without any library distribution class.
    return (static_cast<double>(engine()) + 0.5) / 2147483648.0 - 1.0;
}

} // namespace

BandModel TwoTemperatureBand(double coldTemperature, double hotTemperature) {
    BandModel model;
    const double Z0 = 1000.0;
    const double F10 = TermValue(model, KOfRow(model, 10));
    // The hot group's Z0 is chosen so both groups give the same Z at row 10: Z0 · e^(−F10·c₂/Tc) =
    // joined · e^(−F10·c₂/Th).
    const double joined = Z0 *
                          std::exp(-F10 * physics::kSecondRadiationConstant / coldTemperature) /
                          std::exp(-F10 * physics::kSecondRadiationConstant / hotTemperature);
    model.Groups = {{1, 9, coldTemperature, Z0}, {10, 24, hotTemperature, joined}};
    return model;
}

std::vector<BandLine> BandLines(const BandModel& model) {
    std::vector<BandLine> lines;
    for (int row = 1; row <= model.LineCount; ++row) {
        const BandGroup* group = GroupOf(model, row);
        // Rows outside every group give no line, so the result can have gaps and LineRow keeps the
        // model row.
        if (group == nullptr) {
            continue;
        }
        BandLine line;
        line.LineRow = row;
        line.K = KOfRow(model, row);
        const double nu = Wavenumber(model, line.K);
        // Snapped to the nearest multiple of Step: 391.0368 / 0.002 = 195518.4 rounds to 195518,
        // giving 391.036 nm.
        line.Wavelength = std::round(1e7 / nu / model.Step) * model.Step;
        line.FK = TermValue(model, line.K);
        line.S = line.K + 1;
        line.k = std::pow(model.Origin / nu, 4);
        line.Temperature = group->Temperature;
        // Each line uses its own group's Z0 and temperature, so each group falls on its own
        // straight line of ln Z against F(K).
        line.Intensity =
            group->Z0 * line.S * 2 * line.K / line.k *
            std::exp(-line.FK * physics::kSecondRadiationConstant / group->Temperature);
        lines.push_back(line);
    }
    return lines;
}

CoefficientTable BandCoefficients(const BandModel& model) {
    CoefficientTable table;
    // Unlike BandLines, every row up to LineCount gets coefficients, whether or not a group covers
    // it.
    table.ResetToZeros(model.LineCount);
    for (int row = 1; row <= model.LineCount; ++row) {
        const double K = KOfRow(model, row);
        const double nu = Wavenumber(model, K);
        table.Rows.Edit(static_cast<std::size_t>(row - 1)) = {std::pow(model.Origin / nu, 4), K + 1,
                                                              TermValue(model, K)};
    }
    return table;
}

Spectrum BandSpectrum(const BandModel& model, const std::string& title) {
    const std::vector<BandLine> lines = BandLines(model);
    Spectrum spectrum;
    spectrum.Title = title;
    // No drawn lines means no wavelength span, so only the title is returned.
    if (lines.empty()) {
        return spectrum;
    }
    const auto [lo, hi] =
        std::minmax_element(lines.begin(), lines.end(), [](const BandLine& a, const BandLine& b) {
            return a.Wavelength < b.Wavelength;
        });
    // Sample indices are whole multiples of the step, so every line centre is a sample.
    const long long first = std::llround((lo->Wavelength - model.Margin) / model.Step);
    // With Margin 0.2 and Step 0.002 the span reaches 100 samples beyond each outermost line.
    const long long last = std::llround((hi->Wavelength + model.Margin) / model.Step);
    // Seeded on each call, so one model always gives the same noise; each sample draws twice,
    // relative first, in ascending index order.
    std::mt19937 engine(model.Seed);
    const double twoSigma2 = 2 * model.LineWidth * model.LineWidth;
    std::vector<SpectrumPoint> points;
    points.reserve(static_cast<std::size_t>(last - first + 1));
    for (long long i = first; i <= last; ++i) {
        const double x = static_cast<double>(i) * model.Step;
        double y = 0;
        for (const BandLine& line : lines) {
            const double d = x - line.Wavelength;
            y += line.Intensity * std::exp(-d * d / twoSigma2);
        }
        y *= 1 + model.NoiseRelative * Uniform(engine);
        y += model.NoiseAbsolute * Uniform(engine);
        points.push_back({x, y});
    }
    spectrum.Points = std::move(points);
    return spectrum;
}

} // namespace kestrane
