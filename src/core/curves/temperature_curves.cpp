// The Boltzmann plot of each spectrum's peaks.
#include "curves/temperature_curves.h"

#include "error.h"

#include <cmath>

namespace kestrane {

namespace {

const char* const kDivisionByZero = "Floating point division by zero";
const char* const kInvalidOperation = "Invalid floating point operation";

// A zero divisor: x / 0 is a division by zero, 0 / 0 an invalid operation.
[[noreturn]] void ThrowDivision(long double numerator) {
    throw Error(numerator == 0 || std::isnan(numerator) ? kInvalidOperation : kDivisionByZero);
}

} // namespace

double CurveLnZ(double k, double S, double I, int row, float firstK) {
    const long double product = static_cast<long double>(k) * static_cast<long double>(I);
    if (S == 0) {
        ThrowDivision(product);
    }
    const long double divisor =
        (static_cast<long double>(row) + static_cast<long double>(firstK) - 0.5L) * 2 + 1;
    const long double quotient = product / static_cast<long double>(S);
    if (divisor == 0) {
        ThrowDivision(quotient);
    }
    const long double Z = quotient / divisor;
    if (std::isnan(Z) || Z < 0) {
        throw Error(kInvalidOperation);
    }
    if (Z == 0) {
        throw Error(kDivisionByZero); // the logarithm of zero
    }
    // The base is this ten-digit decimal, not e.
    const long double Y = std::log(Z) / std::log(2.718281828L);
    return static_cast<double>(Y);
}

std::vector<CurvePoint> CurvePoints(const CurvePeaks& peaks, const CoefficientTable& table,
                                    float firstK) {
    std::vector<CurvePoint> points;
    points.reserve(peaks.Points.size());
    ForEachCurvePoint(peaks, table, firstK, [&](double fk, double lnZ, int) {
        points.push_back({fk, lnZ});
    });
    return points;
}

bool BuildCurves(fit::SeriesModel& chart, const std::vector<CurvePeaks>& peakTable,
                 const CoefficientTable& table, float firstK) {
    chart.Clear();
    if (peakTable.empty()) {
        return false;
    }
    for (const CurvePeaks& peaks : peakTable) {
        std::vector<fit::SeriesPoint> points;
        for (const CurvePoint& p : CurvePoints(peaks, table, firstK)) {
            points.push_back({p.X, p.Y});
        }
        fit::Series curve;
        curve.Title = peaks.Title;
        curve.Color = peaks.Color;
        curve.Kind = fit::SeriesKind::Line;
        curve.SetPoints(std::move(points)); // the chart keeps its points in ascending x
        chart.Append(std::move(curve));
    }
    return true;
}

} // namespace kestrane
