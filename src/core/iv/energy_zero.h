// Where "Развернуть" puts zero energy. The menu command's own rule (the last non-negative
// second derivative from the end of the sweep) stays the default; the other choice is the
// plasma potential found on the second derivative itself: the downward zero crossing where
// dI/dV, its running integral, is largest. On real sweeps the menu's rule falls in electron
// saturation, far above Vp.
#pragma once

#include "iv/iv_processing.h"

#include <optional>

namespace kestrane::iv {

enum class EnergyZero {
    LastNonNegative, // the menu command's rule
    PlasmaPotential, // the maximum of dI/dV
};

// Vp of a second-derivative curve, interpolated between samples; nothing for a curve with
// fewer than two points or no downward zero crossing.
std::optional<double> PlasmaPotentialOfSecondDerivative(const IVCurve& secondDerivative);

// The mirrored curve with zero energy at `zero`: (zero - X, Y) for the points with X <= zero,
// from the nearest one below it downwards. The title is kept; the colour is left to the chart.
IVCurve MirrorAtEnergyZero(const IVCurve& secondDerivative, double zero);

// "Развернуть" with the chosen energy zero. With LastNonNegative it is MirrorAll. With
// PlasmaPotential a curve without a crossing keeps the menu's rule. Only after the second
// derivative; returns whether it ran.
bool MirrorAll(fit::SeriesModel& chart, ProcessingState& state, EnergyZero zero);

} // namespace kestrane::iv
