// The peak of one spectral line in one spectrum.
//
// The window is lo = λ − tolerance, hi = λ + tolerance, both kept in extended precision
// (long double) and compared with each point's double. Pass 1 takes the highest local
// maximum: point k − 1 qualifies when it rose above the point before it (the window's first
// point never does) and point k does not rise above it; the pass looks at the points with
// x > lo up to and including the first with x > hi. A later maximum must be strictly higher,
// and one at or below −42 never counts. Pass 2, only when pass 1 found nothing, takes the
// highest point with lo < x < hi (the first one on ties).
//
// Points are in ascending X (points without a wavelength last), so the window's first point is
// found by bisection and only the window is scanned; the result is the one a scan of the whole
// spectrum would give.
#pragma once

#include "spectra/spectrum.h"

#include <cstddef>
#include <optional>
#include <span>

namespace kestrane {

inline constexpr double kPeakFloor = -42.0;

std::optional<std::size_t> FindPeak(std::span<const SpectrumPoint> points, double lambda,
                                    double tolerance);

// Asks the processor to fetch the memory of a window the search will read soon, so that the
// search of many lines overlaps their memory waits. Changes no result.
void PrefetchPeakWindow(std::span<const SpectrumPoint> points, double lambda, double tolerance);

// The first index whose X lies above `lo`: the window's start. When none does, the number of
// points with a wavelength (points without one, NaN, come last).
std::size_t FirstPointAbove(std::span<const SpectrumPoint> points, long double lo);

} // namespace kestrane
