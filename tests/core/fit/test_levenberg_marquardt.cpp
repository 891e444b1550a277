// The normal sums a fit returns belong to its solution, also when refused steps came last.
#include "fit/levenberg_marquardt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace kestrane::fit {
namespace {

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
        last = q;
        const double c = std::exp(q[0] + q[1] * xi), h = std::exp(q[2] + q[3] * xi);
        g = {c, xi * c, h, xi * h};
        return c + h;
    };
    int endedOnRefusal = 0;
    for (int iterations = 1; iterations <= 40; ++iterations) {
        const LevenbergMarquardtFit<4> f = FitLevenbergMarquardt<4>(
            x, y, w, {3.0, 0.2, -4.0, 3.0}, model, {.MaxIterations = iterations, .Settled = 0});
        ASSERT_TRUE(f.Ok);
        endedOnRefusal += last != f.Q ? 1 : 0;
        // JᵀJ at the returned parameters, summed the plain way.
        SmallMatrix<4> jtj{};
        double ssr = 0;
        std::array<double, 4> g{};
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double res = (model(f.Q, x[i], g) - y[i]) * w[i];
            ssr += res * res;
            for (std::size_t a = 0; a < 4; ++a) {
                for (std::size_t b = a; b < 4; ++b) {
                    jtj[a][b] += g[a] * g[b] * w[i] * w[i];
                }
            }
        }
        EXPECT_EQ(ssr, f.Ssr) << iterations;
        for (std::size_t a = 0; a < 4; ++a) {
            for (std::size_t b = 0; b < 4; ++b) {
                EXPECT_EQ(f.Jtj[a][b], jtj[std::min(a, b)][std::max(a, b)])
                    << iterations << ": " << a << ", " << b;
            }
        }
    }
    EXPECT_GE(endedOnRefusal, 2);
}

} // namespace
} // namespace kestrane::fit
