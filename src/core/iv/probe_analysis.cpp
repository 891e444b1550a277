// Langmuir probe analysis.
#include "iv/probe_analysis.h"

#include "error.h"
#include "fit/levenberg_marquardt.h"
#include "fit/savgol.h"
#include "fit/savgol_kernel.h"
#include "physics/constants.h"

#include <libalglib/specialfunctions.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <utility>

namespace kestrane::iv {

namespace {

using physics::kElectronMass;
using physics::kElementaryCharge;

// The order the probe's line fits were first written with.
constexpr fit::ResidualOrder kProbeResiduals = fit::ResidualOrder::InterceptFirst;

const std::vector<double>& SecondDerivativeCoefficients(int half, int order) {
    return fit::KeptSavGolCoefficients(half, order, 2);
}

// The standard deviations of sum_k w[k] * d2[top - k] for two weightings at once, when
// sample j of the current carries white noise noise[j]: d2[i] = (2 / h_i^2) sum_j c[j]
// I[i - half + j], so each sum is one linear combination u of the samples. u is the weights
// convolved with c; as window sums over the weights reversed and padded with zeros, each u[j]
// still adds its products in k order, and the zero products change no sum.
std::pair<double, double> LinearSumSigmas(const std::vector<double>& w1,
                                          const std::vector<double>& w2, std::size_t top,
                                          const std::vector<double>& gain,
                                          const std::vector<double>& c, std::size_t half,
                                          const std::vector<double>& noise) {
    const std::size_t count = w1.size(), m = c.size();
    // u's nonzero stretch: `width` samples from `base`.
    const std::size_t width = count + m - 1;
    const std::size_t base = top + 1 - half - count;
    std::vector<double> padded(count + 2 * (m - 1), 0.0);
    std::vector<double> u1(width), u2(width);
    for (std::size_t k = 0; k < count; ++k) {
        padded[m - 1 + k] = w1[k] * gain[k];
    }
    fit::SavGolWindowSumsSerial(padded.data(), c.data(), m, u1.data(), width);
    for (std::size_t k = 0; k < count; ++k) {
        padded[m - 1 + k] = w2[k] * gain[k];
    }
    fit::SavGolWindowSumsSerial(padded.data(), c.data(), m, u2.data(), width);
    double sum1 = 0, sum2 = 0;
    for (std::size_t j = 0; j < width; ++j) {
        const double s2 = noise[base + j] * noise[base + j];
        const double a = u1[width - 1 - j], b = u2[width - 1 - j];
        sum1 += a * a * s2;
        sum2 += b * b * s2;
    }
    return {std::sqrt(sum1), std::sqrt(sum2)};
}

// sum_k c[k] * y[first + j + k] for j = 0 .. count - 1, each sum in k order as a plain loop
// adds it (so to the same bits), in vector lanes.
std::vector<double> WindowSums(const std::vector<double>& y, const std::vector<double>& c,
                               std::size_t first, std::size_t count) {
    std::vector<double> sums(count);
    fit::SavGolWindowSumsSerial(y.data() + first, c.data(), c.size(), sums.data(), count);
    return sums;
}

// d2 and its running integral d1 (from 0) over samples from..to, from the window sums of a
// filter `half` wide: d2[j] = 2 sum / span^2 with span the mean spacing under the window.
// The divisions run in vector lanes, apart from the integral's chain of additions.
struct LocalDerivatives {
    std::vector<double> V, D1, D2;
    double LastSpan = 0;
};
void FillLocalDerivatives(const std::vector<double>& v, const std::vector<double>& sums,
                          std::size_t from, std::size_t to, int half, LocalDerivatives& out) {
    const std::size_t h = static_cast<std::size_t>(half);
    const std::size_t count = to - from + 1;
    out.V.assign(v.begin() + static_cast<std::ptrdiff_t>(from),
                 v.begin() + static_cast<std::ptrdiff_t>(to + 1));
    out.D1.resize(count);
    out.D2.resize(count);
    const double width = 2.0 * half;
    const double* below = v.data() + from - h;
    const double* above = v.data() + from + h;
    double* d2 = out.D2.data();
    for (std::size_t k = 0; k < count; ++k) {
        const double span = (above[k] - below[k]) / width;
        d2[k] = 2 * sums[k] / (span * span);
    }
    out.LastSpan = (above[count - 1] - below[count - 1]) / width;
    double* d1 = out.D1.data();
    const double* lv = out.V.data();
    d1[0] = 0.0;
    for (std::size_t k = 1; k < count; ++k) {
        d1[k] = d1[k - 1] + 0.5 * (d2[k] + d2[k - 1]) * (lv[k] - lv[k - 1]);
    }
}

// The crossing of d2 found with the full window lies off Vp where the current has a knee: the
// smoothing spreads the knee's negative spike over the window. The crossing is followed to
// windows half as wide, each searched only within the previous one's reach, for as long as
// d2 there stands three times above its noise.
MeasuredValue RefinePlasmaPotential(const std::vector<double>& v,
                                    const std::vector<double>& current, MeasuredValue vp, int half,
                                    int order, double noise) {
    const std::size_t n = v.size();
    const int smallest = (order + 1) / 2;
    LocalDerivatives local;
    while (half / 2 >= smallest) {
        const int next = half / 2;
        const std::size_t h = static_cast<std::size_t>(next);
        const std::vector<double>& c = SecondDerivativeCoefficients(next, order);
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
        FillLocalDerivatives(v, sums, from, to, next, local);
        const std::vector<double>& lv = local.V;
        const std::vector<double>& d1 = local.D1;
        const std::vector<double>& d2 = local.D2;
        double peak = 0;
        for (double x : d2) {
            peak = std::max(peak, x);
        }
        const double step = local.LastSpan;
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
        const MeasuredValue finer = PlasmaPotential(lv, d1, d2, 0, lv.size() - 1, sigmaD2);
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

MeasuredValue FloatingPotential(const std::vector<double>& v, const std::vector<double>& current,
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
    MeasuredValue vf{sum / count, kNotEstimated, "V"};
    if (slopeAtCrossing != 0) {
        vf.Sigma = noiseSigma / std::fabs(slopeAtCrossing);
    }
    return vf;
}

MeasuredValue PlasmaPotential(const std::vector<double>& v, const std::vector<double>& d1,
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

namespace {
constexpr std::size_t kKeptScratch = std::size_t{1} << 16; // samples
} // namespace

TemperatureFit FitElectronTemperature(const std::vector<double>& v,
                                      const std::vector<double>& electronCurrent, double vf,
                                      double vp, const std::optional<VoltageRange>& range) {
    TemperatureFit result;
    VoltageRange chosen{std::min(vf, vp), std::max(vf, vp)};
    if (range) {
        chosen = {std::min(range->Low, range->High), std::max(range->Low, range->High)};
        result.Automatic = false;
    }
    // The usable samples (positive current, V ascending) of the range and their logarithms,
    // in scratch kept per thread: a sweep's analysis fits its temperature some thirty times.
    thread_local std::vector<double> xs, ys;
    thread_local std::vector<fit::RunningLineSums> prefix;
    struct Release { // a very long sweep does not keep its scratch
        ~Release() {
            if (xs.capacity() > kKeptScratch) {
                std::vector<double>().swap(xs);
                std::vector<double>().swap(ys);
                std::vector<fit::RunningLineSums>().swap(prefix);
            }
        }
    } release;
    {
        const auto from =
            static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), chosen.Low) - v.begin());
        const auto to =
            static_cast<std::size_t>(std::upper_bound(v.begin(), v.end(), chosen.High) - v.begin());
        // Written through plain pointers and cut to length after: growing the scratch fills
        // only what the previous fit did not reach, and shrinking it touches nothing.
        const std::size_t most = to > from ? to - from : 0;
        if (xs.size() < most) {
            xs.resize(most);
            ys.resize(most);
        }
        double* px = xs.data();
        double* py = ys.data();
        std::size_t usable = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (electronCurrent[i] > 0) {
                px[usable] = v[i];
                py[usable] = std::log(electronCurrent[i]);
                ++usable;
            }
        }
        xs.resize(usable);
        ys.resize(usable);
    }
    std::size_t first = 0, last = xs.size(); // the fitted stretch of xs
    if (!range) {
        const std::size_t count = xs.size();
        if (count < 5) {
            throw Error("между Vf и Vp слишком мало точек для температуры.");
        }
        // Prefix sums over the usable samples, relative to the first, and the sample at each
        // of the equally spaced boundaries.
        constexpr int kSegments = 20;
        constexpr int kMinSegments = 6;
        const double x0 = xs.front(), y0 = ys.front();
        prefix.resize(count + 1);
        fit::RunningLineSums running; // in registers, not read back from the table
        prefix[0] = running;
        for (std::size_t k = 0; k < count; ++k) {
            running.Add(xs[k] - x0, ys[k] - y0);
            prefix[k + 1] = running;
        }
        std::array<std::size_t, kSegments + 1> edge{};
        for (int s = 0; s <= kSegments; ++s) {
            const double at = chosen.Low + (chosen.High - chosen.Low) * s / kSegments;
            edge[static_cast<std::size_t>(s)] =
                static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), at) - xs.begin());
        }
        edge[kSegments] = count;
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
                const fit::RunningLineSums sums = prefix[to].Minus(prefix[from]);
                const double slope = sums.Slope();
                if (!(slope > 0)) {
                    continue;
                }
                const double score = std::max(sums.SlopeSigma() / slope, kStraight);
                if (score < bestScore || (score == bestScore && e - s > bestLength)) {
                    bestScore = score;
                    bestLength = e - s;
                    best = {xs[from], xs[to - 1]};
                }
            }
        }
        chosen = best;
        first = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), chosen.Low) -
                                         xs.begin());
        last = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), chosen.High) -
                                        xs.begin());
    }
    if (last < first + 3) {
        throw Error("в диапазоне температуры слишком мало точек с электронным током.");
    }
    const StraightLine line =
        fit::FitStraightLine(xs.data() + first, ys.data() + first, last - first, kProbeResiduals);
    if (!(line.Slope > 0)) {
        throw Error("ln I_e не растёт с напряжением, температура не найдена.");
    }
    result.Te = {1 / line.Slope, line.SlopeSigma / (line.Slope * line.Slope), "eV"};
    result.Range = chosen;
    result.LnIntercept = line.Intercept;
    result.Line = line;
    return result;
}

