// Spectrum, the spectrum set and the rules by which a read spectrum joins the set.
#pragma once

#include "spectra/shared_points.h"
#include "spectra/shared_vector.h"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace kestrane {

// Colours are 0x00BBGGRR: red in the low byte.
using Color = std::uint32_t;

struct SpectrumPoint {
    double X = 0; // wavelength, nm
    double Y = 0; // intensity
};

struct Spectrum {
    int Id = 0;
    std::string Title;
    ::kestrane::Color Color = 0;
    bool Shown = true; // legend check box; hidden spectra still take part in every command
    // Ascending X, equal X in order of adding; shared with copies (undo steps, the charts).
    SharedPoints<SpectrumPoint> Points;

    // Puts `points` (in reading order) into Points in ascending X, equal X keeping their
    // order. A stable sort, so a descending file is not quadratic.
    void SetPointsInReadingOrder(std::vector<SpectrumPoint> points);
};

// The spectra in order of attaching; the chart shows them in this order. Shared with the
// copies undo keeps until a command writes to the set.
using SpectrumSet = SharedVector<Spectrum>;

inline constexpr Color kColorRed = 0x0000FF;
inline constexpr Color kColorBlack = 0x000000;
inline constexpr Color kColorWhite = 0xFFFFFF;

} // namespace kestrane
