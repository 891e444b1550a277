// Point and vector types of the fits and the Savitzky-Golay filter, and the rounding of chart
// values to single precision that both apply before they compute.
#pragma once

#include <vector>

namespace kestrane::fit {

// A chart point rounded to single precision (8 bytes).
struct PointF {
    float X = 0;
    float Y = 0;
};

using PointArray = std::vector<PointF>;

// Rounds to single precision. A finite value beyond the single range throws kestrane::Error
// "Floating point overflow" (the conversion would otherwise be undefined); infinities and NaN
// pass through.
float ToSingle(double value);

} // namespace kestrane::fit