double BohmIonDensity(double ionSaturationCurrent, double te, double area, double ionMass) {
    const double bohmSpeed =
        std::sqrt(kElementaryCharge * te / (ionMass * physics::kAtomicMassUnit));
    return ionSaturationCurrent / (physics::kBohmFactor * kElementaryCharge * area * bohmSpeed);
}

const char* IonModelName(IonModel model) {
    switch (model) {
    case IonModel::OmlCylinder:
        return "oml-cyl";
    case IonModel::OmlSphere:
        return "oml-sphere";
    case IonModel::ThinSheath:
        return "sheath43";
    case IonModel::None:
        return "none";
    case IonModel::Line:
        break;
    }
    return "line";
}

std::optional<IonModel> IonModelFromName(const std::string& name) {
    for (IonModel m : {IonModel::Line, IonModel::OmlCylinder, IonModel::OmlSphere,
                       IonModel::ThinSheath, IonModel::None}) {
        if (name == IonModelName(m)) {
            return m;
        }
    }
    return std::nullopt;
}

namespace {

// The samples sorted by voltage, equal voltages averaged (an oscilloscope's quantised CH1
// repeats them), current in A.
struct Sweep {
    std::vector<double> V, I;
    std::size_t Merged = 0;
    double WhiteNoise = 0; // WhiteNoiseSigma(I), the same for every variant of the analysis
};

Sweep PrepareSweep(const IVCurve& curve, double scale) {
    std::vector<std::pair<double, double>> points;
    points.reserve(curve.Points.size());
    for (const fit::SeriesPoint& pt : curve.Points) {
        const double current = pt.Y * scale;
        if (!std::isfinite(pt.X) || !std::isfinite(current)) {
            throw Error("в кривой есть нечисловые значения.");
        }
        points.emplace_back(pt.X, current);
    }
    if (!std::is_sorted(points.begin(), points.end(),
                        [](const auto& a, const auto& b) { return a.first < b.first; })) {
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    Sweep s;
    s.V.reserve(points.size());
    s.I.reserve(points.size());
    for (std::size_t k = 0; k < points.size();) {
        std::size_t e = k + 1;
        double sum = points[k].second;
        while (e < points.size() && points[e].first == points[k].first) {
            sum += points[e++].second;
        }
        s.V.push_back(points[k].first);
        s.I.push_back(e - k > 1 ? sum / static_cast<double>(e - k) : points[k].second);
        s.Merged += e - k - 1;
        k = e;
    }
    return s;
}

// The ion current of a model, from a straight line through g(-I) against V.
struct IonFit {
    IonModel Model = IonModel::Line;
    StraightLine Line; // I against V for the line and the sphere, g(-I) for the others
    double Power() const {
        return Model == IonModel::OmlCylinder  ? 2.0
               : Model == IonModel::ThinSheath ? 4.0 / 3.0
                                               : 1.0;
    }
    bool Linear() const { return Model == IonModel::Line || Model == IonModel::OmlSphere; }
    double Current(double v) const {
        if (Model == IonModel::None) {
            return 0;
        }
        const double y = Line.Intercept + Line.Slope * v;
        return Linear() ? y : -std::pow(std::max(y, 0.0), 1 / Power());
    }
    double Slope(double v) const { // dI/dV
        if (Model == IonModel::None) {
            return 0;
        }
        if (Linear()) {
            return Line.Slope;
        }
        const double y = Line.Intercept + Line.Slope * v;
        return y > 0 ? -std::pow(y, 1 / Power() - 1) / Power() * Line.Slope : 0.0;
    }
    double CurrentSigma(double v) const {
        if (Model == IonModel::None) {
            return 0;
        }
        const double sy = Line.ValueSigma(v);
        if (Linear()) {
            return sy;
        }
        const double y = Line.Intercept + Line.Slope * v;
        return y > 0 ? std::pow(y, 1 / Power() - 1) / Power() * sy : 0.0;
    }
    // Through the first `count` samples, where the ion current is all there is.
    void Fit(const std::vector<double>& v, const std::vector<double>& current, std::size_t count) {
        if (Linear()) {
            Line = fit::FitStraightLine(v.data(), current.data(), count, kProbeResiduals);
            return;
        }
        std::vector<double> y(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double x = -current[i];
            y[i] = (x < 0 ? -1.0 : 1.0) * std::pow(std::fabs(x), Power());
        }
        Line = fit::FitStraightLine(v.data(), y.data(), count, kProbeResiduals);
    }
};

BiMaxwellianFit FitTwoGroups(const std::vector<double>& v, const std::vector<double>& electron,
                             const std::vector<double>& noise, double vf, double vp,
                             const TemperatureFit& single) {
    BiMaxwellianFit out;
    out.Range = {vf, vp};
    std::vector<double> x, y, w;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] >= vf && v[i] <= vp && noise[i] > 0) {
            x.push_back(v[i] - vp);
            y.push_back(electron[i]);
            w.push_back(1 / noise[i]);
        }
    }
    const std::size_t m = x.size();
    if (m < 16 || !(single.Te.Value > 0)) {
        return out;
    }
    const auto one = [](const std::array<double, 2>& q, double xi, std::array<double, 2>& g) {
        const double e = std::exp(q[0] + q[1] * xi);
        g = {e, xi * e};
        return e;
    };
    const auto two = [](const std::array<double, 4>& q, double xi, std::array<double, 4>& g) {
        const double c = std::exp(q[0] + q[1] * xi), h = std::exp(q[2] + q[3] * xi);
        g = {c, xi * c, h, xi * h};
        return c + h;
    };
    const double k = 1 / single.Te.Value;
    const fit::LevenbergMarquardtFit<2> f1 =
        fit::FitLevenbergMarquardt<2>(x, y, w, {single.LnIntercept + vp * k, k}, one);
    // Starting lines: the upper and the lower third of the region on the log scale.
    auto startLine = [&](std::size_t from, std::size_t to) -> std::optional<StraightLine> {
        std::vector<double> xs, ys;
        for (std::size_t i = from; i < to; ++i) {
            if (y[i] > 0) {
                xs.push_back(x[i]);
                ys.push_back(std::log(y[i]));
            }
        }
        if (xs.size() < 3) {
            return std::nullopt;
        }
        try {
            return fit::FitStraightLine(xs.data(), ys.data(), xs.size(), kProbeResiduals);
        } catch (const Error&) {
            return std::nullopt;
        }
    };
    const auto upper = startLine(2 * m / 3, m);
    const auto lower = startLine(0, m / 3);
    if (!f1.Ok || !upper || !lower || !(upper->Slope > 0) || !(lower->Slope > 0)) {
        return out;
    }
    std::array<double, 4> start = {upper->Intercept, upper->Slope, lower->Intercept,
                                   std::min(lower->Slope, 0.5 * upper->Slope)};
    fit::LevenbergMarquardtFit<4> f2 = fit::FitLevenbergMarquardt<4>(x, y, w, start, two);
    if (!f2.Ok) {
        return out;
    }
    std::array<double, 4>& q = f2.Q;
    if (q[1] < q[3]) {
        f2.Swap(0, 2);
        f2.Swap(1, 3);
    }
    if (!(q[1] > 0 && q[3] > 0) || !(f2.Ssr < f1.Ssr)) {
        return out;
    }
    fit::SmallMatrix<4> cov{};
    if (!fit::Covariance(f2, f2.Ssr / static_cast<double>(m - 4), cov) || !(cov[1][1] > 0) ||
        !(cov[3][3] > 0)) {
        return out; // the two groups cannot be told apart
    }
    out.Cold = {1 / q[1], std::sqrt(std::max(cov[1][1], 0.0)) / (q[1] * q[1]), "eV"};
    out.Hot = {1 / q[3], std::sqrt(std::max(cov[3][3], 0.0)) / (q[3] * q[3]), "eV"};
    // A group's current at Vp is e n A sqrt(e T / 2 pi m_e): n is proportional to I / sqrt(T).
    const double nc = std::exp(q[0]) * std::sqrt(q[1]), nh = std::exp(q[2]) * std::sqrt(q[3]);
    const double share = nh / (nc + nh);
    const double f = share * (1 - share);
    const std::array<double, 4> g = {-f, -f * 0.5 / q[1], f, f * 0.5 / q[3]};
    double var = 0;
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = 0; b < 4; ++b) {
            var += g[a] * cov[a][b] * g[b];
        }
    }
    out.HotShare = {share, std::sqrt(std::max(var, 0.0)), ""};
    out.FStatistic = ((f1.Ssr - f2.Ssr) / 2) / (f2.Ssr / static_cast<double>(m - 4));
    try {
        out.PValue = alglib::fcdistribution(2, static_cast<alglib::ae_int_t>(m - 4),
                                            std::max(out.FStatistic, 0.0));
    } catch (const alglib::ap_error&) {
        out.PValue = kNotEstimated;
    }
    out.Preferred = out.PValue < 1e-3 && out.Hot.Value > 1.2 * out.Cold.Value &&
                    out.HotShare.Value > 0 && out.HotShare.Value < 1 &&
                    out.HotShare.Value > 2 * out.HotShare.Sigma;
    return out;
}

