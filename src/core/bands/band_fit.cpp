// Start values by a coarse scan, then bounded Levenberg–Marquardt, then the covariance.
#include "bands/band_fit.h"

#include "bands/band_kernels.h"

#include "error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane::bands {

namespace {

// Solves a · s = b (n × n, row-major) by Gaussian elimination with partial pivoting after
// scaling a to unit diagonal; false when singular.
bool SolveScaled(std::vector<double> a, std::vector<double>& b, std::size_t n) {
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = a[i * n + i] > 0 ? 1 / std::sqrt(a[i * n + i]) : 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            a[i * n + j] *= d[i] * d[j];
        }
        b[i] *= d[i];
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) {
                pivot = r;
            }
        }
        if (std::fabs(a[pivot * n + col]) < 1e-13) {
            return false;
        }
        if (pivot != col) {
            for (std::size_t j = 0; j < n; ++j) {
                std::swap(a[col * n + j], a[pivot * n + j]);
            }
            std::swap(b[col], b[pivot]);
        }
        for (std::size_t r = col + 1; r < n; ++r) {
            const double f = a[r * n + col] / a[col * n + col];
            for (std::size_t j = col; j < n; ++j) {
                a[r * n + j] -= f * a[col * n + j];
            }
            b[r] -= f * b[col];
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            s -= a[i * n + j] * b[j];
        }
        b[i] = s / a[i * n + i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        b[i] *= d[i];
    }
    return true;
}

double SumOfSquares(const std::vector<double>& y, const std::vector<double>& m) {
    thread_local std::vector<double> r;
    r.resize(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        r[i] = y[i] - m[i];
    }
    return Dot(r.data(), r.data(), r.size());
}

// The intensities and the baseline that best fit y for the shape parameters of p, whose
// unit shapes are `columns`.
double SolveLinear(const BandModel& model, const std::vector<double>& y, BandParameters& p,
                   std::vector<std::vector<double>> columns) {
    const std::size_t ns = model.AmplitudeCount();
    const std::size_t n = y.size();
    columns.emplace_back(n, 1.0);
    std::vector<double> lever(n);
    for (std::size_t i = 0; i < n; ++i) {
        lever[i] = model.X()[i] - model.Centre();
    }
    columns.push_back(lever);
    const std::size_t k = columns.size();
    std::vector<double> a(k * k, 0.0);
    std::vector<double> b(k, 0.0);
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = i; j < k; ++j) {
            a[i * k + j] = Dot(columns[i].data(), columns[j].data(), n);
            a[j * k + i] = a[i * k + j];
        }
        b[i] = Dot(columns[i].data(), y.data(), n);
    }
    if (!SolveScaled(a, b, k)) {
        return std::numeric_limits<double>::infinity();
    }
    for (std::size_t s = 0; s < ns; ++s) {
        p.Intensity[s] = std::max(b[s], 0.0);
    }
    p.Baseline0 = b[ns];
    p.Baseline1 = b[ns + 1];
    std::vector<double> fitted(n, 0.0);
    for (std::size_t s = 0; s < ns; ++s) {
        for (std::size_t t = 0; t < n; ++t) {
            fitted[t] += p.Intensity[s] * columns[s][t];
        }
    }
    for (std::size_t t = 0; t < n; ++t) {
        fitted[t] += p.Baseline0 + p.Baseline1 * lever[t];
    }
    return SumOfSquares(y, fitted);
}

