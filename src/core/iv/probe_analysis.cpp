// Langmuir probe analysis.
#include "iv/probe_analysis.h"

#include "error.h"
#include "fit/savgol.h"
#include "physics/constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numeric>
#include <utility>

namespace kestrane::iv {

namespace {

using physics::kElectronMass;
using physics::kElementaryCharge;

// Running sums of a straight-line fit, kept relative to a reference point so that the sums of
// squares do not cancel.
struct LineSums {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    void Add(double x, double y) {
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
    }
    LineSums Minus(const LineSums& o) const {
        return {n - o.n, sx - o.sx, sy - o.sy, sxx - o.sxx, sxy - o.sxy, syy - o.syy};
    }
    double Sxx() const { return sxx - sx * sx / n; }
    double Sxy() const { return sxy - sx * sy / n; }
    double Slope() const { return Sxy() / Sxx(); }
    double Residual() const { return std::max(0.0, syy - sy * sy / n - Slope() * Sxy()); }
    double SlopeSigma() const { return std::sqrt(Residual() / (n - 2) / Sxx()); }
};

// The second-derivative coefficients of the window, kept for the next sweep: a batch of
// sweeps uses one window throughout.
std::vector<double> SecondDerivativeCoefficients(int half, int order) {
    static std::mutex lock;
    static int lastHalf = -1, lastOrder = -1;
    static std::vector<double> last;
    const std::lock_guard<std::mutex> guard(lock);
    if (half != lastHalf || order != lastOrder) {
        last = fit::SavGolCoefficients(half, half, order, 2);
        lastHalf = half;
        lastOrder = order;
    }
    return last;
}

// The standard deviations of sum_k w[k] * d2[index[k]] for two weightings at once, when the
// current carries white noise `noise`: d2[i] = (2 / h_i^2) sum_j c[j] I[i - half + j], so each
// sum is one linear combination of the samples.
std::pair<double, double>
LinearSumSigmas(const std::vector<double>& w1, const std::vector<double>& w2,
                const std::vector<std::size_t>& index, const std::vector<double>& gain,
                const std::vector<double>& c, std::size_t half, std::size_t n, double noise) {
    if (!(noise > 0)) {
        return {0, 0};
    }
    std::vector<double> u1(n, 0.0), u2(n, 0.0);
    for (std::size_t k = 0; k < w1.size(); ++k) {
        const double s1 = w1[k] * gain[k], s2 = w2[k] * gain[k];
        double* t1 = u1.data() + index[k] - half;
        double* t2 = u2.data() + index[k] - half;
        for (std::size_t j = 0; j < c.size(); ++j) {
            t1[j] += s1 * c[j];
            t2[j] += s2 * c[j];
        }
    }
    double sum1 = 0, sum2 = 0;
    for (std::size_t j = 0; j < n; ++j) {
        sum1 += u1[j] * u1[j];
        sum2 += u2[j] * u2[j];
    }
    return {noise * std::sqrt(sum1), noise * std::sqrt(sum2)};
}

StraightLine FitIndices(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<std::size_t>& index) {
    std::vector<double> xs, ys;
    xs.reserve(index.size());
    ys.reserve(index.size());
    for (std::size_t i : index) {
        xs.push_back(x[i]);
        ys.push_back(y[i]);
    }
    return FitStraightLine(xs.data(), ys.data(), xs.size());
}

// Solves the small dense system a x = b by elimination with partial pivoting; false when it
// is singular.
template <std::size_t N>
bool SolveSmall(std::array<std::array<double, N>, N> a, std::array<double, N>& b) {
    for (std::size_t col = 0; col < N; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < N; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (!(std::fabs(a[pivot][col]) > 0)) {
            return false;
        }
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (std::size_t r = col + 1; r < N; ++r) {
            const double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c < N; ++c) {
                a[r][c] -= f * a[col][c];
            }
            b[r] -= f * b[col];
        }
    }
    for (std::size_t col = N; col-- > 0;) {
        for (std::size_t c = col + 1; c < N; ++c) {
            b[col] -= a[col][c] * b[c];
        }
        b[col] /= a[col][col];
    }
    return true;
}

// sum_k c[k] * y[first + j + k] for j = 0 .. count - 1, each sum in k order as a plain loop
// adds it (so to the same bits); four windows at once keep four additions in flight.
std::vector<double> WindowSums(const std::vector<double>& y, const std::vector<double>& c,
                               std::size_t first, std::size_t count) {
    std::vector<double> sums(count);
    const std::size_t m = c.size();
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const double* a = y.data() + first + j;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (std::size_t k = 0; k < m; ++k) {
            const double ck = c[k];
            s0 += ck * a[k];
            s1 += ck * a[k + 1];
            s2 += ck * a[k + 2];
            s3 += ck * a[k + 3];
        }
        sums[j] = s0;
        sums[j + 1] = s1;
        sums[j + 2] = s2;
        sums[j + 3] = s3;
    }
    for (; j < count; ++j) {
        double sum = 0;
        for (std::size_t k = 0; k < m; ++k) {
            sum += c[k] * y[first + j + k];
        }
        sums[j] = sum;
    }
    return sums;
}

