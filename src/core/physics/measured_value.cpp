// Units as the tables show them.
#include "physics/measured_value.h"

#include <array>
#include <utility>

namespace kestrane::physics {

// Looks the symbol up among the four known pairs by exact, case-sensitive match, so "ev" is not
// converted; an unknown symbol comes back as the view the caller passed in.
std::string_view UnitShown(std::string_view unit) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kShown = {{
        {"V", "В"},
        {"eV", "эВ"},
        {"A", "А"},
        {"m^-3", "м^-3"},
    }};
    for (const auto& [symbol, shown] : kShown) {
        if (unit == symbol) {
            return shown;
        }
    }
    return unit;
}

// For example ("Te", "eV") gives "Te (эВ)", and ("ratio", "") gives "ratio".
std::string ColumnTitle(std::string_view name, std::string_view unit) {
    std::string title(name);
    if (!unit.empty()) {
        title += " (";
        title += UnitShown(unit);
        title += ')';
    }
    return title;
}

} // namespace kestrane::physics
