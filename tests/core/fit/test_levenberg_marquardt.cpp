// The fit's shortcuts (normal sums only for steps taken, refused trials cut short) leave every
// step as the plain method takes it.
#include "fit/levenberg_marquardt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace kestrane::fit {
namespace {

// The method as documented, every trial a full pass with its sums.
template <std::size_t N, class Model>
LevenbergMarquardtFit<N> PlainFit(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& w, std::array<double, N> q,
                                  Model model, const LevenbergMarquardtOptions& options) {
    // Each pass computes SSR, JᵀJ and Jᵀr at r. The residual is (model − y)·w, so JᵀJ carries w²
    // per point and Jᵀr carries w times the weighted residual.
    const auto pass = [&](const std::array<double, N>& r, SmallMatrix<N>& jtj,
                          std::array<double, N>& jtr) {
        double ssr = 0;
        jtj = {};
        jtr = {};
        std::array<double, N> g{};
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double res = (model(r, x[i], g) - y[i]) * w[i];
            ssr += res * res;
            for (std::size_t a = 0; a < N; ++a) {
                jtr[a] += g[a] * w[i] * res;
                for (std::size_t b = 0; b < N; ++b) {
                    jtj[a][b] += g[a] * g[b] * w[i] * w[i];
                }
            }
        }
        return ssr;
    };
    LevenbergMarquardtFit<N> out;
    std::array<double, N> jtr{};
    // This is the starting damping: it rises tenfold on each refused trial and falls tenfold on
    // each accepted one.
    double lambda = 1e-3;
    double ssr = pass(q, out.Jtj, jtr);
    // A start whose SSR is not finite returns before Ok is set true.
    if (!std::isfinite(ssr)) {
        return out;
    }
    for (int iteration = 0; iteration < options.MaxIterations; ++iteration) {
        SmallMatrix<N> damped = out.Jtj;
        for (std::size_t a = 0; a < N; ++a) {
            // The damping scales the diagonal by 1 + λ rather than adding λ to it.
            damped[a][a] *= 1 + lambda;
        }
        std::array<double, N> step = jtr;
        // The damped system is solved for the step in place. A singular system ends the loop, and
        // the current parameters are still returned with Ok set.
        if (!SolveSmall(damped, step)) {
            break;
        }
        std::array<double, N> trial = q;
        for (std::size_t a = 0; a < N; ++a) {
            // The step is subtracted because the residual is model − y, so the step points along
            // +Jᵀr.
            trial[a] -= step[a];
        }
        SmallMatrix<N> trialJtj;
        std::array<double, N> trialJtr;
        const double trialSsr = pass(trial, trialJtj, trialJtr);
        if (std::isfinite(trialSsr) && trialSsr < ssr) {
            // The drop is compared with Settled · ssr before ssr is replaced. With Settled = 0, an
            // accepted step always lowers SSR, so the drop is positive and the run never settles
            // early.
            const bool settled = ssr - trialSsr <= options.Settled * ssr;
            q = trial;
            ssr = trialSsr;
            // JᵀJ is taken only from an accepted trial, so the returned JᵀJ always belongs to the
            // returned Q.
            out.Jtj = trialJtj;
            jtr = trialJtr;
            // The floor of 1e-12 keeps λ from reaching zero after many accepted steps.
            lambda = std::max(lambda / 10, 1e-12);
            if (settled) {
                break;
            }
        } else if ((lambda *= 10) > options.MaxDamping) {
            break;
        }
    }
    out.Q = q;
    out.Ssr = ssr;
    out.Ok = true;
    return out;
}