// The crossing of d2 found with the full window lies off Vp where the current has a knee: the
// smoothing spreads the knee's negative spike over the window. The crossing is followed to
// windows half as wide, each searched only within the previous one's reach, for as long as
// d2 there stands five times above its noise.
Quantity RefinePlasmaPotential(const std::vector<double>& v, const std::vector<double>& current,
                               Quantity vp, int half, int order, double noise) {
    const std::size_t n = v.size();
    const int smallest = (order + 1) / 2;
    while (half / 2 >= smallest) {
        const int next = half / 2;
        const std::size_t h = static_cast<std::size_t>(next);
        const std::vector<double> c = fit::SavGolCoefficients(next, next, order, 2);
        double norm = 0;
        for (double x : c) {
            norm += x * x;
        }
        const std::size_t at =
            static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), vp.Value) - v.begin());
        const std::size_t reach = static_cast<std::size_t>(half);
        const std::size_t from = std::max(h, at > reach ? at - reach : 0);
        const std::size_t to = std::min(n - h - 1, at + reach);
        if (to <= from + 2) {
            break;
        }
        const std::vector<double> sums = WindowSums(current, c, from - h, to - from + 1);
        std::vector<double> lv, d1, d2;
        double peak = 0, step = 0;
        for (std::size_t j = from; j <= to; ++j) {
            const double sum = sums[j - from];
            const double span = (v[j + h] - v[j - h]) / (2.0 * next);
            lv.push_back(v[j]);
            d2.push_back(2 * sum / (span * span));
            d1.push_back(d1.empty() ? 0.0
                                    : d1.back() + 0.5 * (d2.back() + d2[d2.size() - 2]) *
                                                      (lv.back() - lv[lv.size() - 2]));
            peak = std::max(peak, d2.back());
            step = span;
        }
        const double sigmaD2 = noise * 2 * std::sqrt(norm) / (step * step);
        if (!(peak > 3 * sigmaD2)) {
            break;
        }
        bool crossing = false;
        for (std::size_t k = 0; k + 1 < d2.size(); ++k) {
            crossing |= d2[k] > 0 && d2[k + 1] <= 0;
        }
        if (!crossing) {
            break;
        }
        const Quantity finer = PlasmaPotential(lv, d1, d2, 0, lv.size() - 1, sigmaD2);
        // Narrower windows help only while the noise moves the crossing less than they do.
        if (!(finer.Sigma < 0.25 * next * step)) {
            break;
        }
        vp = finer;
        half = next;
    }
    return vp;
}

} // namespace

double StraightLine::ValueSigma(double x) const {
    const double var =
        InterceptSigma * InterceptSigma + x * x * SlopeSigma * SlopeSigma + 2 * x * Covariance;
    return std::sqrt(std::max(0.0, var));
}