// The knee: where the exponential ln I_e = c + V / Te meets the straight line through ln I_e
// above Vp (from a quarter Te above it, where the knee's rounding has passed).
MeasuredValue KneePotential(const std::vector<double>& v, const std::vector<double>& electron,
                            double vp, const TemperatureFit& t, std::size_t& count) {
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] >= vp + 0.25 * t.Te.Value && electron[i] > 0) {
            xs.push_back(v[i]);
            ys.push_back(std::log(electron[i]));
        }
    }
    count = xs.size();
    if (xs.size() < 3 || !(t.Te.Value > 0)) {
        return {kNotEstimated, kNotEstimated, "V"};
    }
    StraightLine sat;
    try {
        sat = fit::FitStraightLine(xs.data(), ys.data(), xs.size(), kProbeResiduals);
    } catch (const Error&) {
        return {kNotEstimated, kNotEstimated, "V"};
    }
    const double d = t.Line.Slope - sat.Slope;
    if (!(d > 0)) {
        return {kNotEstimated, kNotEstimated, "V"};
    }
    const double at = (sat.Intercept - t.Line.Intercept) / d;
    const double a = sat.ValueSigma(at), b = t.Line.ValueSigma(at);
    return {at, std::sqrt(a * a + b * b) / d, "V"};
}

