// The Druyvesteyn distribution and the two temperatures of its log.
#include "iv/druyvesteyn.h"

#include "error.h"
#include "fit/levenberg_marquardt.h"
#include "fit/straight_line.h"
#include "iv/probe_analysis.h"
#include "physics/constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kestrane::iv {

namespace {

using physics::kElectronMass;
using physics::kElementaryCharge;

// The order these line fits were first written with.
constexpr fit::ResidualOrder kResiduals = fit::ResidualOrder::InterceptFirst;

} // namespace

// Depends only on the probe area, so the callers below compute it once and apply it to every
// sample.
double DruyvesteynFactor(double area) {
    // f = K sqrt(eps) d2 with eps in eV: sqrt(2 e eps / m_e) in m/s.
    return 2 * kElectronMass / (kElementaryCharge * kElementaryCharge * area) *
           std::sqrt(2 * kElementaryCharge / kElectronMass);
}

EnergyDistribution DruyvesteynDistribution(const std::vector<double>& v,
                                           const std::vector<double>& d2, std::size_t first,
                                           double vp, double area, double d2Sigma, double& density,
                                           double& meanEnergy) {
    EnergyDistribution out;
    const double k = DruyvesteynFactor(area);
    // Clamping `first` to the size makes a start past the end give an empty distribution. `i` then
    // stops at the first sample from `first` on whose voltage is not below vp, so the range is
    // first..i-1.
    std::size_t i = std::min(first, v.size());
    while (i < v.size() && v[i] < vp) {
        ++i;
    }
    // When `first` exceeds v.size(), `i` ends below `first`, and this guard keeps the count from
    // wrapping around.
    const std::size_t count = i > first ? i - first : 0;
    out.Energy.reserve(count);
    out.Eedf.reserve(count);
    out.EedfSigma.reserve(count);
    // Walks from i-1 down to `first`, so eps = vp - v[j] comes out in ascending order. For
    // example, v = {1, 2, 3, 4}, first = 1 and vp = 3.5 give i = 3, then j = 2 and j = 1, so the
    // energies are 0.5 and 1.5.
    for (std::size_t j = i; j-- > first;) {
        const double eps = vp - v[j];
        const double ks = k * std::sqrt(eps);
        out.Energy.push_back(eps);
        out.Eedf.push_back(ks * d2[j]);
        // A single noise level d2Sigma serves every sample, scaled by the same k sqrt(eps) as the
        // value.
        out.EedfSigma.push_back(ks * d2Sigma);
    }
    // Trapezoids from eps = 0, where f vanishes with sqrt(eps).
    double n = 0, m1 = 0, prevE = 0, prevF = 0;
    // prevE and prevF start at 0, so the first trapezoid runs from (0, 0). m1 integrates eps f.
    // With Energy {0.5, 1.5} and Eedf {2, 4}: n = 0.5 + 3 = 3.5, m1 = 0.25 + 3.5 = 3.75, so the
    // mean energy is about 1.07.
    for (std::size_t j = 0; j < out.Energy.size(); ++j) {
        const double de = out.Energy[j] - prevE;
        n += 0.5 * de * (prevF + out.Eedf[j]);
        m1 += 0.5 * de * (prevE * prevF + out.Energy[j] * out.Eedf[j]);
        prevE = out.Energy[j];
        prevF = out.Eedf[j];
    }
    density = n;
    // This is the mean energy <eps>, not Teff. An empty range gives n = 0 and therefore
    // kNotEstimated.
    meanEnergy = n != 0 ? m1 / n : kNotEstimated;
    out.EedfNormalised.reserve(out.Energy.size());
    out.EepfNormalised.reserve(out.Energy.size());
    for (std::size_t j = 0; j < out.Energy.size(); ++j) {
        // With n = 0 every normalised value is 0. Because v[j] < vp, eps is strictly positive, so
        // the square root below never divides by zero.
        const double f = n != 0 ? out.Eedf[j] / n : 0.0;
        out.EedfNormalised.push_back(f);
        out.EepfNormalised.push_back(f / std::sqrt(out.Energy[j]));
    }
    return out;
}

