// The Boltzmann plot of each spectrum's peaks: ln Z against F(K).
#pragma once

#include "curves/coefficient_table.h"
#include "error.h"
#include "fit/series_model.h"
#include "peaks/peak_intensity.h"
#include "peaks/peak_types.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrane {

struct CurvePoint {
    double X = 0; // F(K)
    double Y = 0; // ln Z
};

// ln Z of one line, Z = k · I / S / ((row + firstK − 0.5) · 2 + 1), where the divisor is 2K
// for K = firstK + row; Z and the logarithm to the base 2.718281828 are taken in extended
// precision. Throws kestrane::Error "Floating point division by zero" or "Invalid floating
// point operation" where the division or the logarithm is undefined.
double CurveLnZ(double k, double S, double I, int row, float firstK);

// Calls add(F(K), ln Z, line row) for every peak whose line has coefficients and that
// keep(peak) takes, in the peaks' order. Throws as CurveLnZ does, the message naming the line
// and the spectrum.
template <class Add, class Keep>
void ForEachCurvePoint(const CurvePeaks& peaks, const CoefficientTable& table, float firstK,
                       Add&& add, Keep&& keep) {
    for (const PeakPoint& peak : peaks.Points) {
        const int row = peak.LineRow - 1;
        if (row < 0 || row >= table.CoefficientCount() || !keep(peak)) {
            continue;
        }
        const CoefficientRow& c = table.Rows[static_cast<std::size_t>(row)];
        double lnZ = 0;
        try {
            lnZ = CurveLnZ(c.k, c.S, peak.Y, row, firstK);
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + " (линия " + std::to_string(peak.LineRow) +
                        ", спектр \"" + peaks.Title + "\")");
        }
        add(c.FK, lnZ, peak.LineRow);
    }
}

template <class Add>
void ForEachCurvePoint(const CurvePeaks& peaks, const CoefficientTable& table, float firstK,
                       Add&& add) {
    ForEachCurvePoint(peaks, table, firstK, std::forward<Add>(add),
                      [](const PeakPoint&) { return true; });
}

// The points of one spectrum's curve. Each peak takes the coefficient row of its own line
// (line row L uses row L − 1); a line without a peak adds no point, nor does a line whose
// row is not in the table. Throws as CurveLnZ does.
std::vector<CurvePoint> CurvePoints(const CurvePeaks& peaks, const CoefficientTable& table,
                                    float firstK);

// "Рассчитать температурные кривые": empties the chart (curves and fit lines), then adds one
// curve per entry of the peak table, in its order, with the entry's title and colour.
// Returns false when the peak table is empty, so the caller can hide the window and show
// "Отсутствуют данные пиков". A failing point throws as CurveLnZ does: the curves built
// before stay and the curve in progress is dropped.
bool BuildCurves(fit::SeriesModel& chart, const std::vector<CurvePeaks>& peakTable,
                 const CoefficientTable& table, float firstK,
                 PeakIntensityRule rule = PeakIntensityRule::HighestSample);

// Whether the curves take this peak. The baseline and area rules can give an unresolved line
// an intensity of 0 or less, which has no logarithm: with those rules such peaks are left out
// (and named in the results); with the highest sample they stay, and the curves fail on them
// as they always did.
bool KeptByRule(const PeakPoint& peak, PeakIntensityRule rule);
// The lines KeptByRule leaves out of each entry of the peak table.
std::vector<std::vector<int>> LinesLeftOutByRule(const std::vector<CurvePeaks>& peakTable,
                                                 PeakIntensityRule rule);

inline constexpr const char* kNoPeakDataText = "Отсутствуют данные пиков";

} // namespace kestrane