std::size_t IndexAt(const std::vector<double>& v, double x) {
    return std::min<std::size_t>(
        static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin()),
        v.size() - 1);
}

// Vp of a noisy copy of the sweep: the full window's crossing near the first estimate, then
// the narrower windows, computed only around it.
double LocalPlasmaPotential(const std::vector<double>& v, const std::vector<double>& current,
                            double vp, int half, int order, const std::vector<double>& c,
                            double noise) {
    const std::size_t n = v.size();
    const std::size_t h = static_cast<std::size_t>(half);
    const std::size_t at = IndexAt(v, vp);
    const std::size_t reach = std::max<std::size_t>(h / 4, 8);
    const std::size_t from = std::max(h, at > reach ? at - reach : 0);
    const std::size_t to = std::min(n - h - 1, at + reach);
    if (to <= from + 2) {
        return vp;
    }
    const std::vector<double> sums = WindowSums(current, c, from - h, to - from + 1);
    LocalDerivatives local;
    FillLocalDerivatives(v, sums, from, to, half, local);
    const MeasuredValue first =
        PlasmaPotential(local.V, local.D1, local.D2, 0, local.V.size() - 1, 0);
    return RefinePlasmaPotential(v, current, first, half, order, noise).Value;
}

// The first `count` draws of the noise the copies of a sweep are made with. One fixed seed, so
// every sweep takes the same stream: it is drawn once per thread and extended as needed, up to
// a megabyte or two; a longer one is drawn into `own`.
const double* NormalDraws(std::size_t count, std::vector<double>& own) {
    struct Stream {
        std::mt19937 Random{20261213};
        std::normal_distribution<double> Normal{0.0, 1.0};
        std::vector<double> Drawn;
        void Draw(std::vector<double>& to, std::size_t count) {
            while (to.size() < count) {
                to.push_back(Normal(Random));
            }
        }
    };
    constexpr std::size_t kKeptDraws = 1 << 18;
    if (count > kKeptDraws) {
        Stream fresh;
        own.reserve(count);
        fresh.Draw(own, count);
        return own.data();
    }
    thread_local Stream kept;
    kept.Draw(kept.Drawn, count);
    return kept.Drawn.data();
}

