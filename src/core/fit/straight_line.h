// Least-squares straight lines y = Intercept + Slope · x, the one place the core fits them:
// the sums about the means (optionally weighted), the closed-form line with the standard
// errors of its coefficients and their covariance, running sums for scanning many sub-ranges
// at once, and ALGLIB's solver that the legend titles of fit lines are made with.
//
// Over n points (xᵢ, yᵢ) with weights wᵢ (all 1 when unweighted) and W = Σ wᵢ:
//   x̄ = Σ wᵢxᵢ / W,  ȳ = Σ wᵢyᵢ / W
//   Sxx = Σ wᵢ(xᵢ − x̄)²,  Sxy = Σ wᵢ(xᵢ − x̄)(yᵢ − ȳ),  Syy = Σ wᵢ(yᵢ − ȳ)²
//   Slope = Sxy / Sxx,  Intercept = ȳ − Slope · x̄
//   SSR = Σ wᵢ rᵢ²,  rᵢ = yᵢ − ŷᵢ,  s² = SSR / (n − 2)
//   σ_slope = √(s² / Sxx),  σ_intercept = √(s² (1/W + x̄² / Sxx)),  cov = −x̄ s² / Sxx
// The weights are relative (s² scales them), so weights all equal to one give the unweighted
// fit to the bit. The sums are taken in two passes: F(K) runs to thousands of cm⁻¹ while ln Z
// changes in its third digit, and uncentred sums would cancel most of the slope away.
#pragma once

#include "fit/fit_types.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrane::fit {

// The sums of one point set about its means.
struct CentredSums {
    std::size_t Count = 0;
    double Weight = 0; // W; the count when unweighted
    double MeanX = 0;
    double MeanY = 0;
    double Sxx = 0;
    double Sxy = 0;
    double Syy = 0;

    double Slope() const { return Sxy / Sxx; }
    double Intercept() const { return MeanY - Slope() * MeanX; }
    // Σ wᵢ rᵢ² of the least-squares line from the sums alone, never below 0: cheap where many
    // splits of the same points are compared. Syy when every x is the same.
    double ResidualFromSums() const {
        return Sxx == 0 ? Syy : std::max(0.0, Syy - Sxy * Sxy / Sxx);
    }
};

// x(i), y(i) and w(i) give point i's coordinates and weight as double.
template <class X, class Y, class W> CentredSums SumsAboutMeans(std::size_t n, X x, Y y, W w) {
    CentredSums s;
    s.Count = n;
    for (std::size_t i = 0; i < n; ++i) {
        const double wi = w(i);
        s.Weight += wi;
        s.MeanX += wi * x(i);
        s.MeanY += wi * y(i);
    }
    s.MeanX /= s.Weight;
    s.MeanY /= s.Weight;
    for (std::size_t i = 0; i < n; ++i) {
        const double wi = w(i);
        const double dx = x(i) - s.MeanX;
        const double dy = y(i) - s.MeanY;
        s.Sxx += wi * dx * dx;
        s.Sxy += wi * dx * dy;
        s.Syy += wi * dy * dy;
    }
    return s;
}

template <class X, class Y> CentredSums SumsAboutMeans(std::size_t n, X x, Y y) {
    return SumsAboutMeans(n, x, y, [](std::size_t) { return 1.0; });
}

// The order a residual is evaluated in; the two differ in the last bit. Each caller keeps the
// order its results were first written with.
enum class ResidualOrder {
    LineFirst,      // y − (Slope · x + Intercept): the line as it is drawn
    InterceptFirst, // y − Intercept − Slope · x
};

struct StraightLine {
    double Slope = 0;
    double Intercept = 0;
    double SlopeSigma = 0;
    double InterceptSigma = 0;
    double Covariance = 0; // of slope and intercept
    double ResidualSum = 0;
    std::size_t Count = 0;

    double At(double x) const { return Slope * x + Intercept; }
    double ValueSigma(double x) const; // of Intercept + Slope · x
};

template <class X, class Y, class W>
double ResidualSum(const StraightLine& line, std::size_t n, X x, Y y, W w, ResidualOrder order) {
    double ssr = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = order == ResidualOrder::LineFirst
                             ? y(i) - (line.Slope * x(i) + line.Intercept)
                             : y(i) - line.Intercept - line.Slope * x(i);
        ssr += w(i) * r * r;
    }
    return ssr;
}

// Sets SlopeSigma, InterceptSigma and Covariance from line.ResidualSum and the sums; with two
// points no degree of freedom is left and they become `noFreedom`.
void SetStandardErrors(StraightLine& line, const CentredSums& sums, double noFreedom);

// The line through centred sums and its residuals; Sxx must be positive.
template <class X, class Y, class W>
StraightLine FitStraightLine(const CentredSums& s, X x, Y y, W w, ResidualOrder order,
                             double noFreedom) {
    StraightLine line;
    line.Count = s.Count;
    line.Slope = s.Slope();
    line.Intercept = s.Intercept();
    line.ResidualSum = ResidualSum(line, s.Count, x, y, w, order);
    SetStandardErrors(line, s, noFreedom);
    return line;
}

// Needs two distinct x; throws kestrane::Error otherwise. Two points give σ = 0.
StraightLine FitStraightLine(const double* x, const double* y, std::size_t n,
                             ResidualOrder order = ResidualOrder::LineFirst);
// The same with relative weights w (> 0).
StraightLine FitWeightedLine(const double* x, const double* y, const double* w, std::size_t n,
                             ResidualOrder order = ResidualOrder::LineFirst);

// Running sums of a line fit, kept relative to a reference point so that the sums of squares
// do not cancel; the difference of two prefixes fits the points between them in O(1).
struct RunningLineSums {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    void Add(double x, double y) {
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
    }
    RunningLineSums Minus(const RunningLineSums& o) const {
        return {n - o.n, sx - o.sx, sy - o.sy, sxx - o.sxx, sxy - o.sxy, syy - o.syy};
    }
    double Sxx() const { return sxx - sx * sx / n; }
    double Sxy() const { return sxy - sx * sy / n; }
    double Slope() const { return Sxy() / Sxx(); }
    double Residual() const { return std::max(0.0, syy - sy * sy / n - Slope() * Sxy()); }
    double SlopeSigma() const { return std::sqrt(Residual() / (n - 2) / Sxx()); }
};

// The line a legend title shows: ALGLIB's lsfitlinear over the basis 1, x.
struct FittedLine {
    double Slope = 0;
    double Intercept = 0;
    double Err = 0; // mean of |fit - y| / |y| over the points whose y is not 0
};

// Leaves Fit untouched and returns false when there is no point or the solver reports
// failure. Infinite or NaN values throw kestrane::Error. The solver also takes points that
// all share one x (it gives its minimum-norm line).
bool FitLine(const PointArray& points, FittedLine& Fit);

// The two halves FitLine chooses between, kept apart so that they can be held to each other.
// FitLineBySolver always calls ALGLIB. FitLineTwoColumns repeats, operation for operation, the
// solver's Householder path for the basis 1, x, and returns false without touching Fit where
// it cannot be sure of the solver's branch or of its own stack room: under two or above
// kTwoColumnPoints points, a nearly singular R, values that the solver would rescale, or
// values that are not finite.
inline constexpr std::size_t kTwoColumnPoints = 64;
bool FitLineBySolver(const PointArray& points, FittedLine& Fit);
bool FitLineTwoColumns(const PointF* points, std::size_t n, FittedLine& Fit);

} // namespace kestrane::fit
