// A measured value: the number, its standard uncertainty and its unit, the one type every
// science result of the core reports (temperatures of Boltzmann plots, probe parameters).
// Tables and CSV headers name their columns from the value's unit (UnitShown), so a unit is
// written in one place.
#pragma once

#include <limits>
#include <string>
#include <string_view>

namespace kestrane::physics {

inline constexpr double kNotEstimated = std::numeric_limits<double>::quiet_NaN();

// Sigma is the whole standard uncertainty (NaN when it was not estimated); Systematic, when
// estimated, the part of it that comes from the method's choices (the spread over smoothing
// windows and fit ranges: Sigma² = statistical² + Systematic²).
struct MeasuredValue {
    double Value = kNotEstimated;
    double Sigma = kNotEstimated;
    const char* Unit = ""; // SI symbol, ASCII: "K", "V", "eV", "A", "m^-3"; "" for a ratio
    double Systematic = kNotEstimated;
};

// The unit as the program's Russian tables show it: "В", "эВ", "А", "м^-3"; "K" stays, and
// a symbol the table does not know is shown as it is.
std::string_view UnitShown(std::string_view unit);

// "name (unit shown)", or the name alone for a value without a unit.
std::string ColumnTitle(std::string_view name, std::string_view unit);

} // namespace kestrane::physics
