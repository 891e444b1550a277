// Physical constants, CODATA 2018 (exact where the SI defines them), and the Bohm factor.
// Named once here; every formula of the core takes them from this header.
#pragma once

namespace kestrane::physics {

inline constexpr double kElementaryCharge = 1.602176634e-19; // C, exact
inline constexpr double kBoltzmann = 1.380649e-23;           // J/K, exact
inline constexpr double kElectronMass = 9.1093837015e-31;    // kg
inline constexpr double kAtomicMassUnit = 1.66053906660e-27; // kg
inline constexpr double kPlanck = 6.62607015e-34;            // J s, exact
inline constexpr double kLightCm = 2.99792458e10;            // cm/s, exact
inline constexpr double kPi = 3.14159265358979323846;

// c₂ = hc/k, the second radiation constant, in cm · K (exact, since h, c and k are defined).
// A Boltzmann plot ln Z = −A · F(K) + B with F(K) in cm⁻¹ gives T = c₂ / A.
inline constexpr double kSecondRadiationConstant = 1.438776877;

// The ion flux at the sheath edge of a collisionless sheath: n_i = n exp(−1/2) ≈ 0.61 n
// arriving at the Bohm speed √(e Te / M).
inline constexpr double kBohmFactor = 0.61;

} // namespace kestrane::physics
