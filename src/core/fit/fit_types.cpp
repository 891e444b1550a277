// Rounding of chart values to single precision.
#include "fit/fit_types.h"

#include "error.h"

#include <cmath>
#include <limits>

namespace kestrane::fit {

float ToSingle(double value) {
    // Values at or above the midpoint between FLT_MAX and 2^128 would round to infinity.
    constexpr double kTop = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) >= kTop) {
        throw Error("Floating point overflow");
    }
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(value));
    }
    return static_cast<float>(value);
}

} // namespace kestrane::fit