// Performs the same arithmetic in the same order as DruyvesteynDistribution, so density and
// meanEnergy come out identical, without building any vectors.
void DruyvesteynMoments(const std::vector<double>& v, const std::vector<double>& d2,
                        std::size_t first, double vp, double area, double& density,
                        double& meanEnergy) {
    const double k = DruyvesteynFactor(area);
    std::size_t i = std::min(first, v.size());
    while (i < v.size() && v[i] < vp) {
        ++i;
    }
    double n = 0, m1 = 0, prevE = 0, prevF = 0;
    for (std::size_t j = i; j-- > first;) {
        const double eps = vp - v[j];
        const double f = k * std::sqrt(eps) * d2[j];
        const double de = eps - prevE;
        n += 0.5 * de * (prevF + f);
        m1 += 0.5 * de * (prevE * prevF + eps * f);
        prevE = eps;
        prevF = f;
    }
    density = n;
    meanEnergy = n != 0 ? m1 / n : kNotEstimated;
}

TwoTemperatures EepfTwoSlopes(const EnergyDistribution& distribution, double low, double high) {
    std::vector<double> x, y;
    for (std::size_t j = 0; j < distribution.Energy.size(); ++j) {
        const double e = distribution.Energy[j];
        // Points with EEPF <= 0 are skipped because their log is undefined.
        if (e >= low && e <= high && distribution.EepfNormalised[j] > 0) {
            x.push_back(e);
            y.push_back(std::log(distribution.EepfNormalised[j]));
        }
    }
    constexpr std::size_t kMinSide = 5;
    if (x.size() < 2 * kMinSide) {
        throw Error("слишком мало точек функции распределения для двух температур.");
    }
    // The sums are taken relative to (x[0], y[0]). A line's residual does not change under that
    // shift, and large uncentred squares are avoided. prefix[b] holds the first b points.
    std::vector<fit::RunningLineSums> prefix(x.size() + 1);
    for (std::size_t k = 0; k < x.size(); ++k) {
        prefix[k + 1] = prefix[k];
        prefix[k + 1].Add(x[k] - x[0], y[k] - y[0]);
    }
    std::size_t split = kMinSide;
    double best = std::numeric_limits<double>::infinity();
    // The split b puts points 0..b-1 below the break and b..end above it, each side with at least
    // kMinSide points. With exactly 10 points, only b = 5 is tried.
    for (std::size_t b = kMinSide; b + kMinSide <= x.size(); ++b) {
        const double r = prefix[b].Residual() + prefix.back().Minus(prefix[b]).Residual();
        if (r < best) {
            best = r;
            split = b;
        }
    }
    // Both sides are refitted with centred sums to get their slope sigmas.
    const fit::StraightLine cold = fit::FitStraightLine(x.data(), y.data(), split, kResiduals);
    const fit::StraightLine hot =
        fit::FitStraightLine(x.data() + split, y.data() + split, x.size() - split, kResiduals);
    TwoTemperatures t;
    // T = -1/slope, so sigma_T = sigma_slope / slope^2. For example, a slope of -2 +- 0.1 gives
    // 0.5 +- 0.025 eV.
    t.Cold = {-1 / cold.Slope, cold.SlopeSigma / (cold.Slope * cold.Slope), "eV"};
    t.Hot = {-1 / hot.Slope, hot.SlopeSigma / (hot.Slope * hot.Slope), "eV"};
    t.BreakEnergy = 0.5 * (x[split - 1] + x[split]);

    // Near the break each group still adds to the other's part, which bends both straight
    // lines; the sum of the two Maxwellians, ln(A e^(-a eps) + B e^(-b eps)), is fitted from
    // the straight lines' start (Levenberg-Marquardt).
    const auto model = [](const std::array<double, 4>& r, double xi, std::array<double, 4>& g) {
        // Log-sum-exp with the larger exponent taken out, so exp cannot overflow. pc and ph are
        // the two groups' shares and sum to 1, and they give the gradient.
        const double lc = r[0] - r[1] * xi, lh = r[2] - r[3] * xi;
        const double top = std::max(lc, lh);
        const double m = top + std::log(std::exp(lc - top) + std::exp(lh - top));
        const double pc = std::exp(lc - m), ph = std::exp(lh - m);
        g = {pc, -xi * pc, ph, -xi * ph};
        return m;
    };
    // The start uses the negated slopes, so r[1] and r[3] are positive decay rates and T = 1/rate.
    fit::LevenbergMarquardtFit<4> f = fit::FitLevenbergMarquardt<4>(
        x, y, {}, {cold.Intercept, -cold.Slope, hot.Intercept, -hot.Slope}, model,
        {.MaxIterations = 200, .Settled = 1e-15, .MaxDamping = 1e10});
    std::array<double, 4>& q = f.Q;
    // Puts the larger rate, the colder group, in slots 0 and 1.
    if (q[1] < q[3]) {
        f.Swap(0, 2);
        f.Swap(1, 3);
    }
    // Written as !(...) so that NaN rates are rejected as well. In that case t keeps the
    // straight-line result.
    if (!f.Ok || !(q[1] > 0 && q[3] > 0 && q[1] > q[3])) {
        return t; // no second group to be found: the straight lines stand
    }
    // Standard errors from s^2 (J^T J)^-1.
    double varA = kNotEstimated, varB = kNotEstimated;
    fit::SmallMatrix<4> cov{};
    // Four parameters are fitted, and at least 10 points are present, so n - 4 >= 6. If Covariance
    // fails, the variances stay kNotEstimated, and the max with 0 turns any negative value into a
    // sigma of 0.
    if (fit::Covariance(f, f.Ssr / static_cast<double>(x.size() - 4), cov)) {
        varA = cov[1][1];
        varB = cov[3][3];
    }
    t.Cold = {1 / q[1], std::sqrt(std::max(varA, 0.0)) / (q[1] * q[1]), "eV"};
    t.Hot = {1 / q[3], std::sqrt(std::max(varB, 0.0)) / (q[3] * q[3]), "eV"};
    // The energy where the two components are equal: r0 - r1 eps = r2 - r3 eps. The check above
    // keeps the denominator positive.
    t.BreakEnergy = (q[0] - q[2]) / (q[1] - q[3]);
    return t;
}

TwoTemperatures EepfTwoSlopes(const ProbeParameters& parameters) {
    const EnergyDistribution& d = parameters.Distribution;
    if (d.Energy.size() < 2) {
        throw Error("функция распределения пуста.");
    }
    // The mean spacing of the energies.
    const double step =
        (d.Energy.back() - d.Energy.front()) / static_cast<double>(d.Energy.size() - 1);
    const int window = parameters.DistributionWindow > 0 ? parameters.DistributionWindow
                                                         : parameters.Settings.Smoothing.Window;
    // Integer halving of the window. For example, window 7 and step 0.1 eV give low = 0.4 eV.
    const double low = step * (window / 2 + 1);
    double high = d.Energy.back();
    for (std::size_t j = 0; j < d.Energy.size(); ++j) {
        // The first point above low whose Eedf is not above 3 sigma, or is NaN, ends the range
        // just before it. If no point fails, high stays at the last energy.
        if (d.Energy[j] > low && !(d.Eedf[j] > 3 * d.EedfSigma[j])) {
            high = j > 0 ? d.Energy[j - 1] : low;
            break;
        }
    }
    return EepfTwoSlopes(d, low, high);
}

} // namespace kestrane::iv
