// Least-squares straight lines: standard errors, the array fits and ALGLIB's solver.
#include "fit/straight_line.h"

#include "error.h"

#include <libalglib/interpolation.h>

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

bool FitLine(const PointArray& points, FittedLine& Fit) {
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