// The damped Gauss–Newton step over the free parameters `index`, with each parameter that the
// step would take beyond a bound put on it and the others solved again with that move given:
// a step merely clamped there leaves the others moving as if it went on, and the search then
// zig-zags along the bound.
bool BoundedStep(const std::vector<double>& jtj, const std::vector<double>& jtr, double lambda,
                 const std::vector<std::size_t>& index, const std::vector<double>& p,
                 const std::vector<double>& low, const std::vector<double>& high,
                 std::vector<double>& delta) {
    const std::size_t nf = index.size();
    // The move to the bound the step would cross, or NaN where it stays within.
    const auto boundMove = [&](std::size_t a, double step) {
        const std::size_t k = index[a];
        if (p[k] + step < low[k]) {
            return low[k] - p[k];
        }
        if (p[k] + step > high[k]) {
            return high[k] - p[k];
        }
        return std::numeric_limits<double>::quiet_NaN();
    };
    std::vector<bool> held(nf, false);
    delta.assign(nf, 0.0);
    for (std::size_t a = 0; a < nf; ++a) {
        // On a bound with the descent direction Jᵀr pointing out: held from the start.
        const double move = boundMove(a, jtr[a]);
        held[a] = move == 0;
    }
    for (std::size_t round = 0; round <= nf; ++round) {
        std::vector<std::size_t> moving;
        for (std::size_t a = 0; a < nf; ++a) {
            if (!held[a]) {
                moving.push_back(a);
            }
        }
        const std::size_t m = moving.size();
        std::vector<double> damped(m * m);
        std::vector<double> step(m);
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = 0; j < m; ++j) {
                damped[i * m + j] = jtj[moving[i] * nf + moving[j]];
            }
            damped[i * m + i] *= 1 + lambda;
            step[i] = jtr[moving[i]];
            for (std::size_t h = 0; h < nf; ++h) {
                if (held[h]) {
                    step[i] -= jtj[moving[i] * nf + h] * delta[h];
                }
            }
        }
        if (m > 0 && !SolveScaled(damped, step, m)) {
            return false;
        }
        bool more = false;
        for (std::size_t i = 0; i < m; ++i) {
            delta[moving[i]] = step[i];
            const double move = boundMove(moving[i], step[i]);
            if (!std::isnan(move)) {
                held[moving[i]] = true;
                delta[moving[i]] = move;
                more = true;
            }
        }
        if (!more) {
            return true;
        }
    }
    return true;
}

// Each level's share of its species' amplitudes, with σ from their covariance (`cov` over
// the free parameters `index`).
std::vector<LevelPopulation> Shares(const BandModel& model, const std::vector<double>& p,
                                    const std::vector<std::size_t>& index,
                                    const std::vector<double>& cov) {
    const std::size_t nf = index.size();
    const auto position = [&](std::size_t k) {
        return static_cast<std::size_t>(std::find(index.begin(), index.end(), k) - index.begin());
    };
    const std::vector<int>& levels = model.AmplitudeLevels();
    std::vector<LevelPopulation> out;
    for (std::size_t a = 0; a < levels.size(); ++a) {
        const BandModel::VibLevel& level = model.Levels()[static_cast<std::size_t>(levels[a])];
        std::vector<std::size_t> same; // the amplitudes of the species
        double total = 0;
        for (std::size_t b = 0; b < levels.size(); ++b) {
            if (model.Levels()[static_cast<std::size_t>(levels[b])].Species == level.Species) {
                same.push_back(b);
                total += p[kFirstIntensity + b];
            }
        }
        LevelPopulation share;
        share.Species = level.Species;
        share.V = level.V;
        if (total > 0) {
            const double f = p[kFirstIntensity + a] / total;
            double variance = 0;
            for (std::size_t i : same) {
                const double gi = ((i == a ? 1.0 : 0.0) - f) / total;
                for (std::size_t j : same) {
                    const double gj = ((j == a ? 1.0 : 0.0) - f) / total;
                    variance +=
                        gi * gj *
                        cov[position(kFirstIntensity + i) * nf + position(kFirstIntensity + j)];
                }
            }
            share.Share = {f, std::sqrt(std::max(variance, 0.0)), "", true};
        }
        out.push_back(share);
    }
    return out;
}

} // namespace

