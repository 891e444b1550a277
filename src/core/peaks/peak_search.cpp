// The window search of one line's peak.
#include "peaks/peak_search.h"

#include "peaks/peak_window.h"

#include <algorithm>

namespace kestrane {

using peak_window::PointSamples;

std::size_t FirstPointAbove(std::span<const SpectrumPoint> points, long double lo) {
    return peak_window::FirstAbove(peak_window::NumericPrefix(PointSamples{points}), lo);
}

void PrefetchPeakWindow(std::span<const SpectrumPoint> points, double lambda, double tolerance) {
    if (points.size() < 2)
        return;
    const PointSamples s{points};
    const std::size_t n = points.size();
    const std::size_t first = peak_window::GuessIndex(s, lambda - tolerance);
    const std::size_t last = std::min(n, peak_window::GuessIndex(s, lambda + tolerance) + 2);
    // One request per cache line, up to a bound so that a wide window costs no more than
    // the scan it prepares.
    constexpr std::size_t kLine = 64 / sizeof(SpectrumPoint);
    const std::size_t stop = std::min(last, first + 512 * kLine);
    for (std::size_t k = first; k < stop; k += kLine)
        __builtin_prefetch(&points[k]);
}

std::optional<std::size_t> FindPeak(std::span<const SpectrumPoint> points, double lambda,
                                    double tolerance) {
    return peak_window::FindPeakIn(PointSamples{points}, lambda, tolerance);
}

} // namespace kestrane
