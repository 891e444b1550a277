// Temperatures from fit lines, with their standard uncertainty and confidence interval.
#include "curves/temperature_fit.h"

#include "curves/physical_constants.h"
#include "error.h"
#include "fit/line_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <libalglib/specialfunctions.h>
#include <limits>
#include <span>

namespace kestrane {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
} // namespace

namespace {

// ALGLIB's least-squares line, for what the closed form does not take: points that all share
// one x (the solver still gives its minimum-norm line) and values that are not finite (it
// throws the curves window's own message).
bool SolverLine(std::span<const fit::PointF> points, double& slope, double& intercept) {
    fit::TLineFit line;
    if (!fit::FitLine(fit::TPointArr(points.begin(), points.end()), line)) {
        return false;
    }
    slope = line.Slope;
    intercept = line.Intercept;
    return true;
}

} // namespace

LineRegression RegressLine(const fit::TPointArr& points) {
    return RegressLine(std::span<const fit::PointF>(points));
}

LineRegression RegressLine(std::span<const fit::PointF> points) {
    LineRegression r;
    if (points.size() < 2) {
        return r;
    }
    // Centred sums over a second pass: F(K) runs to thousands of cm⁻¹ while ln Z changes in
    // its third digit, so uncentred sums would cancel most of the slope away.
    const auto n = static_cast<double>(points.size());
    double sx = 0;
    double sy = 0;
    for (const fit::PointF& p : points) {
        sx += p.X;
        sy += p.Y;
    }
    const double xm = sx / n;
    const double ym = sy / n;
    double sxx = 0;
    double sxy = 0;
    double sst = 0;
    for (const fit::PointF& p : points) {
        const double dx = p.X - xm;
        const double dy = p.Y - ym;
        sxx += dx * dx;
        sxy += dx * dy;
        sst += dy * dy;
    }
    double slope = 0;
    double intercept = 0;
    if (sxx > 0 && std::isfinite(sxx) && std::isfinite(sxy) && std::isfinite(sst)) {
        slope = sxy / sxx;
        intercept = ym - slope * xm;
    } else if (!SolverLine(points, slope, intercept)) {
        return r;
    }
    double ssr = 0;
    for (const fit::PointF& p : points) {
        const double residual = p.Y - (slope * p.X + intercept);
        ssr += residual * residual;
    }
    r.Valid = true;
    r.Points = static_cast<int>(points.size());
    r.Slope = slope;
    r.Intercept = intercept;
    r.ResidualSum = ssr;
    r.RSquared = sst > 0 ? 1 - ssr / sst : kNaN;
    if (points.size() > 2 && sxx > 0) {
        const double s2 = ssr / (n - 2);
        r.SlopeError = std::sqrt(s2 / sxx);
        r.InterceptError = std::sqrt(s2 * (1 / n + xm * xm / sxx));
    } else {
        r.SlopeError = kNaN;
        r.InterceptError = kNaN;
    }
    const auto [lo, hi] =
        std::minmax_element(points.begin(), points.end(),
                            [](const fit::PointF& a, const fit::PointF& b) { return a.X < b.X; });
    r.FromX = lo->X;
    r.ToX = hi->X;
    return r;
}

double StudentQuantile(int dof, double confidence) {
    if (dof < 1 || !(confidence > 0 && confidence < 1)) {
        return kNaN;
    }
    // A run of many spectra asks for the same few quantiles over and over, and the inverse
    // costs more than the fit it serves.
    struct Known {
        int Dof = 0;
        double Confidence = 0;
        double Quantile = 0;
    };
    thread_local std::array<Known, 8> known{};
    thread_local std::size_t next = 0;
    for (const Known& k : known) {
        if (k.Dof == dof && k.Confidence == confidence) {
            return k.Quantile;
        }
    }
    double q = 0;
    try {
        q = alglib::invstudenttdistribution(dof, 0.5 + confidence / 2);
    } catch (const alglib::ap_error& e) {
        throw Error(e.msg);
    }
    known[next] = {dof, confidence, q};
    next = (next + 1) % known.size();
    return q;
}

TemperatureResult TemperatureFromFit(const LineRegression& fit, double confidence) {
    TemperatureResult t;
    t.Fit = fit;
    t.Confidence = confidence;
    if (!fit.Valid) {
        t.Problem = kTooFewPointsText;
        return t;
    }
    if (!(fit.Slope < 0)) {
        t.Problem = kNotFallingText;
        return t;
    }
    t.Valid = true;
    t.InverseA = -1 / fit.Slope;
    t.Value = kSecondRadiationConstant * t.InverseA;
    t.Uncertainty = t.Value * fit.SlopeError / std::abs(fit.Slope);
    const double q = StudentQuantile(fit.Points - 2, confidence);
    if (std::isnan(q) || std::isnan(fit.SlopeError)) {
        t.Low = kNaN;
        t.High = kNaN;
        return t;
    }
    const double steep = fit.Slope - q * fit.SlopeError;   // the lower temperature
    const double shallow = fit.Slope + q * fit.SlopeError; // the higher one
    t.Low = -kSecondRadiationConstant / steep;
    t.High = shallow < 0 ? -kSecondRadiationConstant / shallow : kInfinity;
    return t;
}

TemperatureResult FitTemperature(const fit::TPointArr& points, double confidence) {
    return TemperatureFromFit(RegressLine(points), confidence);
}

} // namespace kestrane
