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

namespace {

bool DroppedByRule(const PeakPoint& peak, PeakIntensityRule rule) {
    return rule != PeakIntensityRule::HighestSample && !(peak.Y > 0);
}

} // namespace

std::vector<CurvePeaks> PeaksForCurves(const std::vector<CurvePeaks>& peakTable,
                                       PeakIntensityRule rule) {
    std::vector<CurvePeaks> kept = peakTable;
    if (rule == PeakIntensityRule::HighestSample) {
        return kept;
    }
    for (CurvePeaks& peaks : kept) {
        std::erase_if(peaks.Points, [rule](const PeakPoint& p) { return DroppedByRule(p, rule); });
    }
    return kept;
}

std::vector<std::vector<int>> LinesLeftOutByRule(const std::vector<CurvePeaks>& peakTable,
                                                 PeakIntensityRule rule) {
    std::vector<std::vector<int>> lines(peakTable.size());
    for (std::size_t i = 0; i < peakTable.size(); ++i) {
        for (const PeakPoint& p : peakTable[i].Points) {
            if (DroppedByRule(p, rule)) {
                lines[i].push_back(p.LineRow);
            }
        }
    }
    return lines;
}

bool BuildCurves(fit::SeriesModel& chart, const std::vector<CurvePeaks>& allPeaks,
                 const CoefficientTable& table, float firstK, PeakIntensityRule rule) {
    chart.Clear();
    if (allPeaks.empty()) {
        return false;
    }
    const std::vector<CurvePeaks> peakTable = PeaksForCurves(allPeaks, rule);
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
