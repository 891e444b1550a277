// The instrument function: a pseudo-Voigt of Gaussian and Lorentzian widths (Thompson, Cox &
// Hastings 1987: the Voigt profile's full width f from the two widths, and the Lorentzian share
// η), within 1 % of the true Voigt, with its x-derivatives and width derivatives in closed
// form.
//
//   f⁵ = wG⁵ + 2.69269 wG⁴wL + 2.42843 wG³wL² + 4.47163 wG²wL³ + 0.07842 wG wL⁴ + wL⁵
//   η  = 1.36603 r − 0.47719 r² + 0.11116 r³,  r = wL / f
//   V(x) = η L(x; f) + (1 − η) G(x; f), both of unit area and full width f.
#pragma once

#include <array>

namespace kestrane::bands {

inline constexpr int kProfileOrders = 5; // V, V′, V″, V‴, V⁗

struct ProfileShape {
    double F = 0;      // full width at half maximum of the profile
    double Eta = 0;    // Lorentzian share
    double DfDg = 0;   // ∂f/∂wG
    double DfDl = 0;   // ∂f/∂wL
    double DetaDg = 0; // ∂η/∂wG
    double DetaDl = 0; // ∂η/∂wL
};

ProfileShape PseudoVoigtShape(double gaussFwhm, double lorentzFwhm);

struct ProfileValues {
    std::array<double, kProfileOrders> V{};      // d^n V / dx^n
    std::array<double, kProfileOrders - 1> DG{}; // ∂(d^n V/dx^n)/∂wG, n ≤ 3
    std::array<double, kProfileOrders - 1> DL{}; // ∂(d^n V/dx^n)/∂wL, n ≤ 3
};

// The profile at x (same length unit as the widths) with its derivatives.
ProfileValues PseudoVoigtAt(const ProfileShape& shape, double x);
// The profile's value alone.
double PseudoVoigt(const ProfileShape& shape, double x);

} // namespace kestrane::bands