StraightLine FitStraightLine(const double* x, const double* y, std::size_t n) {
    if (n < 2) {
        throw Error("Для прямой нужно не меньше двух точек.");
    }
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (!(sxx > 0)) {
        throw Error("Для прямой нужны точки с разными X.");
    }
    StraightLine line;
    line.Count = n;
    line.Slope = sxy / sxx;
    line.Intercept = my - line.Slope * mx;
    if (n > 2) {
        double ssr = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = y[i] - line.Intercept - line.Slope * x[i];
            ssr += r * r;
        }
        const double s2 = ssr / static_cast<double>(n - 2);
        line.SlopeSigma = std::sqrt(s2 / sxx);
        line.InterceptSigma = std::sqrt(s2 * (1.0 / static_cast<double>(n) + mx * mx / sxx));
        line.Covariance = -mx * s2 / sxx;
    }
    return line;
}

double WhiteNoiseSigma(const std::vector<double>& y) {
    if (y.size() < 3) {
        return 0;
    }
    std::vector<double> d(y.size() - 2);
    for (std::size_t k = 0; k + 2 < y.size(); ++k) {
        d[k] = std::fabs(y[k] - 2 * y[k + 1] + y[k + 2]);
    }
    auto mid = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
    std::nth_element(d.begin(), mid, d.end());
    // The median absolute value of a normal variable is 0.6745 sigma; a second difference of
    // white noise has sigma sqrt(6) times the noise.
    return *mid / 0.674489750196082 / std::sqrt(6.0);
}

Quantity FloatingPotential(const std::vector<double>& v, const std::vector<double>& current,
                           double noiseSigma, double slopeAtCrossing) {
    double sum = 0;
    int count = 0;
    bool upward = false;
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
        const double a = current[k], b = current[k + 1];
        if ((a < 0) != (b < 0)) {
            upward |= a < 0;
            sum += v[k] + (v[k + 1] - v[k]) * (-a) / (b - a);
            ++count;
        }
    }
    if (!upward) {
        throw Error("ток не переходит от отрицательного к положительному, плавающий потенциал "
                    "не найден.");
    }
    Quantity vf{sum / count, kNotEstimated, "V"};
    if (slopeAtCrossing != 0) {
        vf.Sigma = noiseSigma / std::fabs(slopeAtCrossing);
    }
    return vf;
}

Quantity PlasmaPotential(const std::vector<double>& v, const std::vector<double>& d1,
                         const std::vector<double>& d2, std::size_t first, std::size_t last,
                         double sigmaD2) {
    if (last <= first || last >= v.size()) {
        throw Error("слишком мало точек для потенциала плазмы.");
    }
    std::size_t top = first;
    for (std::size_t k = first; k <= last; ++k) {
        if (d1[k] > d1[top]) {
            top = k;
        }
    }
    // The downward crossing of d2 nearest the maximum of d1, looked for on both sides.
    std::optional<std::size_t> best;
    for (std::size_t k = first; k < last; ++k) {
        if (d2[k] > 0 && d2[k + 1] <= 0) {
            const auto distance = [&](std::size_t i) { return i > top ? i - top : top - i; };
            if (!best || distance(k) < distance(*best)) {
                best = k;
            }
        }
    }
    if (!best) {
        return {v[top], kNotEstimated, "V"};
    }
    const std::size_t k = *best;
    const double dv = v[k + 1] - v[k];
    const double vp = v[k] + dv * d2[k] / (d2[k] - d2[k + 1]);
    const double slope = (d2[k + 1] - d2[k]) / dv;
    return {vp, sigmaD2 > 0 ? sigmaD2 / std::fabs(slope) : 0.0, "V"};
}