// Vf and Vp are not linear in the samples (crossings, the choice of window): their
// statistical sigma is the spread over copies of the sweep with the noise drawn again.
void BootstrapPotentials(const std::vector<double>& v, const std::vector<double>& current,
                         const std::vector<double>& noise, int half, int order,
                         const std::vector<double>& c, double globalNoise, ProbeParameters& p) {
    constexpr int kCopies = 8;
    const std::size_t n = current.size();
    std::vector<double> own;
    const double* draws = NormalDraws(kCopies * n, own);
    std::vector<double> copy(n);
    std::vector<double> vf, vp;
    for (int k = 0; k < kCopies; ++k) {
        const double* z = draws + static_cast<std::size_t>(k) * n;
        for (std::size_t i = 0; i < n; ++i) {
            copy[i] = current[i] + noise[i] * z[i];
        }
        try {
            vf.push_back(FloatingPotential(v, copy).Value);
        } catch (const Error&) {
        }
        try {
            vp.push_back(LocalPlasmaPotential(v, copy, p.PlasmaPotential.Value, half, order, c,
                                              globalNoise));
        } catch (const Error&) {
        }
    }
    const auto spread = [](const std::vector<double>& x) {
        if (x.size() < 4) {
            return kNotEstimated;
        }
        double mean = 0;
        for (double a : x) {
            mean += a;
        }
        mean /= static_cast<double>(x.size());
        double var = 0;
        for (double a : x) {
            var += (a - mean) * (a - mean);
        }
        return std::sqrt(var / static_cast<double>(x.size() - 1));
    };
    const double sf = spread(vf), sp = spread(vp);
    if (std::isfinite(sf)) {
        p.FloatingPotential.Sigma = sf;
    }
    if (std::isfinite(sp)) {
        p.PlasmaPotential.Sigma = sp;
    }
}

// fit::ToSingle without a call for the values a float holds, as every sample of a sweep does.
float Single(double x) {
    return std::fabs(x) <= std::numeric_limits<float>::max() ? static_cast<float>(x)
                                                             : fit::ToSingle(x);
}

