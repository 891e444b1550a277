// A measured value and its standard uncertainty as a table shows them: the uncertainty to two
// significant digits and the value to the same decimal place ("5230 ± 120", "1.00 ± 0.24").
// Files keep full precision; only what is read on screen is rounded.
#pragma once

#include <optional>
#include <string>

namespace kestrane::text {

struct RoundedMeasure {
    std::string Value;
    std::string Sigma;
};

// nullopt when sigma is not a positive finite number or either does not fit a double's
// fixed form (the caller shows the numbers as it would without an uncertainty). "." decimals.
std::optional<RoundedMeasure> RoundToUncertainty(double value, double sigma);
// The same for values of any size: where the fixed form would run past 12 characters
// (densities of 1e17, currents of 1e-7), both in exponent form with the same rounding
// ("2.37e+17" and "1.1e+16"). nullopt as above for a sigma that is no uncertainty.
std::optional<RoundedMeasure> RoundToUncertaintyAnyScale(double value, double sigma);

} // namespace kestrane::text
