// Least-squares straight lines: standard errors, the array fits and ALGLIB's solver.
#include "fit/straight_line.h"

#include "error.h"

#include <libalglib/interpolation.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrane::fit {

double StraightLine::ValueSigma(double x) const {
    const double var =
        InterceptSigma * InterceptSigma + x * x * SlopeSigma * SlopeSigma + 2 * x * Covariance;
    return std::sqrt(std::max(0.0, var));
}

void SetStandardErrors(StraightLine& line, const CentredSums& sums, double noFreedom) {
    if (sums.Count <= 2) {
        line.SlopeSigma = noFreedom;
        line.InterceptSigma = noFreedom;
        line.Covariance = noFreedom;
        return;
    }
    const double s2 = line.ResidualSum / static_cast<double>(sums.Count - 2);
    line.SlopeSigma = std::sqrt(s2 / sums.Sxx);
    line.InterceptSigma = std::sqrt(s2 * (1.0 / sums.Weight + sums.MeanX * sums.MeanX / sums.Sxx));
    line.Covariance = -sums.MeanX * s2 / sums.Sxx;
}

namespace {

template <class W>
StraightLine FitArrays(const double* x, const double* y, W w, std::size_t n, ResidualOrder order) {
    if (n < 2) {
        throw Error("Для прямой нужно не меньше двух точек.");
    }
    const auto xAt = [x](std::size_t i) { return x[i]; };
    const auto yAt = [y](std::size_t i) { return y[i]; };
    const CentredSums sums = SumsAboutMeans(n, xAt, yAt, w);
    if (!(sums.Sxx > 0)) {
        throw Error("Для прямой нужны точки с разными X.");
    }
    return FitStraightLine(sums, xAt, yAt, w, order, 0.0);
}

} // namespace

StraightLine FitStraightLine(const double* x, const double* y, std::size_t n, ResidualOrder order) {
    return FitArrays(
        x, y, [](std::size_t) { return 1.0; }, n, order);
}

StraightLine FitWeightedLine(const double* x, const double* y, const double* w, std::size_t n,
                             ResidualOrder order) {
    return FitArrays(
        x, y, [w](std::size_t i) { return w[i]; }, n, order);
}

namespace {

// The solver's constants and helpers as it defines them: each step below rounds as its own.
constexpr double kSolverEpsilon = 5E-16;
constexpr double kSolverSmallest = 1E-300 / kSolverEpsilon; // at or below: it rescales
constexpr double kSolverLargest = 1E300 * kSolverEpsilon;   // at or above: it rescales

double Larger(double a, double b) {
    return a > b ? a : b;
}

double Square(double v) {
    return v * v;
}

// The solver's elementary reflection of x[1..n] (x[0] unused), which leaves beta in x[1] and
// the reflector's tail in x[2..n]. False where the solver would rescale x first.
bool GenerateReflection(double* x, std::size_t n, double& tau) {
    tau = 0;
    if (n <= 1) {
        return true;
    }
    double mx = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        mx = Larger(std::fabs(x[j]), mx);
    }
    if (mx != 0 && (mx <= kSolverSmallest || mx >= kSolverLargest)) {
        return false;
    }
    const double alpha = x[1];
    double xnorm = 0;
    if (mx != 0) {
        for (std::size_t j = 2; j <= n; ++j) {
            xnorm = xnorm + Square(x[j] / mx);
        }
        xnorm = std::sqrt(xnorm) * mx;
    }
    if (xnorm == 0) {
        return true;
    }
    mx = Larger(std::fabs(alpha), std::fabs(xnorm));
    double beta = -mx * std::sqrt(Square(alpha / mx) + Square(xnorm / mx));
    if (alpha < 0) {
        beta = -beta;
    }
    tau = (beta - alpha) / beta;
    const double v = 1 / (alpha - beta);
    for (std::size_t j = 2; j <= n; ++j) {
        x[j] = x[j] * v;
    }
    x[1] = beta;
    return true;
}

// H = I - tau v vᵀ applied from the left to rows `from`… of the columns c0 (and c1 where given),
// with v = t[1…]: the solver's product Hᵀ·C first, then its rank-one update, both row by row.
void ApplyReflection(double tau, const double* t, std::size_t from, std::size_t n, double* c0,
                     double* c1) {
    if (tau == 0) {
        return;
    }
    double w0 = 0;
    double w1 = 0;
    for (std::size_t r = 0; r + from < n; ++r) {
        const double v = 1.0 * t[1 + r];
        w0 = w0 + v * c0[from + r];
        if (c1 != nullptr) {
            w1 = w1 + v * c1[from + r];
        }
    }
    for (std::size_t r = 0; r + from < n; ++r) {
        const double s = -tau * t[1 + r];
        c0[from + r] += s * w0;
        if (c1 != nullptr) {
            c1[from + r] += s * w1;
        }
    }
}

// sqrt(ALGLIB's machine epsilon): at or below this condition estimate it solves by SVD.
const double kSvdThreshold = std::sqrt(kSolverEpsilon);

} // namespace

