// Line sets for the Boltzmann plot: the lines of a band that stand free of all others at an
// instrument width, with the coefficients that make the ordinary temperature chain give Trot.
//
// "Free": with a Gaussian instrument function of full width F, the window λ ± F of the line
// holds less than 1 % foreign light, that is
//   Σ_{j ≠ i} I_j ∫_window G(x − λ_j) dx  <  0.01 · I_i ∫_window G(x − λ_i) dx,
// at Trot = 400 K and at 1200 K (Tvib = 5000 K), counting every line of the species (all
// branches and vibrational bands) as foreign except the components no instrument separates
// (closer than F/10, same v′, level energies within 1 %: a spin doublet), which count as one
// line with S summed and λ, E_rot weighted by S; and the line carries at least 1 % of the
// strongest candidate's light at one of the two temperatures.
//
// Coefficients of row r (K = FirstK + r, divisor 2K = (r + FirstK − 0.5)·2 + 1):
//   k = 2K,  S = ν A (2J′ + 1) scaled to 1000 at the strongest,  F(K) = E_rot (cm⁻¹),
// so that k·I/S/(2K) = I/S ∝ exp(−c₂ E_rot / T): the Boltzmann plot's slope is −c₂/T.
#pragma once

#include "bands/band_catalog.h"
#include "curves/coefficient_table.h"

#include <vector>

namespace kestrane::bands {

inline constexpr double kFreeShareLimit = 0.01;
inline constexpr double kFreeColdK = 400;
inline constexpr double kFreeHotK = 1200;
inline constexpr double kFreeTvibK = 5000;

struct FreeLine {
    double Wavelength = 0;        // nm, air or vacuum as chosen
    double S = 0;                 // ν A (2J′ + 1), relative
    double ERot = 0;              // cm⁻¹
    double ShareCold = 0;         // foreign share of the window at 400 K
    double ShareHot = 0;          // and at 1200 K
    const Line* Source = nullptr; // the strongest component
    int Components = 1;
};

// The free lines of `choice` between from and to (nm), by rising wavelength. A choice without
// a vibrational band takes the lines of the upper level v′ that gives the most light in the
// range at 1200 K. Throws kestrane::Error when fwhm is not positive.
std::vector<FreeLine> SelectFreeLines(const LineList& list, const BandChoice& choice, double from,
                                      double to, double fwhm);

// The coefficient rows of the lines, in their order (S scaled to 1000 at the strongest).
CoefficientTable FreeLineCoefficients(const std::vector<FreeLine>& lines, float firstK);

} // namespace kestrane::bands
