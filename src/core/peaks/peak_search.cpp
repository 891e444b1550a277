// The window search of one line's peak.
#include "peaks/peak_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane {

namespace {

// x > b for an extended b is x > RoundDown(b) for every double x (no double lies between
// them), and x < b is x < RoundUp(b): so the window needs only double compares.
double RoundDown(long double b) {
    double d = static_cast<double>(b);
    if (static_cast<long double>(d) > b)
        d = std::nextafter(d, -std::numeric_limits<double>::infinity());
    return d;
}

double RoundUp(long double b) {
    double d = static_cast<double>(b);
    if (static_cast<long double>(d) < b)
        d = std::nextafter(d, std::numeric_limits<double>::infinity());
    return d;
}

// Where `bound` would fall if the wavelengths were evenly spaced: spectra nearly are, so the
// search below usually brackets the answer within the cache lines the window scan reads.
std::size_t GuessIndex(std::span<const SpectrumPoint> points, double bound) {
    const std::size_t n = points.size();
    const double x0 = points.front().X;
    const double x1 = points.back().X;
    if (!(x1 > x0) || !(bound > x0))
        return 0;
    if (!(bound < x1))
        return n;
    const double g = (bound - x0) / (x1 - x0) * static_cast<double>(n - 1);
    if (!(g >= 0) || !(g < static_cast<double>(n)))
        return 0;
    return static_cast<std::size_t>(g);
}

// The first index at or after `from` where `before` turns false; `before` holds on a prefix
// of the points (they are in ascending X). Gallops from the guess `g` to a bracket
// [left, right), then bisects it: exact whatever the guess.
template <class Before>
std::size_t PartitionFrom(std::span<const SpectrumPoint> points, std::size_t from, std::size_t g,
                          Before before) {
    const std::size_t n = points.size();
    g = std::clamp(g, from, n);
    std::size_t left = from;
    std::size_t right = n;
    std::size_t step = 1;
    if (g < n && before(points[g])) {
        left = g + 1;
        while (left < n) {
            const std::size_t p = std::min(n - 1, left + step - 1);
            if (!before(points[p])) {
                right = p;
                break;
            }
            left = p + 1;
            step *= 2;
        }
    } else {
        right = g;
        while (right > from) {
            const std::size_t p = right - from >= step ? right - step : from;
            if (before(points[p])) {
                left = p + 1;
                break;
            }
            right = p;
            step *= 2;
        }
    }
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(left);
    const auto last = points.begin() + static_cast<std::ptrdiff_t>(right);
    return static_cast<std::size_t>(std::partition_point(first, last, before) - points.begin());
}

// Spectra keep points without a wavelength (NaN, from a container) after all others. A scan
// of the whole spectrum never looks at them and never stops at them, so the search works
// on the points before them.
std::span<const SpectrumPoint> NumericPrefix(std::span<const SpectrumPoint> points) {
    if (points.empty() || !std::isnan(points.back().X))
        return points;
    const auto end = std::partition_point(points.begin(), points.end(),
                                          [](const SpectrumPoint& p) { return !std::isnan(p.X); });
    return points.first(static_cast<std::size_t>(end - points.begin()));
}

} // namespace

std::size_t FirstPointAbove(std::span<const SpectrumPoint> points, long double lo) {
    points = NumericPrefix(points);
    if (points.empty())
        return 0;
    const double loDown = RoundDown(lo);
    return PartitionFrom(points, 0, GuessIndex(points, loDown),
                         [loDown](const SpectrumPoint& p) { return !(p.X > loDown); });
}

void PrefetchPeakWindow(std::span<const SpectrumPoint> points, double lambda, double tolerance) {
    if (points.size() < 2)
        return;
    const std::size_t n = points.size();
    const std::size_t first = GuessIndex(points, lambda - tolerance);
    const std::size_t last = std::min(n, GuessIndex(points, lambda + tolerance) + 2);
    // One request per cache line, up to a bound so that a wide window costs no more than
    // the scan it prepares.
    constexpr std::size_t kLine = 64 / sizeof(SpectrumPoint);
    const std::size_t stop = std::min(last, first + 512 * kLine);
    for (std::size_t k = first; k < stop; k += kLine)
        __builtin_prefetch(&points[k]);
}

std::optional<std::size_t> FindPeak(std::span<const SpectrumPoint> points, double lambda,
                                    double tolerance) {
    const long double lo = static_cast<long double>(lambda) - static_cast<long double>(tolerance);
    const long double hi = static_cast<long double>(lambda) + static_cast<long double>(tolerance);
    // An empty or inverted window (tolerance <= 0, NaN) lets pass 1 look at one point at most
    // and pass 2 at none, so nothing can be found.
    if (!(lo < hi))
        return std::nullopt;
    points = NumericPrefix(points);
    const std::size_t n = points.size();
    const std::size_t start = FirstPointAbove(points, lo);
    if (start == n)
        return std::nullopt;
    const double hiDown = RoundDown(hi);
    const double hiUp = RoundUp(hi);
    // Pass 1 looks at start … last: up to and including the first point above hi.
    const std::size_t aboveHi =
        PartitionFrom(points, start, GuessIndex(points, hiDown),
                      [hiDown](const SpectrumPoint& p) { return !(p.X > hiDown); });
    const std::size_t last = std::min(aboveHi, n - 1);

    // Pass 1: point j qualifies when it rose above the point before it (the window's first
    // point is compared with 1.7e308) and the next one does not rise above it.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    double best = kPeakFloor;
    std::size_t found = kNone;
    if (start < last) {
        const double y = points[start].Y;
        if (y > 1.7e308 && !(points[start + 1].Y > y) && y > best) {
            found = start;
            best = y;
        }
    }
    // A new best is rare, so the branch on it is well predicted and the iterations do not
    // wait on each other; the qualifying test itself stays free of branches.
    constexpr double kNoCandidate = -std::numeric_limits<double>::infinity();
    for (std::size_t j = start + 1; j < last; ++j) {
        const double y = points[j].Y;
        const bool rises = y > points[j - 1].Y;
        const bool staysBelow = !(points[j + 1].Y > y);
        const bool qualifies = rises && staysBelow;
        const double candidate = qualifies ? y : kNoCandidate;
        if (candidate > best) {
            best = candidate;
            found = j;
        }
    }
    if (found != kNone)
        return found;

    // Pass 2: the open window lo < x < hi, from start up to the first point at or above hi.
    const std::size_t inside = PartitionFrom(points, start, aboveHi,
                                             [hiUp](const SpectrumPoint& p) { return p.X < hiUp; });
    for (std::size_t k = start; k < inside; ++k) {
        if (points[k].Y > best) {
            best = points[k].Y;
            found = k;
        }
    }
    if (found != kNone)
        return found;
    return std::nullopt;
}

} // namespace kestrane