// `full` false: the values only, for the method's variants (no sigmas, no two groups). With
// `potentials`, its Vf, Vp and distribution are taken as they are and only the ion current,
// Te and the knee are fitted again (the variants of the fit ranges need no filter).
ProbeParameters AnalyseSweep(const Sweep& sweep, const ProbeSettings& settings, bool full,
                             const ProbeParameters* potentials = nullptr) {
    ProbeParameters p;
    p.Settings = settings;
    p.AveragedDuplicates = sweep.Merged;
    const std::vector<double>& v = sweep.V;
    const std::vector<double>& current = sweep.I;
    const std::size_t n = v.size();
    const int order = settings.Smoothing.PolynomialOrder;
    const int half = settings.Smoothing.Window / 2;
    const std::size_t h = static_cast<std::size_t>(half);
    const double step = (v.back() - v.front()) / static_cast<double>(n - 1);
    if (!(step > 0)) {
        throw Error("напряжение не растёт вдоль кривой.");
    }
    fit::PointArray points;
    std::vector<double> d2;
    std::vector<double> c, noise;
    if (potentials != nullptr) {
        p.CurrentNoise = potentials->CurrentNoise;
        p.PlasmaPotential = potentials->PlasmaPotential;
        p.FloatingPotential = potentials->FloatingPotential;
        p.ElectronDensity = potentials->ElectronDensity;
        p.EffectiveTemperature = potentials->EffectiveTemperature;
        p.DistributionWindow = potentials->DistributionWindow;
    } else {
        points.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            points[i] = {Single(v[i]), Single(current[i])};
        }
        p.CurrentNoise = sweep.WhiteNoise;
        // The local noise feeds only the sigmas, which the variants do not take.
        if (full || !(p.CurrentNoise > 0)) {
            noise = LocalNoiseSigma(current, std::max<std::size_t>(h, 16));
        }
        if (!(p.CurrentNoise > 0)) {
            // Quantised samples: most second differences vanish, the local rms does not.
            std::vector<double> sorted = noise;
            auto mid = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
            std::nth_element(sorted.begin(), mid, sorted.end());
            p.CurrentNoise = *mid;
        }
        d2 = fit::SavGolDerivative(points, settings.Smoothing.Window, order, 2);
        c = SecondDerivativeCoefficients(half, order);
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
        p.PlasmaPotential =
            RefinePlasmaPotential(v, current, PlasmaPotential(v, d1, d2, h, n - h - 1, sigmaD2),
                                  half, order, p.CurrentNoise);
        p.FloatingPotential = FloatingPotential(v, current);
    }
    const double vf = p.FloatingPotential.Value;
    const double vp = p.PlasmaPotential.Value;
    if (!(vf < vp)) {
        throw Error("плавающий потенциал не ниже потенциала плазмы.");
    }

    // The ion current and the temperature depend on each other: the electron current reaches
    // below Vf, so its exponential, once known, is taken off before the ion fit.
    IonFit ion;
    ion.Model = settings.Ion;
    std::vector<double> electron(n);
    std::vector<double> ionTarget(n);
    double te = 0, lnI0 = 0;
    // The variants only measure a spread: four passes and a ten-thousandth do for them.
    const int passes = full ? 12 : 4;
    const double settled = full ? 1e-9 : 1e-4;
    for (int pass = 0; pass < passes; ++pass) {
        if (ion.Model != IonModel::None) {
            // The ion region is always the first samples of the sweep.
            std::size_t region = 0;
            if (te > 0) {
                while (region < n && v[region] <= vf - settings.IonFitMargin * te) {
                    ++region;
                }
            }
            if (region < 10) {
                std::size_t below = 0;
                while (below < n && v[below] < vf) {
                    ++below;
                }
                region = std::min(std::max<std::size_t>(below / 2, 2), n);
            }
            for (std::size_t i = 0; i < region; ++i) {
                ionTarget[i] = current[i] - (te > 0 ? std::exp(lnI0 + v[i] / te) : 0.0);
            }
            ion.Fit(v, ionTarget, region);
        }
        if (ion.Linear()) {
            // The line's current as Current gives it, in vector lanes.
            const double a = ion.Line.Intercept, b = ion.Line.Slope;
            for (std::size_t i = 0; i < n; ++i) {
                electron[i] = current[i] - (a + b * v[i]);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                electron[i] = current[i] - ion.Current(v[i]);
            }
        }
        p.Temperature = FitElectronTemperature(v, electron, vf, vp, settings.TeFitRange);
        const double previous = te;
        te = p.Temperature.Te.Value;
        lnI0 = p.Temperature.LnIntercept;
        if (ion.Model == IonModel::None || std::fabs(te - previous) <= settled * te) {
            break;
        }
    }
    p.IonLine = ion.Line;
    // The ion line's own error reaches Te through I_e: Te again with the line one sigma up.
    if (full && ion.Model != IonModel::None) {
        std::vector<double> shifted(n);
        for (std::size_t i = 0; i < n; ++i) {
            shifted[i] = electron[i] - ion.CurrentSigma(v[i]);
        }
        try {
            const TemperatureFit moved =
                FitElectronTemperature(v, shifted, vf, vp, p.Temperature.Range);
            const double dt = moved.Te.Value - te;
            if (std::isfinite(dt)) {
                p.Temperature.Te.Sigma = std::hypot(p.Temperature.Te.Sigma, dt);
            }
        } catch (const Error&) {
        }
    }
    if (ion.Model == IonModel::OmlCylinder) {
        // Orbit-limited: I_i^2 = (2 / pi^2) (e A n)^2 e (Vp - V) / M, so n follows from the
        // slope of I_i^2; the current quoted is the one drawn at Vf.
        p.IonSaturationCurrent = {-ion.Current(vf), ion.CurrentSigma(vf), "A"};
        const double mass = settings.IonMass * physics::kAtomicMassUnit;
        const double b = std::fabs(ion.Line.Slope);
        const double ni = physics::kPi / (kElementaryCharge * settings.ProbeArea) *
                          std::sqrt(mass * b / (2 * kElementaryCharge));
        const double rel = b > 0 ? 0.5 * ion.Line.SlopeSigma / b : kNotEstimated;
        p.IonDensity = {ion.Line.Slope < 0 ? ni : -ni, ni * rel, "m^-3"};
    } else if (ion.Model != IonModel::None) {
        // Taken where the sheath is thinnest, so that its growth with the bias does not count.
        p.IonSaturationCurrent = {-ion.Current(vp), ion.CurrentSigma(vp), "A"};
        const double iis = p.IonSaturationCurrent.Value;
        p.IonDensity = {BohmIonDensity(iis, te, settings.ProbeArea, settings.IonMass),
                        kNotEstimated, "m^-3"};
        const double relI = p.IonSaturationCurrent.Sigma / iis;
        const double relT = p.Temperature.Te.Sigma / (2 * te);
        p.IonDensity.Sigma = std::fabs(p.IonDensity.Value) * std::sqrt(relI * relI + relT * relT);
    }
    if (full) {
        BootstrapPotentials(v, current, noise, half, order, c, p.CurrentNoise, p);
    }

    std::size_t kneeCount = 0;
    p.KneePotential = KneePotential(v, electron, vp, p.Temperature, kneeCount);
    if (potentials != nullptr) {
        return p;
    }
    if (full) {
        p.TwoGroups = FitTwoGroups(v, electron, noise, vf, vp, p.Temperature);
    }

    // The distribution needs a whole window around every sample below Vp; where Vp lies
    // closer to the end than that, the window is narrowed to what fits.
    const std::size_t below = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), vp) -
                                                       v.begin()); // samples below Vp
    std::size_t hd = h;
    if (below > 0 && below - 1 + h > n - 1) {
        hd = n - below; // (below - 1) + hd == n - 1
        if (2 * hd + 1 < static_cast<std::size_t>(order) + 2) {
            const int largest = 2 * static_cast<int>(n - below);
            throw Error("выше Vp только " + std::to_string(n - below) +
                        " точек: окно фильтра для функции распределения не помещается (наибольшее "
                        "окно, которое помещается: " +
                        std::to_string(std::max(largest, 0)) + ").");
        }
    }
    p.DistributionWindow = static_cast<int>(2 * hd);
    const std::vector<double> d2n =
        hd == h ? d2 : fit::SavGolDerivative(points, p.DistributionWindow, order, 2);
    const std::vector<double> cn =
        hd == h ? c : fit::SavGolCoefficients(static_cast<int>(hd), static_cast<int>(hd), order, 2);
    double normN = 0;
    for (double x : cn) {
        normN += x * x;
    }
    const double sigmaD2n = p.CurrentNoise * 2 * std::sqrt(normN) / (step * step);

    double density = 0, meanEnergy = 0;
    if (full) {
        p.Distribution = DruyvesteynDistribution(v, d2n, hd, vp, settings.ProbeArea, sigmaD2n,
                                                 density, meanEnergy);
    } else {
        // The variants measure ne and Teff only: the same sums without the distribution.
        DruyvesteynMoments(v, d2n, hd, vp, settings.ProbeArea, density, meanEnergy);
    }
    p.ElectronDensity = {density, kNotEstimated, "m^-3"};
    p.EffectiveTemperature = {2.0 / 3.0 * meanEnergy, kNotEstimated, "eV"};
    // The noise of ne and Teff: both are linear sums of the d2 samples (Teff to first order),
    // so their sigma follows from the filter's coefficients and the local noise.
    const std::size_t count = p.Distribution.Energy.size();
    if (full && count > 0 && density != 0) {
        std::vector<double> wn(count), wt(count), gain(count);
        const double kd = DruyvesteynFactor(settings.ProbeArea);
        const auto& e = p.Distribution.Energy;
        for (std::size_t j = 0; j < count; ++j) {
            const double left = j == 0 ? 0.0 : e[j - 1];
            const double right = j + 1 < count ? e[j + 1] : e[j];
            const double weight = 0.5 * (right - left) * kd * std::sqrt(e[j]);
            const std::size_t i = count - 1 - j + hd;
            wn[j] = weight;
            wt[j] = weight * (e[j] - meanEnergy) * (2.0 / 3.0) / density;
            const double span = (v[i + hd] - v[i - hd]) / (2.0 * static_cast<double>(hd));
            gain[j] = 2 / (span * span);
            if (p.CurrentNoise > 0) {
                p.Distribution.EedfSigma[j] *= noise[i] / p.CurrentNoise;
            }
        }
        const auto [sigmaN, sigmaT] = LinearSumSigmas(wn, wt, count - 1 + hd, gain, cn, hd, noise);
        p.ElectronDensity.Sigma = sigmaN;
        p.EffectiveTemperature.Sigma = sigmaT;
        // Where Vp sits moves the energy zero under the whole distribution.
        const double sVp = p.PlasmaPotential.Sigma;
        if (sVp > 0 && std::isfinite(sVp)) {
            double nUp = 0, mUp = 0, nDown = 0, mDown = 0;
            DruyvesteynMoments(v, d2n, hd, vp + sVp, settings.ProbeArea, nUp, mUp);
            DruyvesteynMoments(v, d2n, hd, vp - sVp, settings.ProbeArea, nDown, mDown);
            const double dn = 0.5 * std::fabs(nUp - nDown);
            const double dt = std::fabs(mUp - mDown) / 3.0;
            if (std::isfinite(dn)) {
                p.ElectronDensity.Sigma = std::hypot(p.ElectronDensity.Sigma, dn);
            }
            if (std::isfinite(dt)) {
                p.EffectiveTemperature.Sigma = std::hypot(p.EffectiveTemperature.Sigma, dt);
            }
        }
    }

    // What makes a value doubtful.
    auto flag = [&](std::string text) { p.Flags.push_back(std::move(text)); };
    if (hd < h) {
        flag("окно для ФРЭЭ сужено до " + std::to_string(2 * hd + 1) + ": выше Vp мало точек");
    }
    if (ion.Model != IonModel::None && ion.Line.Count < 8) {
        flag("мало точек для ионного тока: " + std::to_string(ion.Line.Count));
    }
    if (p.Temperature.Line.Count < 8) {
        flag("мало точек для Te: " + std::to_string(p.Temperature.Line.Count));
    }
    if (kneeCount < 8) {
        flag("мало точек насыщения: " + std::to_string(kneeCount));
    }
    const VoltageRange& r = p.Temperature.Range;
    if (r.Low < vf - 2 * te || r.High > vp + 2 * te) {
        flag("диапазон Te выходит за Vf…Vp больше чем на 2·Te");
    }
    return p;
}

