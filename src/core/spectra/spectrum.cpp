// Spectrum's point ordering.
#include "spectra/spectrum.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

namespace {

// A strict weak order even when a container holds NaN wavelengths: NaN sorts after every
// number, and NaNs keep their reading order among themselves.
bool WavelengthLess(const SpectrumPoint& a, const SpectrumPoint& b) {
    const bool aNan = std::isnan(a.X);
    const bool bNan = std::isnan(b.X);
    if (aNan || bNan) {
        return !aNan && bNan;
    }
    return a.X < b.X;
}

} // namespace

void Spectrum::SetPointsInReadingOrder(std::vector<SpectrumPoint> points) {
    // Files are nearly always ascending already; checking costs one pass, sorting more.
    if (!std::is_sorted(points.begin(), points.end(), WavelengthLess)) {
        std::stable_sort(points.begin(), points.end(), WavelengthLess);
    }
    Points = std::move(points);
}

} // namespace kestrane