bool FitLineTwoColumns(const PointF* points, std::size_t n, FittedLine& Fit) {
    if (n < 2 || n > kTwoColumnPoints) {
        return false;
    }
    constexpr std::size_t kMax = kTwoColumnPoints;
    std::array<double, kMax> x;
    std::array<double, kMax> y;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(points[i].X) * 1.0;
        y[i] = points[i].Y;
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            return false;
        }
    }
    // QR of the n×2 design [1, x], one Householder reflection per column.
    std::array<double, kMax> a0;
    std::array<double, kMax> a1;
    std::array<double, kMax + 1> t;
    a0.fill(1);
    std::copy_n(x.begin(), n, a1.begin());
    std::copy_n(a0.begin(), n, t.begin() + 1);
    double tau0 = 0;
    if (!GenerateReflection(t.data(), n, tau0)) {
        return false;
    }
    std::copy_n(t.begin() + 1, n, a0.begin());
    t[1] = 1;
    ApplyReflection(tau0, t.data(), 0, n, a1.data(), nullptr);
    std::copy_n(a1.begin() + 1, n - 1, t.begin() + 1);
    double tau1 = 0;
    if (!GenerateReflection(t.data(), n - 1, tau1)) {
        return false;
    }
    std::copy_n(t.begin() + 1, n - 1, a1.begin() + 1);
    const double r00 = a0[0];
    const double r01 = a1[0];
    const double r11 = a1[1];

    // The solver's condition estimate is a lower bound of the norms, so it never falls below
    // the true reciprocal condition number (less rounding): well above the threshold its
    // branch is certain; anywhere near, the solver decides.
    const double normR = Larger(std::fabs(r00) + std::fabs(r01), std::fabs(r11));
    const double normInverse =
        Larger(1 / std::fabs(r00) + std::fabs(r01) / (std::fabs(r00) * std::fabs(r11)),
               1 / std::fabs(r11));
    const double rcond = 1 / (normR * normInverse);
    if (!(rcond > 2 * kSvdThreshold)) {
        return false;
    }

    // Q (n×2) from the reflectors, last first, then Qᵀy.
    std::array<double, kMax> q0{};
    std::array<double, kMax> q1{};
    q0[0] = 1;
    q1[1] = 1;
    std::copy_n(a1.begin() + 1, n - 1, t.begin() + 1);
    t[1] = 1;
    ApplyReflection(tau1, t.data(), 1, n, q0.data(), q1.data());
    std::copy_n(a0.begin(), n, t.begin() + 1);
    t[1] = 1;
    ApplyReflection(tau0, t.data(), 0, n, q0.data(), q1.data());
    double b0 = 0;
    double b1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = 1.0 * y[i];
        b0 += v * q0[i];
        b1 += v * q1[i];
    }

    const double c1 = b1 / r11;
    double dot = 0;
    dot += r01 * c1;
    const double c0 = (b0 - dot) / r00;

    double relative = 0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0;
        v += 1.0 * c0;
        v += x[i] * c1;
        if (y[i] != 0) {
            relative = relative + std::fabs(v - y[i]) / std::fabs(y[i]);
            ++counted;
        }
    }
    if (counted != 0) {
        relative = relative / static_cast<double>(counted);
    }
    Fit.Slope = c1;
    Fit.Intercept = c0;
    Fit.Err = relative;
    return true;
}

bool FitLine(const PointArray& points, FittedLine& Fit) {
    // The solver allocates a dozen arrays and estimates errors nobody reads: the same
    // arithmetic on the stack costs a small fraction of it. What the stack path declines
    // (empty or non-finite input among it) the solver answers or refuses as it always did.
    return FitLineTwoColumns(points.data(), points.size(), Fit) || FitLineBySolver(points, Fit);
}

bool FitLineBySolver(const PointArray& points, FittedLine& Fit) {
    const auto n = static_cast<alglib::ae_int_t>(points.size());
    if (n == 0) {
        return false;
    }
    for (const PointF& p : points) {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            throw Error("Invalid floating point operation");
        }
    }
    constexpr alglib::ae_int_t m = 2;
    alglib::real_1d_array y;
    alglib::real_2d_array f;
    y.setlength(n);
    f.setlength(n, m);
    for (alglib::ae_int_t i = 0; i < n; ++i) {
        const PointF& p = points[static_cast<std::size_t>(i)];
        y[i] = p.Y;
        f[i][0] = 1;
        for (alglib::ae_int_t j = 1; j < m; ++j) {
            f[i][j] = static_cast<double>(p.X) * f[i][j - 1];
        }
    }
    alglib::ae_int_t info = 0;
    alglib::real_1d_array c;
    alglib::lsfitreport report;
    try {
        alglib::lsfitlinear(y, f, n, m, info, c, report);
    } catch (const alglib::ap_error& e) {
        throw Error(e.msg);
    }
    if (info < 0) {
        return false;
    }
    Fit.Slope = c[1];
    Fit.Intercept = c[0];
    Fit.Err = report.avgrelerror;
    return true;
}

} // namespace kestrane::fit
