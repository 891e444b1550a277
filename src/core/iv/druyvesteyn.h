// The Druyvesteyn electron energy distribution of a probe curve, the density and effective
// temperature it gives, and two temperatures read off the distribution's log.
//
//   EEDF:  f(eps) = (2 m_e / (e^2 A)) sqrt(2 e eps / m_e) d2I/dV2, eps = Vp - V (m^-3 eV^-1)
//   ne = integral of f, Teff = (2/3) <eps>, EEPF = f / sqrt(eps)
// The integrals are trapezoids from eps = 0, where f vanishes with sqrt(eps).
#pragma once

#include "physics/measured_value.h"

#include <cstddef>
#include <vector>

namespace kestrane::iv {

struct ProbeParameters;

struct EnergyDistribution {
    std::vector<double> Energy;         // eV, ascending, eps = Vp - V > 0
    std::vector<double> Eedf;           // m^-3 eV^-1
    std::vector<double> EedfNormalised; // eV^-1, integral 1
    std::vector<double> EepfNormalised; // eV^-3/2, f / (ne sqrt(eps))
    std::vector<double> EedfSigma;      // m^-3 eV^-1, from the current noise of each sample
};

struct TwoTemperatures {
    physics::MeasuredValue Cold{physics::kNotEstimated, physics::kNotEstimated, "eV"};
    physics::MeasuredValue Hot{physics::kNotEstimated, physics::kNotEstimated, "eV"};
    double BreakEnergy = physics::kNotEstimated; // eV, where the two straight parts meet
};

// f / (sqrt(eps) d2I/dV2) for a probe of this area (m^2): the factor of the EEDF above.
double DruyvesteynFactor(double area);

// The distribution from d2I/dV2 (A/V^2) at the samples first..last below vp.
// d2Sigma: the noise of each d2 sample (A/V^2), for EedfSigma; ne and Teff are returned
// through the last two arguments.
EnergyDistribution DruyvesteynDistribution(const std::vector<double>& v,
                                           const std::vector<double>& d2, std::size_t first,
                                           double vp, double area, double d2Sigma, double& density,
                                           double& meanEnergy);

// ne and the mean energy of that distribution alone, without keeping it: the same sums.
void DruyvesteynMoments(const std::vector<double>& v, const std::vector<double>& d2,
                        std::size_t first, double vp, double area, double& density,
                        double& meanEnergy);

// Two straight lines through ln EEPF against eps over [low, high] (eV), broken where their
// summed squared residuals are least; Cold = -1/slope below the break, Hot above, then the
// sum of the two Maxwellians fitted from them. Points with EEPF <= 0 are left out. Throws
// kestrane::Error with fewer than 10 usable points.
TwoTemperatures EepfTwoSlopes(const EnergyDistribution& distribution, double low, double high);
// The same over the energies the distribution supports: above the smoothing's reach of Vp
// (half a window, in eV) and while f stands three sigma above its noise.
TwoTemperatures EepfTwoSlopes(const ProbeParameters& parameters);

} // namespace kestrane::iv
