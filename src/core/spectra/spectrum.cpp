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
    // Files are nearly always ascending already; checking costs one pass, sorting more. A
    // NaN fails the check, so such points always go through the NaN-aware sort.
    bool ascending = true;
    for (std::size_t i = 1; i < points.size(); ++i) {
        ascending &= points[i - 1].X <= points[i].X;
    }
    if (!points.empty() && std::isnan(points[0].X)) {
        ascending = points.size() == 1;
    }
    if (!ascending) {
        std::stable_sort(points.begin(), points.end(), WavelengthLess);
    }
    Points = std::move(points);
}

} // namespace kestrane