TemperatureFit FitElectronTemperature(const std::vector<double>& v,
                                      const std::vector<double>& electronCurrent, double vf,
                                      double vp, const std::optional<VoltageRange>& range) {
    TemperatureFit result;
    auto usable = [&](double low, double high) {
        std::vector<std::size_t> index;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] >= low && v[i] <= high && electronCurrent[i] > 0) {
                index.push_back(i);
            }
        }
        return index;
    };
    std::vector<double> lnI(v.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        lnI[i] = electronCurrent[i] > 0 ? std::log(electronCurrent[i]) : 0.0;
    }
    VoltageRange chosen{std::min(vf, vp), std::max(vf, vp)};
    if (range) {
        chosen = {std::min(range->Low, range->High), std::max(range->Low, range->High)};
        result.Automatic = false;
    } else {
        const std::vector<std::size_t> all = usable(chosen.Low, chosen.High);
        if (all.size() < 5) {
            throw Error("между Vf и Vp слишком мало точек для температуры.");
        }
        // Prefix sums over the usable samples, relative to the first, and the sample at each
        // of the equally spaced boundaries.
        constexpr int kSegments = 20;
        constexpr int kMinSegments = 6;
        const double x0 = v[all.front()], y0 = lnI[all.front()];
        std::vector<LineSums> prefix(all.size() + 1);
        for (std::size_t k = 0; k < all.size(); ++k) {
            prefix[k + 1] = prefix[k];
            prefix[k + 1].Add(v[all[k]] - x0, lnI[all[k]] - y0);
        }
        std::vector<std::size_t> edge(kSegments + 1);
        for (int s = 0; s <= kSegments; ++s) {
            const double at = chosen.Low + (chosen.High - chosen.Low) * s / kSegments;
            edge[static_cast<std::size_t>(s)] = static_cast<std::size_t>(
                std::lower_bound(all.begin(), all.end(), at,
                                 [&](std::size_t i, double x) { return v[i] < x; }) -
                all.begin());
        }
        edge[kSegments] = all.size();
        // Relative slope errors below a millionth count as perfectly straight, and among
        // equally straight ranges the longest wins.
        constexpr double kStraight = 1e-6;
        double bestScore = std::numeric_limits<double>::infinity();
        int bestLength = 0;
        VoltageRange best = chosen;
        for (int s = 0; s + kMinSegments <= kSegments; ++s) {
            for (int e = s + kMinSegments; e <= kSegments; ++e) {
                const std::size_t from = edge[static_cast<std::size_t>(s)];
                const std::size_t to = edge[static_cast<std::size_t>(e)];
                if (to < from + 5) {
                    continue;
                }
                const LineSums sums = prefix[to].Minus(prefix[from]);
                const double slope = sums.Slope();
                if (!(slope > 0)) {
                    continue;
                }
                const double score = std::max(sums.SlopeSigma() / slope, kStraight);
                if (score < bestScore || (score == bestScore && e - s > bestLength)) {
                    bestScore = score;
                    bestLength = e - s;
                    best = {v[all[from]], v[all[to - 1]]};
                }
            }
        }
        chosen = best;
    }
    const std::vector<std::size_t> index = usable(chosen.Low, chosen.High);
    if (index.size() < 3) {
        throw Error("в диапазоне температуры слишком мало точек с электронным током.");
    }
    const StraightLine line = FitIndices(v, lnI, index);
    if (!(line.Slope > 0)) {
        throw Error("ln I_e не растёт с напряжением, температура не найдена.");
    }
    result.Te = {1 / line.Slope, line.SlopeSigma / (line.Slope * line.Slope), "eV"};
    result.Range = chosen;
    result.LnIntercept = line.Intercept;
    return result;
}

