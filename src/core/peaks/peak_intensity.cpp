// Peak intensity by rule, the local baseline and the sub-sample peak position.
#include "peaks/peak_intensity.h"

#include "peaks/peak_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane {

namespace {

using peak_window::LineWindow;
using peak_window::PointSamples;

// Each wavelength i is searched in its own window. A line without a peak is skipped, so `out` may
// gain fewer points than `lambdas` holds; LineRow firstRow + i keeps each point paired with its
// line.
template <class Samples>
void MeasureLines(const Samples& s, std::span<const double> lambdas, int firstRow, double tolerance,
                  const PeakIntensitySettings& settings, std::vector<PeakPoint>& out) {
    out.reserve(out.size() + lambdas.size());
    for (std::size_t i = 0; i < lambdas.size(); ++i) {
        const LineWindow w = peak_window::LocateWindow(s, lambdas[i], tolerance);
        const auto found = peak_window::PeakInWindow(s, w);
        if (!found) {
            continue;
        }
        // Passing false skips the parabola, since only the intensity and the sample's x are used.
        const PeakMeasure m = peak_window::MeasureIn(s, *found, w, settings, false);
        out.push_back({s.X(*found), m.Intensity, firstRow + static_cast<int>(i)});
    }
}

} // namespace

std::optional<double> WindowBaselineAt(std::span<const SpectrumPoint> points, double lambda,
                                       double tolerance, int edgeSamples, double x) {
    const PointSamples s{points};
    const auto line =
        peak_window::Baseline(s, peak_window::OpenWindow(s, lambda, tolerance), edgeSamples);
    if (!line) {
        return std::nullopt;
    }
    // The line is extrapolated, so x may lie outside the window.
    return line->At(x);
}

double SubSamplePosition(std::span<const SpectrumPoint> points, std::size_t index) {
    // The first and last index return their own x, because one neighbour is missing.
    return peak_window::SubSampleIn(PointSamples{points}, index);
}

PeakMeasure MeasurePeak(std::span<const SpectrumPoint> points, std::size_t index, double lambda,
                        double tolerance, const PeakIntensitySettings& settings) {
    const PointSamples s{points};
    return peak_window::MeasureIn(s, index, peak_window::LocateWindow(s, lambda, tolerance),
                                  settings, true);
}

CurvePeaks MeasuredPeaks(const Spectrum& spectrum, std::span<const double> lambdas, int firstRow,
                         double tolerance, const PeakIntensitySettings& settings) {
    CurvePeaks peaks;
    peaks.Title = spectrum.Title;
    peaks.Color = spectrum.Color;
    // WithSamples picks the sample type, and the same template serves them all, so peaks from file
    // bytes match peaks from decoded points.
    peak_window::WithSamples(spectrum, [&](const auto& s) {
        MeasureLines(s, lambdas, firstRow, tolerance, settings, peaks.Points);
    });
    return peaks;
}

CurvePeaks MeasureMarkedPeaks(const Spectrum& spectrum, const SpectrumMarks& marks,
                              std::span<const double> lambdas, int firstRow, double tolerance,
                              const PeakIntensitySettings& settings) {
    CurvePeaks peaks;
    peaks.Title = spectrum.Title;
    peaks.Color = spectrum.Color;
    peaks.Points.reserve(marks.MarkedPoints.size());
    peak_window::WithSamples(spectrum, [&](const auto& s) {
        for (std::size_t j = 0; j < marks.MarkedPoints.size(); ++j) {
            const std::size_t k = marks.MarkedPoints[j];
            if (k >= s.size()) {
                continue;
            }
            // A mark with no row entry gets row 0.
            const int row = j < marks.MarkedRows.size() ? marks.MarkedRows[j] : 0;
            double intensity = s.Y(k);
            // HighestSample needs no window, so its marks are kept with the raw y whatever their
            // row.
            if (settings.Rule != PeakIntensityRule::HighestSample) {
                // The subtraction is done in long long. For example, with firstRow 3, row 5 uses
                // lambdas[2], while row 0 gives −3 and is skipped.
                const long long line = static_cast<long long>(row) - firstRow;
                if (line < 0 || line >= static_cast<long long>(lambdas.size())) {
                    continue;
                }
                const double lambda = lambdas[static_cast<std::size_t>(line)];
                // The intensity is measured at the mark k itself, even when the mark is not the
                // window's own peak.
                intensity =
                    peak_window::MeasureIn(s, k, peak_window::LocateWindow(s, lambda, tolerance),
                                           settings, true)
                        .Intensity;
            }
            peaks.Points.push_back({s.X(k), intensity, row});
        }
    });
    return peaks;
}

std::string PeakIntensityRuleName(PeakIntensityRule rule) {
    switch (rule) {
    case PeakIntensityRule::AboveBaseline:
        return "baseline";
    case PeakIntensityRule::AreaAboveBaseline:
        return "area";
    case PeakIntensityRule::HighestSample:
        // This case falls through to the shared "highest" return, as does any value outside the
        // three cases.
        break;
    }
    return "highest";
}

std::optional<PeakIntensityRule> ParsePeakIntensityRule(std::string_view name) {
    // Names round-trip through PeakIntensityRuleName. The match is exact, and an unknown name
    // gives nullopt.
    for (const PeakIntensityRule r :
         {PeakIntensityRule::HighestSample, PeakIntensityRule::AboveBaseline,
          PeakIntensityRule::AreaAboveBaseline}) {
        if (name == PeakIntensityRuleName(r)) {
            return r;
        }
    }
    return std::nullopt;
}

} // namespace kestrane