BandFitResult FitBand(const BandModel& model, const std::vector<double>& y) {
    BandFitResult result;
    const std::vector<double>& x = model.X();
    const std::size_t n = x.size();
    const std::size_t np = model.ParameterCount();
    result.X = x;
    result.Measured = y;
    result.Points = static_cast<int>(n);
    const double step = (x.back() - x.front()) / static_cast<double>(n - 1);

    std::vector<bool> free(np, true);
    std::vector<double> low(np, -std::numeric_limits<double>::infinity());
    std::vector<double> high(np, std::numeric_limits<double>::infinity());
    low[kTrot] = 30;
    high[kTrot] = 30000;
    low[kTvib] = 300;
    high[kTvib] = 60000;
    low[kGaussWidth] = step / 4;
    high[kGaussWidth] = (x.back() - x.front()) / 4;
    low[kLorentzWidth] = 0;
    high[kLorentzWidth] = (x.back() - x.front()) / 4;
    low[kShift] = -1;
    high[kShift] = 1;
    low[kStretch] = -0.01;
    high[kStretch] = 0.01;
    for (std::size_t s = 0; s < model.AmplitudeCount(); ++s) {
        low[kFirstIntensity + s] = 0;
    }

    // Start: the best of a coarse scan of Trot, then of the width, intensities and baseline
    // solved at each.
    BandParameters best;
    best.Intensity.assign(model.AmplitudeCount(), 1.0);
    best.Tvib = 5000;
    best.GaussFwhm = 4 * step;
    best.LorentzFwhm = 0.05 * best.GaussFwhm;
    double bestSsr = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> columns;
    auto consider = [&](BandParameters trial, std::vector<std::vector<double>> shapes) {
        const double ssr = SolveLinear(model, y, trial, std::move(shapes));
        if (ssr < bestSsr) {
            bestSsr = ssr;
            best = trial;
        }
    };
    for (double trot : {300.0, 1000.0, 3000.0}) {
        BandParameters trial = best;
        trial.Trot = trot;
        model.UnitShapes(trial, columns);
        consider(trial, columns);
    }
    // The widths at one Trot: one placing of the lines for the three.
    std::vector<BandParameters> widths;
    for (double width : {2.0 * step, 8 * step, 16 * step}) {
        BandParameters trial = best;
        trial.GaussFwhm = width;
        trial.LorentzFwhm = 0.05 * width;
        widths.push_back(trial);
    }
    std::vector<std::vector<std::vector<double>>> shapes;
    model.UnitShapes(widths, shapes);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        consider(widths[k], std::move(shapes[k]));
    }
    if (model.FreePopulations() || model.VibrationalLevels(best) < 2) {
        free[kTvib] = false;
    }
    std::vector<double> p = best.Vector();
    std::vector<double> m;
    std::vector<std::vector<double>> jac;
    model.Evaluate(best, m, &jac);
    double ssr = SumOfSquares(y, m);

    std::vector<std::size_t> index; // free parameters
    for (std::size_t k = 0; k < np; ++k) {
        if (free[k]) {
            index.push_back(k);
        }
    }
    const std::size_t nf = index.size();
    const double freedom = std::max(static_cast<double>(n) - static_cast<double>(nf), 1.0);
    std::vector<double> residual(n);
    auto normal = [&](std::vector<double>& jtj, std::vector<double>& jtr) {
        jtj.assign(nf * nf, 0.0);
        jtr.assign(nf, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            residual[i] = y[i] - m[i];
        }
        for (std::size_t a = 0; a < nf; ++a) {
            const double* ca = jac[index[a]].data();
            for (std::size_t b = a; b < nf; ++b) {
                jtj[a * nf + b] = Dot(ca, jac[index[b]].data(), n);
                jtj[b * nf + a] = jtj[a * nf + b];
            }
            jtr[a] = Dot(ca, residual.data(), n);
        }
    };
    std::vector<double> jtj;
    std::vector<double> jtr;
    normal(jtj, jtr);
    double lambda = 1e-3;
    int iteration = 0;
    std::vector<double> trialModel;
    std::vector<std::vector<double>> trialJac;
    // The search ends on a change of the sum of squares, taken or promised, below 10⁻³ χ²ᵣ: the
    // parameters are then within a few hundredths of σ of the minimum. The steps near it
    // shrink only by a constant factor, as lines move between grid nodes with the shift, so a
    // tighter end only adds steps.
    bool taken = true; // the last step was taken, or none was tried yet
    for (; iteration < 200; ++iteration) {
        std::vector<double> delta;
        // After a step taken, the Gauss–Newton step's promised decrease δᵀ(2Jᵀr − JᵀJδ): below
        // the end mark the minimum is reached to within it, and no trial is needed to see it.
        if (taken && BoundedStep(jtj, jtr, 0, index, p, low, high, delta)) {
            double promised = 0;
            for (std::size_t a = 0; a < nf; ++a) {
                double curvature = 0;
                for (std::size_t b = 0; b < nf; ++b) {
                    curvature += jtj[a * nf + b] * delta[b];
                }
                promised += delta[a] * (2 * jtr[a] - curvature);
            }
            if (promised <= 1e-3 * ssr / freedom) {
                break;
            }
        }
        taken = false;
        if (!BoundedStep(jtj, jtr, lambda, index, p, low, high, delta)) {
            lambda *= 10;
            if (lambda > 1e12) {
                break;
            }
            continue;
        }
        std::vector<double> trial = p;
        for (std::size_t a = 0; a < nf; ++a) {
            const std::size_t k = index[a];
            trial[k] = std::clamp(p[k] + delta[a], low[k], high[k]);
        }
        // Most steps are taken: the Jacobian comes with the trial, not in a second pass.
        model.Evaluate(BandParameters::FromVector(trial), trialModel, &trialJac);
        const double trialSsr = SumOfSquares(y, trialModel);
        const bool settled = std::fabs(ssr - trialSsr) <= 1e-3 * ssr / freedom;
        if (std::isfinite(trialSsr) && trialSsr <= ssr) {
            p = trial;
            ssr = trialSsr;
            std::swap(m, trialModel);
            std::swap(jac, trialJac);
            normal(jtj, jtr);
            lambda = std::max(lambda / 10, 1e-12);
            taken = true;
            if (settled) {
                break;
            }
        } else {
            lambda *= 10;
            if (settled || lambda > 1e12) {
                break;
            }
        }
    }
    result.Iterations = iteration;

    const int dof = static_cast<int>(n) - static_cast<int>(nf);
    result.FreeParameters = static_cast<int>(nf);
    result.Fitted = m;
    result.Residuals.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.Residuals[i] = y[i] - m[i];
    }
    if (dof <= 0) {
        result.Problem = "отсчётов меньше, чем параметров";
        return result;
    }
    result.ReducedChiSquare = ssr / dof;
    std::vector<double> cov(nf * nf, 0.0);
    for (std::size_t c = 0; c < nf; ++c) {
        std::vector<double> e(nf, 0.0);
        e[c] = 1;
        if (!SolveScaled(jtj, e, nf)) {
            result.Problem = "параметры не определяются по спектру (вырожденная матрица)";
            return result;
        }
        for (std::size_t r = 0; r < nf; ++r) {
            cov[r * nf + c] = e[r] * result.ReducedChiSquare;
        }
    }
    std::vector<FitValue*> values = {&result.Trot,        &result.Tvib,     &result.GaussFwhm,
                                     &result.LorentzFwhm, &result.Shift,    &result.Stretch,
                                     &result.Baseline0,   &result.Baseline1};
    result.Intensity.assign(model.AmplitudeCount(), FitValue{0, 0, "", false});
    for (std::size_t s = 0; s < model.AmplitudeCount(); ++s) {
        values.push_back(&result.Intensity[s]);
    }
    std::vector<double> sigma(np, 0.0);
    for (std::size_t a = 0; a < nf; ++a) {
        sigma[index[a]] = std::sqrt(std::max(cov[a * nf + a], 0.0));
    }
    for (std::size_t k = 0; k < np; ++k) {
        values[k]->Value = p[k];
        values[k]->Sigma = sigma[k];
        values[k]->Fitted = free[k];
    }
    // Trot and the Gaussian width are both free: index positions 0 and the width's.
    const auto pos = [&](std::size_t k) {
        return static_cast<std::size_t>(std::find(index.begin(), index.end(), k) - index.begin());
    };
    const std::size_t a = pos(kTrot);
    const std::size_t b = pos(kGaussWidth);
    if (sigma[kTrot] > 0 && sigma[kGaussWidth] > 0) {
        result.TrotWidthCorrelation = cov[a * nf + b] / (sigma[kTrot] * sigma[kGaussWidth]);
    }
    if (model.FreePopulations()) {
        result.FreePopulations = true;
        result.Populations = Shares(model, p, index, cov);
    }
    result.Valid = std::isfinite(result.Trot.Value) && std::isfinite(result.Trot.Sigma);
    if (!result.Valid) {
        result.Problem = "подгонка не сошлась";
    }
    return result;
}

BandFitResult FitBand(const std::vector<BandChoice>& species, const std::vector<double>& x,
                      const std::vector<double>& y, double from, double to, bool freePopulations) {
    if (from > to) {
        std::swap(from, to);
    }
    std::vector<double> xs;
    std::vector<double> ys;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i] >= from && x[i] <= to && std::isfinite(y[i])) {
            xs.push_back(x[i]);
            ys.push_back(y[i]);
        }
    }
    if (xs.size() < 20) {
        throw Error("в диапазоне " + std::to_string(from) + " … " + std::to_string(to) +
                    " нм меньше 20 отсчётов спектра");
    }
    const BandModel model(species, xs, freePopulations);
    BandFitResult r = FitBand(model, ys);
    r.From = from;
    r.To = to;
    for (const BandChoice& c : species) {
        if (!r.Band.empty()) {
            r.Band += '+';
        }
        r.Band += c.Text();
    }
    return r;
}

} // namespace kestrane::bands
