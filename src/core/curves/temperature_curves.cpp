// The Boltzmann plot of each spectrum's peaks.
#include "curves/temperature_curves.h"

#include "error.h"
#include "two_threads.h"

#include <cmath>
#include <exception>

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

bool KeptByRule(const PeakPoint& peak, PeakIntensityRule rule) {
    return rule == PeakIntensityRule::HighestSample || peak.Y > 0;
}

std::vector<std::vector<int>> LinesLeftOutByRule(const std::vector<CurvePeaks>& peakTable,
                                                 PeakIntensityRule rule) {
    std::vector<std::vector<int>> lines(peakTable.size());
    for (std::size_t i = 0; i < peakTable.size(); ++i) {
        for (const PeakPoint& p : peakTable[i].Points) {
            if (!KeptByRule(p, rule)) {
                lines[i].push_back(p.LineRow);
            }
        }
    }
    return lines;
}

namespace {

// The curve of one entry, its points those the rule keeps; throws as CurveLnZ does.
fit::Series BuildCurve(const CurvePeaks& peaks, const CoefficientTable& table, float firstK,
                       PeakIntensityRule rule) {
    std::vector<fit::SeriesPoint> points;
    points.reserve(peaks.Points.size());
    ForEachCurvePoint(
        peaks, table, firstK,
        [&](double fk, double lnZ, int) {
            points.push_back({fk, lnZ});
        },
        [rule](const PeakPoint& p) { return KeptByRule(p, rule); });
    fit::Series curve;
    curve.Title = peaks.Title;
    curve.Color = peaks.Color;
    curve.Kind = fit::SeriesKind::Line;
    curve.SetPoints(std::move(points)); // the chart keeps its points in ascending x
    return curve;
}

} // namespace

bool BuildCurves(fit::SeriesModel& chart, const std::vector<CurvePeaks>& allPeaks,
                 const CoefficientTable& table, float firstK, PeakIntensityRule rule) {
    chart.Clear();
    if (allPeaks.empty()) {
        return false;
    }
    // The curves are built side by side, then go on the chart in the table's order up to the
    // first that failed, as the entry-by-entry command left them.
    std::vector<fit::Series> curves(allPeaks.size());
    std::vector<std::exception_ptr> failures(allPeaks.size());
    ForEachOnTwoThreads(allPeaks.size(), kTwoThreadItems, 32, [&](std::size_t i) {
        try {
            curves[i] = BuildCurve(allPeaks[i], table, firstK, rule);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    chart.Items.reserve(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (failures[i]) {
            std::rethrow_exception(failures[i]);
        }
        chart.Append(std::move(curves[i]));
    }
    return true;
}

} // namespace kestrane
