// The window search of one line's peak.
#include "peaks/peak_search.h"

#include <algorithm>

namespace kestrane {

namespace {

bool AtOrBelow(const SpectrumPoint& p, long double lo) {
    return !(static_cast<long double>(p.X) > lo);
}

// Where lo would fall if the wavelengths were evenly spaced: spectra nearly are, so the
// search below usually brackets the answer within the cache lines the window scan reads.
std::size_t GuessIndex(std::span<const SpectrumPoint> points, long double lo) {
    const std::size_t n = points.size();
    const long double x0 = points.front().X;
    const long double x1 = points.back().X;
    if (!(x1 > x0) || !(lo > x0))
        return 0;
    if (!(lo < x1))
        return n;
    const long double g = (lo - x0) / (x1 - x0) * static_cast<long double>(n - 1);
    if (!(g >= 0) || !(g < static_cast<long double>(n)))
        return 0;
    return static_cast<std::size_t>(g);
}

} // namespace

std::size_t FirstPointAbove(std::span<const SpectrumPoint> points, long double lo) {
    const std::size_t n = points.size();
    if (n == 0)
        return 0;
    // Gallop from the guess to a bracket [left, right): every index below left lies at or
    // below lo, and right is n or lies above it. The bisection in the bracket is then exact
    // whatever the guess was.
    const std::size_t g = GuessIndex(points, lo);
    std::size_t left = 0;
    std::size_t right = n;
    std::size_t step = 1;
    if (g < n && AtOrBelow(points[g], lo)) {
        left = g + 1;
        while (left < n) {
            const std::size_t p = std::min(n - 1, left + step - 1);
            if (!AtOrBelow(points[p], lo)) {
                right = p;
                break;
            }
            left = p + 1;
            step *= 2;
        }
    } else {
        right = g;
        while (right > 0) {
            const std::size_t p = right >= step ? right - step : 0;
            if (AtOrBelow(points[p], lo)) {
                left = p + 1;
                break;
            }
            right = p;
            step *= 2;
        }
    }
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(left);
    const auto last = points.begin() + static_cast<std::ptrdiff_t>(right);
    const auto it = std::partition_point(first, last,
                                         [lo](const SpectrumPoint& p) { return AtOrBelow(p, lo); });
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