EnergyDistribution DruyvesteynDistribution(const std::vector<double>& v,
                                           const std::vector<double>& d2, std::size_t first,
                                           double vp, double area, double d2Sigma, double& density,
                                           double& meanEnergy) {
    EnergyDistribution out;
    // f = K sqrt(eps) d2 with eps in eV: sqrt(2 e eps / m_e) in m/s.
    const double k = 2 * kElectronMass / (kElementaryCharge * kElementaryCharge * area) *
                     std::sqrt(2 * kElementaryCharge / kElectronMass);
    std::size_t i = std::min(first, v.size());
    while (i < v.size() && v[i] < vp) {
        ++i;
    }
    for (std::size_t j = i; j-- > first;) {
        const double eps = vp - v[j];
        out.Energy.push_back(eps);
        out.Eedf.push_back(k * std::sqrt(eps) * d2[j]);
        out.EedfSigma.push_back(k * std::sqrt(eps) * d2Sigma);
    }
    // Trapezoids from eps = 0, where f vanishes with sqrt(eps).
    double n = 0, m1 = 0, prevE = 0, prevF = 0;
    for (std::size_t j = 0; j < out.Energy.size(); ++j) {
        const double de = out.Energy[j] - prevE;
        n += 0.5 * de * (prevF + out.Eedf[j]);
        m1 += 0.5 * de * (prevE * prevF + out.Energy[j] * out.Eedf[j]);
        prevE = out.Energy[j];
        prevF = out.Eedf[j];
    }
    density = n;
    meanEnergy = n != 0 ? m1 / n : kNotEstimated;
    out.EedfNormalised.reserve(out.Energy.size());
    out.EepfNormalised.reserve(out.Energy.size());
    for (std::size_t j = 0; j < out.Energy.size(); ++j) {
        const double f = n != 0 ? out.Eedf[j] / n : 0.0;
        out.EedfNormalised.push_back(f);
        out.EepfNormalised.push_back(f / std::sqrt(out.Energy[j]));
    }
    return out;
}

double BohmIonDensity(double ionSaturationCurrent, double te, double area, double ionMass) {
    const double bohmSpeed =
        std::sqrt(kElementaryCharge * te / (ionMass * physics::kAtomicMassUnit));
    return ionSaturationCurrent / (0.61 * kElementaryCharge * area * bohmSpeed);
}

