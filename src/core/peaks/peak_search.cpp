// The window search of one line's peak.
#include "peaks/peak_search.h"

#include <algorithm>

namespace kestrane {

std::size_t FirstPointAbove(std::span<const SpectrumPoint> points, long double lo) {
    const auto it =
        std::partition_point(points.begin(), points.end(), [lo](const SpectrumPoint& p) {
            return !(static_cast<long double>(p.X) > lo);
        });
    return static_cast<std::size_t>(it - points.begin());
}

std::optional<std::size_t> FindPeak(std::span<const SpectrumPoint> points, double lambda,
                                    double tolerance) {
    const long double lo = static_cast<long double>(lambda) - static_cast<long double>(tolerance);
    const long double hi = static_cast<long double>(lambda) + static_cast<long double>(tolerance);
    // An empty or inverted window (tolerance ≤ 0, NaN) lets pass 1 look at one point at most
    // and pass 2 at none, so nothing can be found.
    if (!(lo < hi))
        return std::nullopt;
    const std::size_t n = points.size();
    const std::size_t start = FirstPointAbove(points, lo);

    // Pass 1: every point from `start` lies above lo; stop after the first one above hi.
    double best = kPeakFloor;
    std::optional<std::size_t> found;
    double prev = 1.7e308;
    bool prevRising = false;
    for (std::size_t k = start; k < n; ++k) {
        const double y = points[k].Y;
        const bool rising = y > prev;
        if (prevRising && !rising && prev > best) {
            found = k - 1;
            best = prev;
        }
        prevRising = rising;
        prev = y;
        if (static_cast<long double>(points[k].X) > hi)
            break;
    }
    if (found)
        return found;

    // Pass 2: the open window lo < x < hi, which begins at `start`.
    for (std::size_t k = start; k < n && static_cast<long double>(points[k].X) < hi; ++k) {
        if (points[k].Y > best) {
            found = k;
            best = points[k].Y;
        }
    }
    return found;
}

} // namespace kestrane