// The uncertainty a method's choices add: the largest change over smoothing windows 0.7 and
// 1.4 times as wide, ion fit margins of 1.5 and 3 Te, and the Te range cut by 15 % at
// either end. Added to each sigma in quadrature and kept apart in Systematic.
void AddSystematics(ProbeParameters& p, const Sweep& sweep, const ProbeSettings& settings) {
    std::vector<ProbeSettings> variants; // each filtered anew
    std::vector<ProbeSettings> fits;     // Vf, Vp and the distribution kept
    const int order = settings.Smoothing.PolynomialOrder;
    for (double f : {0.7, 1.4}) {
        ProbeSettings s = settings;
        s.Smoothing.Window = static_cast<int>(std::lround(settings.Smoothing.Window * f));
        if (2 * (s.Smoothing.Window / 2) + 1 <= static_cast<int>(sweep.V.size()) &&
            s.Smoothing.Window / 2 >= (order + 1) / 2 + 1) {
            variants.push_back(s);
        }
    }
    if (settings.Ion != IonModel::None) {
        for (double margin : {1.5, 3.0}) {
            ProbeSettings s = settings;
            s.IonFitMargin = margin;
            fits.push_back(s);
        }
    }
    const VoltageRange r = p.Temperature.Range;
    const double cut = 0.15 * (r.High - r.Low);
    for (const VoltageRange& range :
         {VoltageRange{r.Low + cut, r.High}, VoltageRange{r.Low, r.High - cut}}) {
        ProbeSettings s = settings;
        s.TeFitRange = range;
        fits.push_back(s);
    }
    std::vector<ProbeParameters> runs;
    for (ProbeSettings& s : variants) {
        s.Systematics = false;
        try {
            runs.push_back(AnalyseSweep(sweep, s, false));
        } catch (const Error&) {
        }
    }
    for (ProbeSettings& s : fits) {
        s.Systematics = false;
        try {
            runs.push_back(AnalyseSweep(sweep, s, false, &p));
        } catch (const Error&) {
        }
    }
    const auto spread = [&](MeasuredValue ProbeParameters::*field) {
        MeasuredValue& q = p.*field;
        double most = 0;
        bool any = false;
        for (const ProbeParameters& run : runs) {
            const double d = std::fabs((run.*field).Value - q.Value);
            if (std::isfinite(d)) {
                most = std::max(most, d);
                any = true;
            }
        }
        if (any && std::isfinite(q.Value)) {
            q.Systematic = most;
            q.Sigma = std::hypot(std::isfinite(q.Sigma) ? q.Sigma : 0.0, most);
        }
    };
    for (MeasuredValue ProbeParameters::*field :
         {&ProbeParameters::FloatingPotential, &ProbeParameters::PlasmaPotential,
          &ProbeParameters::KneePotential, &ProbeParameters::IonSaturationCurrent,
          &ProbeParameters::ElectronDensity, &ProbeParameters::EffectiveTemperature,
          &ProbeParameters::IonDensity}) {
        spread(field);
    }
    // Te sits one level down.
    double most = 0;
    bool any = false;
    for (const ProbeParameters& run : runs) {
        const double d = std::fabs(run.Temperature.Te.Value - p.Temperature.Te.Value);
        if (std::isfinite(d)) {
            most = std::max(most, d);
            any = true;
        }
    }
    if (any) {
        MeasuredValue& te = p.Temperature.Te;
        te.Systematic = most;
        te.Sigma = std::hypot(std::isfinite(te.Sigma) ? te.Sigma : 0.0, most);
    }
}

