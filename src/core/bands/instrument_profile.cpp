// Pseudo-Voigt values and derivatives. Gaussian derivatives by Hermite polynomials, Lorentzian
// ones from L = Im[1/(x − iγ)]/π; a width derivative of a scaled profile P(x/w)/w is
// −[(n + 1) P⁽ⁿ⁾ + x P⁽ⁿ⁺¹⁾] / w.
#include "bands/instrument_profile.h"

#include "physics/constants.h"

#include <cmath>
#include <complex>

namespace kestrane::bands {

namespace {

constexpr double kSigmaPerFwhm = 0.42466090014400953; // 1 / (2 √(2 ln 2))

} // namespace

ProfileShape PseudoVoigtShape(double g, double l) {
    ProfileShape s;
    const double g2 = g * g;
    const double l2 = l * l;
    const double p = g2 * g2 * g + 2.69269 * g2 * g2 * l + 2.42843 * g2 * g * l2 +
                     4.47163 * g2 * l2 * l + 0.07842 * g * l2 * l2 + l2 * l2 * l;
    const double dpdg = 5 * g2 * g2 + 4 * 2.69269 * g2 * g * l + 3 * 2.42843 * g2 * l2 +
                        2 * 4.47163 * g * l2 * l + 0.07842 * l2 * l2;
    const double dpdl = 2.69269 * g2 * g2 + 2 * 2.42843 * g2 * g * l + 3 * 4.47163 * g2 * l2 +
                        4 * 0.07842 * g * l2 * l + 5 * l2 * l2;
    s.F = std::pow(p, 0.2);
    const double f4 = s.F * s.F * s.F * s.F;
    s.DfDg = dpdg / (5 * f4);
    s.DfDl = dpdl / (5 * f4);
    const double r = l / s.F;
    s.Eta = 1.36603 * r - 0.47719 * r * r + 0.11116 * r * r * r;
    const double detaDr = 1.36603 - 2 * 0.47719 * r + 3 * 0.11116 * r * r;
    // r = l / f: ∂r/∂g = −l f_g / f², ∂r/∂l = 1/f − l f_l / f²
    s.DetaDg = detaDr * (-l * s.DfDg / (s.F * s.F));
    s.DetaDl = detaDr * (1 / s.F - l * s.DfDl / (s.F * s.F));
    return s;
}

ProfileValues PseudoVoigtAt(const ProfileShape& s, double x) {
    constexpr int kOrders = kProfileOrders + 1; // one more for the width derivatives
    // Gaussian of FWHM f and its derivatives: G⁽ⁿ⁾ = (−1)ⁿ Heₙ(u) G / σⁿ, u = x/σ.
    const double sigma = s.F * kSigmaPerFwhm;
    const double u = x / sigma;
    const double g0 = std::exp(-0.5 * u * u) / (sigma * std::sqrt(2 * physics::kPi));
    std::array<double, kOrders> he{};
    he[0] = 1;
    he[1] = u;
    for (int n = 2; n < kOrders; ++n) {
        he[n] = u * he[n - 1] - (n - 1) * he[n - 2];
    }
    std::array<double, kOrders> gauss{};
    double scale = 1;
    for (int n = 0; n < kOrders; ++n) {
        gauss[n] = ((n % 2 == 0) ? 1 : -1) * he[n] * g0 * scale;
        scale /= sigma;
    }
    // Lorentzian of FWHM f: L⁽ⁿ⁾ = Im[(−1)ⁿ n! (x − iγ)^−(n+1)] / π.
    const double gamma = s.F / 2;
    const std::complex<double> inv = 1.0 / std::complex<double>(x, -gamma);
    std::array<double, kOrders> lorentz{};
    std::complex<double> power = inv;
    double factorial = 1;
    for (int n = 0; n < kOrders; ++n) {
        lorentz[n] = ((n % 2 == 0) ? 1 : -1) * factorial * power.imag() / physics::kPi;
        power *= inv;
        factorial *= n + 1;
    }
    ProfileValues out;
    for (int n = 0; n < kProfileOrders; ++n) {
        out.V[n] = s.Eta * lorentz[n] + (1 - s.Eta) * gauss[n];
    }
    for (int n = 0; n < kProfileOrders - 1; ++n) {
        // ∂/∂f of each part at fixed η (both are P(x/w)/w with w ∝ f), then the η terms.
        const double dGauss = -((n + 1) * gauss[n] + x * gauss[n + 1]) / s.F;
        const double dLorentz = -((n + 1) * lorentz[n] + x * lorentz[n + 1]) / s.F;
        const double dF = s.Eta * dLorentz + (1 - s.Eta) * dGauss;
        const double dEta = lorentz[n] - gauss[n];
        out.DG[n] = dF * s.DfDg + dEta * s.DetaDg;
        out.DL[n] = dF * s.DfDl + dEta * s.DetaDl;
    }
    return out;
}

double PseudoVoigt(const ProfileShape& s, double x) {
    const double sigma = s.F * kSigmaPerFwhm;
    const double u = x / sigma;
    const double gauss = std::exp(-0.5 * u * u) / (sigma * std::sqrt(2 * physics::kPi));
    const double gamma = s.F / 2;
    const double lorentz = gamma / (physics::kPi * (x * x + gamma * gamma));
    return s.Eta * lorentz + (1 - s.Eta) * gauss;
}

} // namespace kestrane::bands
