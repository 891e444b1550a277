// Physical constants, CODATA 2018 (exact where the SI defines them). Named once here; every
// formula of the core takes them from this header.
#pragma once

namespace kestrane::physics {

inline constexpr double kElementaryCharge = 1.602176634e-19; // C, exact
inline constexpr double kBoltzmann = 1.380649e-23;           // J/K, exact
inline constexpr double kElectronMass = 9.1093837015e-31;    // kg
inline constexpr double kAtomicMassUnit = 1.66053906660e-27; // kg
inline constexpr double kPi = 3.14159265358979323846;

} // namespace kestrane::physics
