// Levenberg-Marquardt least squares for a model of a few parameters, with the small dense
// solver it steps with and the covariance at the solution.
//
// Minimises SSR(q) = Σ ((m(q, xᵢ) − yᵢ) wᵢ)² (wᵢ = 1 without weights). Each step solves
// (JᵀJ + λ diag(JᵀJ)) δ = Jᵀr and takes q − δ when SSR falls (λ / 10, not below 1e-12),
// else λ × 10. It stops when a step lowers SSR by no more than Settled × SSR, after
// MaxIterations, when λ passes MaxDamping or when the system is singular. The covariance
// is s² (JᵀJ)⁻¹ with the caller's s² (SSR / (n − N) for an unknown noise level).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace kestrane::fit {

template <std::size_t N> using SmallMatrix = std::array<std::array<double, N>, N>;

// Solves a x = b in place of b by elimination with partial pivoting; false when a is
// singular.
template <std::size_t N> bool SolveSmall(SmallMatrix<N> a, std::array<double, N>& b) {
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

struct LevenbergMarquardtOptions {
    int MaxIterations = 40;
    double Settled = 1e-7;
    double MaxDamping = 1e8;
};

template <std::size_t N> struct LevenbergMarquardtFit {
    std::array<double, N> Q{};
    double Ssr = 0;
    SmallMatrix<N> Jtj{}; // at the solution, for the covariance
    bool Ok = false;      // false when the start's SSR is not finite (Q is then all 0)

    // Exchanges parameters a and b with their rows and columns of JᵀJ.
    void Swap(std::size_t a, std::size_t b) {
        std::swap(Q[a], Q[b]);
        for (auto& row : Jtj) {
            std::swap(row[a], row[b]);
        }
        std::swap(Jtj[a], Jtj[b]);
    }
};

// model(q, x, gradient) returns m(q, x) and fills gradient with ∂m/∂q. w empty: no weights.
template <std::size_t N, class Model>
LevenbergMarquardtFit<N>
FitLevenbergMarquardt(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& w, std::array<double, N> q, Model model,
                      const LevenbergMarquardtOptions& options = {}) {
    // A trial's SSR needs the model alone; its JᵀJ and Jᵀr are summed only for a step that is
    // taken, from the gradients and residuals kept by the trial's pass (a refused step, about
    // every other one, costs no sums). Each sum still adds its terms in point order.
    const std::size_t n = x.size();
    std::vector<double> kept((N + 2) * n); // g[0] .. g[N - 1], w, residual: a column each
    // A trial is refused once its sum reaches `refused`, the SSR it must beat, whatever the
    // rest of the points add (a square is never negative and rounding never makes a sum
    // smaller): its pass stops there.
    auto residuals = [&](const std::array<double, N>& r, double refused) {
        double ssr = 0;
        std::array<double, N> g{};
        for (std::size_t i = 0; i < n; ++i) {
            const double wi = w.empty() ? 1.0 : w[i];
            const double m = model(r, x[i], g);
            const double res = (m - y[i]) * wi;
            ssr += res * res;
            for (std::size_t a = 0; a < N; ++a) {
                kept[a * n + i] = g[a];
            }
            kept[N * n + i] = wi;
            kept[(N + 1) * n + i] = res;
            if (ssr >= refused) {
                break;
            }
        }
        return ssr;
    };
    auto normalSums = [&](SmallMatrix<N>& jtj, std::array<double, N>& jtr) {
        // In locals (kept in registers), not through the caller's references.
        SmallMatrix<N> sumJtj{};
        std::array<double, N> sumJtr{};
        const double* wk = kept.data() + N * n;
        const double* rk = kept.data() + (N + 1) * n;
        for (std::size_t i = 0; i < n; ++i) {
            const double wi = wk[i], res = rk[i];
            for (std::size_t a = 0; a < N; ++a) {
                const double ga = kept[a * n + i];
                sumJtr[a] += ga * wi * res;
                for (std::size_t b = a; b < N; ++b) {
                    sumJtj[a][b] += ga * kept[b * n + i] * wi * wi;
                }
            }
        }
        // g[a] g[b] and g[b] g[a] round alike: the lower triangle is the upper's mirror.
        for (std::size_t a = 0; a < N; ++a) {
            for (std::size_t b = 0; b < a; ++b) {
                sumJtj[a][b] = sumJtj[b][a];
            }
        }
        jtj = sumJtj;
        jtr = sumJtr;
    };
    LevenbergMarquardtFit<N> out;
    std::array<double, N> jtr{};
    double lambda = 1e-3;
    double ssr = residuals(q, std::numeric_limits<double>::infinity());
    if (!std::isfinite(ssr)) {
        return out;
    }
    normalSums(out.Jtj, jtr);
    for (int iteration = 0; iteration < options.MaxIterations; ++iteration) {
        SmallMatrix<N> damped = out.Jtj;
        for (std::size_t a = 0; a < N; ++a) {
            damped[a][a] *= 1 + lambda;
        }
        std::array<double, N> stepVector = jtr;
        if (!SolveSmall(damped, stepVector)) {
            break;
        }
        std::array<double, N> trial = q;
        for (std::size_t a = 0; a < N; ++a) {
            trial[a] -= stepVector[a];
        }
        const double trialSsr = residuals(trial, ssr);
        if (std::isfinite(trialSsr) && trialSsr < ssr) {
            const bool settled = ssr - trialSsr <= options.Settled * ssr;
            q = trial;
            ssr = trialSsr;
            normalSums(out.Jtj, jtr);
            lambda = std::max(lambda / 10, 1e-12);
            if (settled) {
                break;
            }
        } else {
            lambda *= 10;
            if (lambda > options.MaxDamping) {
                break;
            }
        }
    }
    out.Q = q;
    out.Ssr = ssr;
    out.Ok = std::isfinite(ssr);
    return out;
}

// The covariance s² (JᵀJ)⁻¹, one column at a time; false when JᵀJ is singular.
template <std::size_t N>
bool Covariance(const LevenbergMarquardtFit<N>& f, double s2, SmallMatrix<N>& cov) {
    for (std::size_t col = 0; col < N; ++col) {
        std::array<double, N> e{};
        e[col] = 1;
        if (!SolveSmall(f.Jtj, e)) {
            return false;
        }
        for (std::size_t r = 0; r < N; ++r) {
            cov[r][col] = s2 * e[r];
        }
    }
    return true;
}

} // namespace kestrane::fit