TwoTemperatures EepfTwoSlopes(const EnergyDistribution& distribution, double low, double high) {
    std::vector<double> x, y;
    for (std::size_t j = 0; j < distribution.Energy.size(); ++j) {
        const double e = distribution.Energy[j];
        if (e >= low && e <= high && distribution.EepfNormalised[j] > 0) {
            x.push_back(e);
            y.push_back(std::log(distribution.EepfNormalised[j]));
        }
    }
    constexpr std::size_t kMinSide = 5;
    if (x.size() < 2 * kMinSide) {
        throw Error("слишком мало точек функции распределения для двух температур.");
    }
    std::vector<LineSums> prefix(x.size() + 1);
    for (std::size_t k = 0; k < x.size(); ++k) {
        prefix[k + 1] = prefix[k];
        prefix[k + 1].Add(x[k] - x[0], y[k] - y[0]);
    }
    std::size_t split = kMinSide;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t b = kMinSide; b + kMinSide <= x.size(); ++b) {
        const double r = prefix[b].Residual() + prefix.back().Minus(prefix[b]).Residual();
        if (r < best) {
            best = r;
            split = b;
        }
    }
    const StraightLine cold = FitStraightLine(x.data(), y.data(), split);
    const StraightLine hot = FitStraightLine(x.data() + split, y.data() + split, x.size() - split);
    TwoTemperatures t;
    t.Cold = {-1 / cold.Slope, cold.SlopeSigma / (cold.Slope * cold.Slope), "eV"};
    t.Hot = {-1 / hot.Slope, hot.SlopeSigma / (hot.Slope * hot.Slope), "eV"};
    t.BreakEnergy = 0.5 * (x[split - 1] + x[split]);

    // Near the break each group still adds to the other's part, which bends both straight
    // lines; the sum of the two Maxwellians, ln(A e^(-a eps) + B e^(-b eps)), is fitted from
    // the straight lines' start (Levenberg-Marquardt).
    std::array<double, 4> q = {cold.Intercept, -cold.Slope, hot.Intercept, -hot.Slope};
    auto residuals = [&](const std::array<double, 4>& r, std::array<std::array<double, 4>, 4>* jtj,
                         std::array<double, 4>* jtr) {
        double ssr = 0;
        if (jtj != nullptr) {
            *jtj = {};
            *jtr = {};
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double lc = r[0] - r[1] * x[i], lh = r[2] - r[3] * x[i];
            const double top = std::max(lc, lh);
            const double model = top + std::log(std::exp(lc - top) + std::exp(lh - top));
            const double pc = std::exp(lc - model), ph = std::exp(lh - model);
            const double res = model - y[i];
            ssr += res * res;
            if (jtj != nullptr) {
                const std::array<double, 4> g = {pc, -x[i] * pc, ph, -x[i] * ph};
                for (std::size_t a = 0; a < 4; ++a) {
                    (*jtr)[a] += g[a] * res;
                    for (std::size_t b = 0; b < 4; ++b) {
                        (*jtj)[a][b] += g[a] * g[b];
                    }
                }
            }
        }
        return ssr;
    };
    double lambda = 1e-3;
    std::array<std::array<double, 4>, 4> jtj{};
    std::array<double, 4> jtr{};
    double ssr = residuals(q, &jtj, &jtr);
    for (int iteration = 0; iteration < 200; ++iteration) {
        std::array<std::array<double, 4>, 4> damped = jtj;
        for (std::size_t a = 0; a < 4; ++a) {
            damped[a][a] *= 1 + lambda;
        }
        std::array<double, 4> stepVector = jtr;
        if (!SolveSmall(damped, stepVector)) {
            break;
        }
        std::array<double, 4> trial = q;
        for (std::size_t a = 0; a < 4; ++a) {
            trial[a] -= stepVector[a];
        }
        const double trialSsr = residuals(trial, nullptr, nullptr);
        if (std::isfinite(trialSsr) && trialSsr < ssr) {
            const bool settled = ssr - trialSsr <= 1e-15 * ssr;
            q = trial;
            ssr = residuals(q, &jtj, &jtr);
            lambda = std::max(lambda / 10, 1e-12);
            if (settled) {
                break;
            }
        } else {
            lambda *= 10;
            if (lambda > 1e10) {
                break;
            }
        }
    }
    if (q[1] < q[3]) {
        std::swap(q[0], q[2]);
        std::swap(q[1], q[3]);
        for (auto& row : jtj) {
            std::swap(row[0], row[2]);
            std::swap(row[1], row[3]);
        }
        std::swap(jtj[0], jtj[2]);
        std::swap(jtj[1], jtj[3]);
    }
    if (!(q[1] > 0 && q[3] > 0 && q[1] > q[3])) {
        return t; // no second group to be found: the straight lines stand
    }
    // Standard errors from s^2 (J^T J)^-1: columns of the inverse one at a time.
    const double s2 = ssr / static_cast<double>(x.size() - 4);
    double varA = kNotEstimated, varB = kNotEstimated;
    std::array<double, 4> e1 = {0, 1, 0, 0}, e3 = {0, 0, 0, 1};
    if (SolveSmall(jtj, e1) && SolveSmall(jtj, e3)) {
        varA = s2 * e1[1];
        varB = s2 * e3[3];
    }
    t.Cold = {1 / q[1], std::sqrt(std::max(varA, 0.0)) / (q[1] * q[1]), "eV"};
    t.Hot = {1 / q[3], std::sqrt(std::max(varB, 0.0)) / (q[3] * q[3]), "eV"};
    t.BreakEnergy = (q[0] - q[2]) / (q[1] - q[3]);
    return t;
}

TwoTemperatures EepfTwoSlopes(const ProbeParameters& parameters) {
    const EnergyDistribution& d = parameters.Distribution;
    if (d.Energy.size() < 2) {
        throw Error("функция распределения пуста.");
    }
    const double step =
        (d.Energy.back() - d.Energy.front()) / static_cast<double>(d.Energy.size() - 1);
    const double low = step * (parameters.Settings.Smoothing.Window / 2 + 1);
    double high = d.Energy.back();
    for (std::size_t j = 0; j < d.Energy.size(); ++j) {
        if (d.Energy[j] > low && !(d.Eedf[j] > 3 * d.EedfSigma[j])) {
            high = j > 0 ? d.Energy[j - 1] : low;
            break;
        }
    }
    return EepfTwoSlopes(d, low, high);
}

