// Temperatures from fit lines, with their standard uncertainty and confidence interval.
#include "curves/temperature_fit.h"

#include "error.h"
#include "fit/straight_line.h"
#include "physics/constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <libalglib/specialfunctions.h>
#include <limits>
#include <span>

namespace kestrane {

namespace {
// NaN marks statistics that cannot be computed, such as standard errors without spread in x or R²
// when all y are equal.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
} // namespace

namespace {

// ALGLIB's least-squares line, for what the closed form does not take: points that all share
// one x (the solver still gives its minimum-norm line) and values that are not finite (it
// throws the curves window's own message).
bool SolverLine(std::span<const fit::PointF> points, double& slope, double& intercept) {
    // A false from FitLine makes RegressLine return a result that is not valid.
    fit::FittedLine line;
    if (!fit::FitLine(fit::PointArray(points.begin(), points.end()), line)) {
        return false;
    }
    slope = line.Slope;
    intercept = line.Intercept;
    return true;
}

} // namespace

LineRegression RegressLine(const fit::PointArray& points) {
    // Views the array as a span and uses the span overload.
    return RegressLine(std::span<const fit::PointF>(points));
}

LineRegression RegressLine(std::span<const fit::PointF> points) {
    LineRegression r;
    // Fewer than two points leave Valid false and every other field at its default.
    if (points.size() < 2) {
        return r;
    }
    const auto x = [points](std::size_t i) { return static_cast<double>(points[i].X); };
    const auto y = [points](std::size_t i) { return static_cast<double>(points[i].Y); };
    const auto one = [](std::size_t) { return 1.0; };
    const fit::CentredSums sums = fit::SumsAboutMeans(points.size(), x, y);
    fit::StraightLine line;
    line.Count = points.size();
    // The closed form is used only when x varies (Sxx > 0) and all three centred sums are finite;
    // otherwise the solver line is taken.
    if (sums.Sxx > 0 && std::isfinite(sums.Sxx) && std::isfinite(sums.Sxy) &&
        std::isfinite(sums.Syy)) {
        line.Slope = sums.Slope();
        line.Intercept = sums.Intercept();
    } else if (!SolverLine(points, line.Slope, line.Intercept)) {
        return r;
    }
    // The residual is summed about whichever line was chosen, with a unit weight for every point.
    line.ResidualSum =
        fit::ResidualSum(line, points.size(), x, y, one, fit::ResidualOrder::LineFirst);
    // Standard errors need spread in x; a solver line through one shared x gets NaN errors, which
    // TemperatureFromFit turns into NaN bounds.
    if (sums.Sxx > 0) {
        fit::SetStandardErrors(line, sums, kNaN);
    } else {
        line.SlopeSigma = kNaN;
        line.InterceptSigma = kNaN;
    }
    r.Valid = true;
    r.Points = static_cast<int>(points.size());
    r.Slope = line.Slope;
    r.Intercept = line.Intercept;
    r.ResidualSum = line.ResidualSum;
    // R² = 1 − residual / Syy: Syy 4 and residual 0.2 give 0.95.
    r.RSquared = sums.Syy > 0 ? 1 - line.ResidualSum / sums.Syy : kNaN;
    r.SlopeError = line.SlopeSigma;
    r.InterceptError = line.InterceptSigma;
    // FromX and ToX are the smallest and largest x, whatever the points' order.
    const auto [lo, hi] =
        std::minmax_element(points.begin(), points.end(),
                            [](const fit::PointF& a, const fit::PointF& b) { return a.X < b.X; });
    r.FromX = lo->X;
    r.ToX = hi->X;
    return r;
}

double StudentQuantile(int dof, double confidence) {
    // A dof below 1, as with fewer than three points, or a confidence outside (0, 1) gives NaN,
    // and the interval then stays NaN.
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
    // Each thread keeps its own ring of eight entries, so no lock is needed; a ninth distinct pair
    // overwrites the oldest entry.
    thread_local std::array<Known, 8> known{};
    thread_local std::size_t next = 0;
    for (const Known& k : known) {
        if (k.Dof == dof && k.Confidence == confidence) {
            return k.Quantile;
        }
    }
    double q = 0;
    try {
        // The interval is two-sided: confidence 0.95 asks for the 0.975 quantile, about 2.571 for
        // 5 degrees of freedom.
        q = alglib::invstudenttdistribution(dof, 0.5 + confidence / 2);
    } catch (const alglib::ap_error& e) {
        // ALGLIB errors come back out as kestrane::Error carrying ALGLIB's message.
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
    // A slope that is zero, positive or NaN gives no temperature, since T = c₂ / A needs A =
    // −slope > 0.
    if (!(fit.Slope < 0)) {
        t.Problem = kNotFallingText;
        return t;
    }
    t.Valid = true;
    t.InverseA = -1 / fit.Slope;
    t.Value = physics::kSecondRadiationConstant * t.InverseA;
    // σT = T · σA / |A|: a slope of −0.5 with an error of 0.05 gives a σ of 10 % of T.
    t.Sigma = t.Value * fit.SlopeError / std::abs(fit.Slope);
    const double q = StudentQuantile(fit.Points - 2, confidence);
    if (std::isnan(q) || std::isnan(fit.SlopeError)) {
        t.Low = kNaN;
        t.High = kNaN;
        return t;
    }
    // The steeper slope gives the lower temperature; when the shallow end reaches zero or above,
    // as with slope −0.5 and q · error 0.6, the upper bound is infinite.
    const double steep = fit.Slope - q * fit.SlopeError;   // the lower temperature
    const double shallow = fit.Slope + q * fit.SlopeError; // the higher one
    t.Low = -physics::kSecondRadiationConstant / steep;
    t.High = shallow < 0 ? -physics::kSecondRadiationConstant / shallow : kInfinity;
    return t;
}

TemperatureResult FitTemperature(const fit::PointArray& points, double confidence) {
    return TemperatureFromFit(RegressLine(points), confidence);
}

} // namespace kestrane
