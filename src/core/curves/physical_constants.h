// Physical constants, CODATA values, each named once.
#pragma once

namespace kestrane {

// c₂ = hc/k, the second radiation constant, in cm · K (CODATA 2018; exact, since h, c and k
// are defined). A Boltzmann plot ln Z = −A · F(K) + B with F(K) in cm⁻¹ gives T = c₂ / A.
inline constexpr double kSecondRadiationConstant = 1.438776877;

} // namespace kestrane
