// Peak intensity by rule, the local baseline and the sub-sample peak position.
#include "peaks/peak_intensity.h"

#include "peaks/peak_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane {

namespace {

// The samples of the open window lo < x < hi, as the search's second pass takes them.
std::span<const SpectrumPoint> WindowSamples(std::span<const SpectrumPoint> points, double lambda,
                                             double tolerance) {
    const long double lo = static_cast<long double>(lambda) - static_cast<long double>(tolerance);
    const long double hi = static_cast<long double>(lambda) + static_cast<long double>(tolerance);
    if (!(lo < hi)) {
        return {};
    }
    const std::size_t start = FirstPointAbove(points, lo);
    std::size_t end = start;
    while (end < points.size() && static_cast<long double>(points[end].X) < hi) {
        ++end;
    }
    return points.subspan(start, end - start);
}

struct Line {
    double x0 = 0, y0 = 0, slope = 0;
    double At(double x) const { return y0 + slope * (x - x0); }
};

std::optional<Line> Baseline(std::span<const SpectrumPoint> window, int edgeSamples) {
    if (window.empty()) {
        return std::nullopt;
    }
    const std::size_t e = std::max<std::size_t>(
        1, std::min(static_cast<std::size_t>(std::max(edgeSamples, 1)), window.size() / 2));
    auto mean = [](std::span<const SpectrumPoint> s) {
        double x = 0, y = 0;
        for (const SpectrumPoint& p : s) {
            x += p.X;
            y += p.Y;
        }
        const auto n = static_cast<double>(s.size());
        return SpectrumPoint{x / n, y / n};
    };
    const SpectrumPoint left = mean(window.first(e));
    const SpectrumPoint right = mean(window.last(e));
    Line line{left.X, left.Y, 0};
    if (right.X > left.X) {
        line.slope = (right.Y - left.Y) / (right.X - left.X);
    }
    return line;
}

} // namespace

std::optional<double> WindowBaselineAt(std::span<const SpectrumPoint> points, double lambda,
                                       double tolerance, int edgeSamples, double x) {
    const auto line = Baseline(WindowSamples(points, lambda, tolerance), edgeSamples);
    if (!line) {
        return std::nullopt;
    }
    return line->At(x);
}

double SubSamplePosition(std::span<const SpectrumPoint> points, std::size_t index) {
    const double x1 = points[index].X;
    if (index == 0 || index + 1 >= points.size()) {
        return x1;
    }
    const double x0 = points[index - 1].X;
    const double x2 = points[index + 1].X;
    const double y0 = points[index - 1].Y;
    const double y1 = points[index].Y;
    const double y2 = points[index + 1].Y;
    if (!(x0 < x1 && x1 < x2) || y1 < y0 || y1 < y2) {
        return x1;
    }
    // Vertex of the parabola through three points, written around x1 for accuracy.
    const double a = x0 - x1;
    const double b = x2 - x1;
    const double da = y0 - y1;
    const double db = y2 - y1;
    const double denominator = a * db - b * da;
    if (denominator == 0) {
        return x1; // a flat top: no curvature to place a vertex by
    }
    const double shift = (a * a * db - b * b * da) / (2 * denominator);
    return x1 + std::clamp(shift, a, b);
}

PeakMeasure MeasurePeak(std::span<const SpectrumPoint> points, std::size_t index, double lambda,
                        double tolerance, const PeakIntensitySettings& settings) {
    PeakMeasure m;
    m.Index = index;
    m.Height = points[index].Y;
    m.Intensity = m.Height;
    m.Position = SubSamplePosition(points, index);
    if (settings.Rule == PeakIntensityRule::HighestSample) {
        return m;
    }
    const std::span<const SpectrumPoint> window = WindowSamples(points, lambda, tolerance);
    const auto line = Baseline(window, settings.EdgeSamples);
    if (!line) {
        // The peak came from the first pass's look one point past the window: no samples
        // inside to draw a baseline through.
        return m;
    }
    m.Baseline = line->At(points[index].X);
    if (settings.Rule == PeakIntensityRule::AboveBaseline) {
        m.Intensity = m.Height - m.Baseline;
        return m;
    }
    double area = 0;
    for (std::size_t i = 1; i < window.size(); ++i) {
        const double h0 = window[i - 1].Y - line->At(window[i - 1].X);
        const double h1 = window[i].Y - line->At(window[i].X);
        area += (window[i].X - window[i - 1].X) * (h0 + h1) / 2;
    }
    m.Intensity = area;
    return m;
}

CurvePeaks MeasuredPeaks(const Spectrum& spectrum, std::span<const double> lambdas, int firstRow,
                         double tolerance, const PeakIntensitySettings& settings) {
    CurvePeaks peaks;
    peaks.Title = spectrum.Title;
    peaks.Color = spectrum.Color;
    const std::span<const SpectrumPoint> points(spectrum.Points);
    for (std::size_t i = 0; i < lambdas.size(); ++i) {
        const auto found = FindPeak(points, lambdas[i], tolerance);
        if (!found) {
            continue;
        }
        const PeakMeasure m = MeasurePeak(points, *found, lambdas[i], tolerance, settings);
        peaks.Points.push_back({points[*found].X, m.Intensity, firstRow + static_cast<int>(i)});
    }
    return peaks;
}

CurvePeaks MeasureMarkedPeaks(const Spectrum& spectrum, const SpectrumMarks& marks,
                              std::span<const double> lambdas, int firstRow, double tolerance,
                              const PeakIntensitySettings& settings) {
    CurvePeaks peaks;
    peaks.Title = spectrum.Title;
    peaks.Color = spectrum.Color;
    const std::span<const SpectrumPoint> points(spectrum.Points);
    peaks.Points.reserve(marks.MarkedPoints.size());
    for (std::size_t j = 0; j < marks.MarkedPoints.size(); ++j) {
        const std::size_t k = marks.MarkedPoints[j];
        if (k >= points.size()) {
            continue;
        }
        const int row = j < marks.MarkedRows.size() ? marks.MarkedRows[j] : 0;
        double intensity = points[k].Y;
        if (settings.Rule != PeakIntensityRule::HighestSample) {
            const long long line = static_cast<long long>(row) - firstRow;
            if (line < 0 || line >= static_cast<long long>(lambdas.size())) {
                continue;
            }
            intensity =
                MeasurePeak(points, k, lambdas[static_cast<std::size_t>(line)], tolerance, settings)
                    .Intensity;
        }
        peaks.Points.push_back({points[k].X, intensity, row});
    }
    return peaks;
}

std::string PeakIntensityRuleName(PeakIntensityRule rule) {
    switch (rule) {
    case PeakIntensityRule::AboveBaseline:
        return "baseline";
    case PeakIntensityRule::AreaAboveBaseline:
        return "area";
    case PeakIntensityRule::HighestSample:
        break;
    }
    return "highest";
}

std::optional<PeakIntensityRule> ParsePeakIntensityRule(std::string_view name) {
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
