// The temperature of one fit line of a Boltzmann plot, with its uncertainty.
//
// The fit takes the points as the curves window fits them (rounded to single precision) and
// solves the least-squares line in closed form (fit/straight_line.h), as its files were first
// written: the legend titles' solver (fit::FitLine, ALGLIB's arithmetic) agrees with it to
// about 1e-13 relative, not always to the bit. With the sums and
// σ_slope of that module and SST = Σ (yᵢ − ȳ)²:
//   R² = 1 − SSR / SST
//   T = −c₂ / Slope (K),  σ_T = T · σ_slope / |Slope|
// The confidence interval comes from the slope's: Slope ± t · σ_slope with t the two-sided
// Student quantile for n − 2 degrees of freedom, mapped through T = −c₂ / slope. It is not
// symmetric about T; its upper end is infinite when the interval of the slope reaches 0.
#pragma once

#include "fit/fit_types.h"
#include "physics/measured_value.h"

#include <span>
#include <string>
#include <vector>

namespace kestrane {

inline constexpr double kDefaultConfidence = 0.95;

// The statistics of one straight-line fit; Valid is false without a fit (fewer than two
// points, or the solver failed).
struct LineRegression {
    bool Valid = false;
    int Points = 0;
    double Slope = 0;
    double Intercept = 0;
    double SlopeError = 0; // NaN with two points: no degree of freedom is left
    double InterceptError = 0;
    double RSquared = 0; // NaN when every y is the same
    double ResidualSum = 0;
    double FromX = 0; // the fitted range of F(K)
    double ToX = 0;
};

LineRegression RegressLine(const fit::PointArray& points);
LineRegression RegressLine(std::span<const fit::PointF> points);

// The two-sided Student t quantile: P(|t| ≤ q) = confidence for `dof` degrees of freedom.
double StudentQuantile(int dof, double confidence);

// T ± σ_T in kelvin (Sigma: the standard uncertainty, NaN with two points), with the fit and
// the interval it comes from.
struct TemperatureResult : physics::MeasuredValue {
    TemperatureResult() : MeasuredValue{0, 0, "K"} {}

    bool Valid = false;  // a temperature exists: at least two points and a falling line
    std::string Problem; // why not, for the user, when Valid is false
    double Low = 0;      // the confidence interval of T; NaN with two points
    double High = 0;     // +∞ when the slope's interval reaches 0
    double Confidence = kDefaultConfidence;
    double InverseA = 0; // 1/A = −1/Slope, in cm⁻¹, as the fit titles show it
    LineRegression Fit;
    // The settings that made it, where a group of a curve was fitted: the point numbers
    // (from 1) and the lines left out among them.
    int GroupFrom = 0;
    int GroupTo = 0;
    std::vector<int> LeftOutLines;
};

inline constexpr const char* kTooFewPointsText = "меньше двух точек";
inline constexpr const char* kNotFallingText = "наклон не отрицателен";

TemperatureResult TemperatureFromFit(const LineRegression& fit,
                                     double confidence = kDefaultConfidence);
TemperatureResult FitTemperature(const fit::PointArray& points,
                                 double confidence = kDefaultConfidence);

} // namespace kestrane