// Flags that need the final values; a sigma of exactly zero is not an uncertainty.
void FinalFlags(ProbeParameters& p) {
    auto flag = [&](std::string text) { p.Flags.push_back(std::move(text)); };
    const double te = p.Temperature.Te.Value;
    const double ne = p.ElectronDensity.Value, ni = p.IonDensity.Value;
    if (p.IonSaturationCurrent.Value < 0) {
        flag("Iis < 0");
    }
    if (ni < 0) {
        flag("ni < 0");
    }
    if (p.EffectiveTemperature.Value <= 0) {
        flag("Teff ≤ 0");
    }
    if (ne > 0 && ni > 0 && (ne > 2 * ni || ni > 2 * ne)) {
        flag("ne и ni различаются больше чем вдвое");
    }
    if (std::fabs(p.KneePotential.Value - p.PlasmaPotential.Value) > te / 2) {
        flag("Vp по изгибу и по dI/dV различаются больше чем на Te/2");
    }
    if (p.AveragedDuplicates > 0) {
        flag("усреднены повторы напряжения: " + std::to_string(p.AveragedDuplicates) + " точек");
    }
    bool zero = false;
    for (MeasuredValue* q :
         {&p.FloatingPotential, &p.PlasmaPotential, &p.KneePotential, &p.Temperature.Te,
          &p.IonSaturationCurrent, &p.ElectronDensity, &p.EffectiveTemperature, &p.IonDensity,
          &p.TwoGroups.Cold, &p.TwoGroups.Hot, &p.TwoGroups.HotShare}) {
        if (q->Sigma == 0 && std::isfinite(q->Value)) {
            q->Sigma = kNotEstimated;
            zero = true;
        }
    }
    if (zero) {
        flag("σ не оценена: шум не виден");
    }
}

} // namespace

ProbeParameters AnalyseProbeCurve(const IVCurve& curve, const ProbeSettings& settings) {
    const auto fail = [&](const std::string& why) -> Error {
        return Error("Кривая \"" + curve.Title + "\": " + why);
    };
    CheckSmoothingSettings(settings.Smoothing);
    if (settings.Smoothing.PolynomialOrder < 2) {
        throw fail("для второй производной порядок полинома должен быть не меньше 2.");
    }
    if (!(settings.ProbeArea > 0) || !(settings.IonMass > 0) || !(settings.CurrentPerUnit > 0) ||
        !std::isfinite(settings.ProbeArea) || !std::isfinite(settings.IonMass) ||
        !std::isfinite(settings.CurrentPerUnit)) {
        throw fail("площадь зонда, масса иона и масштаб тока должны быть положительны.");
    }
    if (!(settings.IonFitMargin >= 0) || !std::isfinite(settings.IonFitMargin)) {
        throw fail("запас ионной области должен быть неотрицательным числом.");
    }
    CheckCurveFitsWindow(curve, settings.Smoothing.Window, settings.Smoothing.PolynomialOrder);
    try {
        Sweep sweep = PrepareSweep(curve, settings.CurrentPerUnit);
        sweep.WhiteNoise = WhiteNoiseSigma(sweep.I);
        if (sweep.Merged > 0) {
            IVCurve merged;
            merged.Title = curve.Title;
            merged.Points = std::vector<fit::SeriesPoint>(sweep.V.size());
            CheckCurveFitsWindow(merged, settings.Smoothing.Window,
                                 settings.Smoothing.PolynomialOrder);
        }
        ProbeParameters p = AnalyseSweep(sweep, settings, true);
        if (settings.Systematics) {
            AddSystematics(p, sweep, settings);
        }
        FinalFlags(p);
        return p;
    } catch (const Error& e) {
        const std::string what = e.what();
        if (what.rfind("Кривая \"", 0) == 0) {
            throw;
        }
        throw fail(what);
    }
}

} // namespace kestrane::iv