template <class T> bool SameBits(const T& a, const T& b) {
    // memcmp compares bit patterns, so any rounding difference fails, and so does +0 against −0,
    // which == would let through.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FitLevenbergMarquardt, SameStepsAsThePlainMethod) {
    std::vector<double> x, y, w;
    for (int i = 0; i < 400; ++i) {
        const double xi = -4.0 + 0.01 * i;
        x.push_back(xi);
        // The data are two exponentials plus small sine noise.
        y.push_back(std::exp(0.5 + 1.5 * xi) + std::exp(-2.0 + 0.4 * xi) +
                    2e-3 * std::sin(23.0 * i));
        // The weights stay between about 0.952 and 1.053, so they enter every sum without
        // dominating it.
        w.push_back(1.0 / (1.0 + 0.05 * std::cos(7.0 * i)));
    }
    // The model returns its value at xi and fills g with its gradient with respect to q.
    const auto model = [](const std::array<double, 4>& q, double xi, std::array<double, 4>& g) {
        const double c = std::exp(q[0] + q[1] * xi), h = std::exp(q[2] + q[3] * xi);
        g = {c, xi * c, h, xi * h};
        return c + h;
    };
    // Near and far starts (far ones refuse many steps), settled early and late.
    const std::array<double, 4> starts[] = {
        {0.4, 1.4, -2.1, 0.5}, {3.0, 0.2, -4.0, 3.0}, {-1.0, 3.0, 1.0, 0.1}, {0, 0, 0, 0}};
    for (const auto& start : starts) {
        // 1e-7 lets runs stop once the gain becomes small, while 0 never settles, so those runs go
        // on to MaxIterations or the damping limit.
        for (double settled : {1e-7, 0.0}) {
            const LevenbergMarquardtOptions options{.MaxIterations = 60, .Settled = settled};
            const LevenbergMarquardtFit<4> fast =
                FitLevenbergMarquardt<4>(x, y, w, start, model, options);
            const LevenbergMarquardtFit<4> plain = PlainFit<4>(x, y, w, start, model, options);
            EXPECT_TRUE(SameBits(fast.Q, plain.Q)) << start[0] << " " << settled;
            EXPECT_TRUE(SameBits(fast.Ssr, plain.Ssr)) << start[0] << " " << settled;
            EXPECT_TRUE(SameBits(fast.Jtj, plain.Jtj)) << start[0] << " " << settled;
        }
    }
}

TEST(FitLevenbergMarquardt, JtjIsTheSolutionsAfterRefusedSteps) {
    // Two exponentials from a poor start: steps are refused on the way, and the runs cut
    // short stop on one.
    std::vector<double> x, y, w;
    for (int i = 0; i < 300; ++i) {
        const double xi = -3.0 + 0.01 * i;
        x.push_back(xi);
        y.push_back(std::exp(1.0 + 2.0 * xi) + std::exp(-1.0 + 0.5 * xi) +
                    1e-3 * std::sin(37.0 * i));
        w.push_back(1.0 + 0.1 * std::cos(11.0 * i));
    }
    std::array<double, 4> last{};
    const auto model = [&](const std::array<double, 4>& q, double xi, std::array<double, 4>& g) {
        // This records the parameters of the most recent evaluation, which is where the fit ended.
        last = q;
        const double c = std::exp(q[0] + q[1] * xi), h = std::exp(q[2] + q[3] * xi);
        g = {c, xi * c, h, xi * h};
        return c + h;
    };
    int endedOnRefusal = 0;
    // Every cap from 1 to 40 iterations is tried, so some runs stop right after a refused trial.
    for (int iterations = 1; iterations <= 40; ++iterations) {
        const LevenbergMarquardtFit<4> f = FitLevenbergMarquardt<4>(
            x, y, w, {3.0, 0.2, -4.0, 3.0}, model, {.MaxIterations = iterations, .Settled = 0});
        ASSERT_TRUE(f.Ok);
        // If the last evaluated parameters differ from the returned ones, the final trial was
        // refused. This has to be read before the recount below calls model again and overwrites
        // last.
        endedOnRefusal += last != f.Q ? 1 : 0;
        // JᵀJ at the returned parameters, summed the plain way.
        SmallMatrix<4> jtj{};
        double ssr = 0;
        std::array<double, 4> g{};
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double res = (model(f.Q, x[i], g) - y[i]) * w[i];
            ssr += res * res;
            for (std::size_t a = 0; a < 4; ++a) {
                // Only the upper triangle is summed, and both [a][b] and [b][a] are checked
                // against it, so the returned JᵀJ must be symmetric.
                for (std::size_t b = a; b < 4; ++b) {
                    jtj[a][b] += g[a] * g[b] * w[i] * w[i];
                }
            }
        }
        // Equality is exact: the returned SSR must be the plain recount at the returned
        // parameters, not the SSR of a refused trial.
        EXPECT_EQ(ssr, f.Ssr) << iterations;
        for (std::size_t a = 0; a < 4; ++a) {
            for (std::size_t b = 0; b < 4; ++b) {
                EXPECT_EQ(f.Jtj[a][b], jtj[std::min(a, b)][std::max(a, b)])
                    << iterations << ": " << a << ", " << b;
            }
        }
    }
    // At least two of the forty runs must end on a refusal, so the case this test is about really
    // occurs.
    EXPECT_GE(endedOnRefusal, 2);
}

} // namespace
} // namespace kestrane::fit