ProbeParameters AnalyseProbeCurve(const IVCurve& curve, const ProbeSettings& settings) {
    const auto fail = [&](const std::string& why) -> Error {
        return Error("Кривая \"" + curve.Title + "\": " + why);
    };
    CheckSmoothingSettings(settings.Smoothing);
    if (settings.Smoothing.PolynomialOrder < 2) {
        throw fail("для второй производной порядок полинома должен быть не меньше 2.");
    }
    if (!(settings.ProbeArea > 0) || !(settings.IonMass > 0) || !(settings.CurrentPerUnit > 0)) {
        throw fail("площадь зонда, масса иона и масштаб тока должны быть положительны.");
    }
    CheckCurveFitsWindow(curve, settings.Smoothing.Window, settings.Smoothing.PolynomialOrder);

    ProbeParameters p;
    p.Settings = settings;
    const std::size_t n = curve.Points.size();
    std::vector<double> v(n), current(n);
    fit::TPointVector points(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = curve.Points[i].X;
        current[i] = curve.Points[i].Y * settings.CurrentPerUnit;
        if (!std::isfinite(v[i]) || !std::isfinite(current[i])) {
            throw fail("в кривой есть нечисловые значения.");
        }
        points[i] = {fit::ToSingle(v[i]), fit::ToSingle(current[i])};
    }
    p.CurrentNoise = WhiteNoiseSigma(current);

    const int half = settings.Smoothing.Window / 2;
    const std::size_t h = static_cast<std::size_t>(half);
    const fit::TDoubleVector d2 = fit::SavGolDerivative(points, settings.Smoothing.Window,
                                                        settings.Smoothing.PolynomialOrder, 2);
    const std::vector<double> c =
        SecondDerivativeCoefficients(half, settings.Smoothing.PolynomialOrder);
    const double step = (v.back() - v.front()) / static_cast<double>(n - 1);
    if (!(step > 0)) {
        throw fail("напряжение не растёт вдоль кривой.");
    }
    double norm = 0;
    for (double x : c) {
        norm += x * x;
    }
    const double sigmaD2 = p.CurrentNoise * 2 * std::sqrt(norm) / (step * step);

    // dI/dV up to a constant: the running integral of d2 (its maximum is that of dI/dV).
    std::vector<double> d1(n, 0.0);
    for (std::size_t i = h + 1; i + h < n; ++i) {
        d1[i] = d1[i - 1] + 0.5 * (d2[i] + d2[i - 1]) * (v[i] - v[i - 1]);
    }
    try {
        p.PlasmaPotential =
            RefinePlasmaPotential(v, current, PlasmaPotential(v, d1, d2, h, n - h - 1, sigmaD2),
                                  half, settings.Smoothing.PolynomialOrder, p.CurrentNoise);
        p.FloatingPotential = FloatingPotential(v, current);
        const double vf = p.FloatingPotential.Value;
        const double vp = p.PlasmaPotential.Value;
        if (!(vf < vp)) {
            throw Error("плавающий потенциал не ниже потенциала плазмы.");
        }

        // The ion line and the temperature depend on each other: the electron current reaches
        // below Vf, so its exponential, once known, is taken off before the ion fit.
        std::vector<double> electron(n);
        std::vector<double> ionTarget(n);
        double te = 0, lnI0 = 0;
        for (int pass = 0; pass < 12; ++pass) {
            std::vector<std::size_t> region;
            if (te > 0) {
                for (std::size_t i = 0; i < n && v[i] <= vf - settings.IonFitMargin * te; ++i) {
                    region.push_back(i);
                }
            }
            if (region.size() < 10) {
                region.clear();
                std::size_t below = 0;
                while (below < n && v[below] < vf) {
                    ++below;
                }
                for (std::size_t i = 0; i < std::max<std::size_t>(below / 2, 2) && i < n; ++i) {
                    region.push_back(i);
                }
            }
            for (std::size_t i : region) {
                ionTarget[i] = current[i] - (te > 0 ? std::exp(lnI0 + v[i] / te) : 0.0);
            }
            p.IonLine = FitIndices(v, ionTarget, region);
            for (std::size_t i = 0; i < n; ++i) {
                electron[i] = current[i] - (p.IonLine.Intercept + p.IonLine.Slope * v[i]);
            }
            p.Temperature = FitElectronTemperature(v, electron, vf, vp, settings.TeFitRange);
            const double previous = te;
            te = p.Temperature.Te.Value;
            lnI0 = p.Temperature.LnIntercept;
            if (std::fabs(te - previous) <= 1e-9 * te) {
                break;
            }
        }
        // Taken where the sheath is thinnest, so that its growth with the bias does not count.
        const double ionAtVp = p.IonLine.Intercept + p.IonLine.Slope * vp;
        p.IonSaturationCurrent = {-ionAtVp, p.IonLine.ValueSigma(vp), "A"};
        // dI/dV at Vf: the electron exponential's slope plus the ion line's.
        const double slopeAtVf = std::exp(lnI0 + vf / te) / te + p.IonLine.Slope;
        p.FloatingPotential.Sigma = p.CurrentNoise / std::fabs(slopeAtVf);

        double density = 0, meanEnergy = 0;
        p.Distribution =
            DruyvesteynDistribution(v, d2, h, vp, settings.ProbeArea, sigmaD2, density, meanEnergy);
        p.ElectronDensity = {density, kNotEstimated, "m^-3"};
        p.EffectiveTemperature = {2.0 / 3.0 * meanEnergy, kNotEstimated, "eV"};
        // The noise of ne and Teff: both are linear sums of the d2 samples (Teff to first
        // order), so their sigma follows from the filter's coefficients.
        const std::size_t count = p.Distribution.Energy.size();
        if (count > 0 && density != 0) {
            std::vector<double> wn(count), wt(count), gain(count);
            std::vector<std::size_t> index(count);
            const double kd = 2 * kElectronMass /
                              (kElementaryCharge * kElementaryCharge * settings.ProbeArea) *
                              std::sqrt(2 * kElementaryCharge / kElectronMass);
            const auto& e = p.Distribution.Energy;
            for (std::size_t j = 0; j < count; ++j) {
                const double left = j == 0 ? 0.0 : e[j - 1];
                const double right = j + 1 < count ? e[j + 1] : e[j];
                const double weight = 0.5 * (right - left) * kd * std::sqrt(e[j]);
                const std::size_t i = index[j] = p.Distribution.Energy.size() - 1 - j + h;
                wn[j] = weight;
                wt[j] = weight * (e[j] - meanEnergy) * (2.0 / 3.0) / density;
                const double span = (v[i + h] - v[i - h]) / (2.0 * half);
                gain[j] = 2 / (span * span);
            }
            const auto [sigmaN, sigmaT] =
                LinearSumSigmas(wn, wt, index, gain, c, h, n, p.CurrentNoise);
            p.ElectronDensity.Sigma = sigmaN;
            p.EffectiveTemperature.Sigma = sigmaT;
        }
        const double iis = p.IonSaturationCurrent.Value;
        p.IonDensity = {BohmIonDensity(iis, te, settings.ProbeArea, settings.IonMass),
                        kNotEstimated, "m^-3"};
        const double relI = p.IonSaturationCurrent.Sigma / iis;
        const double relT = p.Temperature.Te.Sigma / (2 * te);
        p.IonDensity.Sigma = std::fabs(p.IonDensity.Value) * std::sqrt(relI * relI + relT * relT);
    } catch (const Error& e) {
        throw fail(e.what());
    }
    return p;
}

} // namespace kestrane::iv
