// Which line each point of the temperature curves belongs to, and the lines left out of the
// fits: the curves window's selection, kept apart from the chart so a rebuild of the curves
// keeps it.
#pragma once

#include "curves/coefficient_table.h"
#include "curves/curves_chart_operations.h"
#include "curves/temperature_results.h"
#include "fit/series_model.h"
#include "peaks/peak_intensity.h"
#include "peaks/peak_types.h"

#include <cstddef>
#include <vector>

namespace kestrane {

struct PointSelection {
    // Lines left out of every fit, by line-table row: they hold for every spectrum and every
    // rebuild of the curves.
    LineExclusion Excluded;
    // The line of each point of each curve, as the curves were last built.
    std::vector<std::vector<int>> CurveLines;
    // Per curve, the lines its peak intensity rule left out (an intensity of 0 or less).
    std::vector<std::vector<int>> LeftOutByRule;

    // Takes the lines of the curves BuildCurves makes from this peak table.
    void RecordCurves(const std::vector<CurvePeaks>& peakTable, const CoefficientTable& table,
                      float firstK, PeakIntensityRule rule = PeakIntensityRule::HighestSample);
    // The line of point `point` (from 0) of chart series `series`; 0 when unknown.
    int LineOf(std::size_t series, std::size_t point) const;
};

// The chart's curves (fit lines skipped) as Boltzmann points with their lines.
std::vector<std::vector<BoltzmannPoint>> SelectionCurves(const fit::SeriesModel& chart,
                                                         const PointSelection& selection);
// Per chart series, per point: whether it is left out (empty when nothing is).
PointsLeftOut SelectionLeftOut(const fit::SeriesModel& chart, const PointSelection& selection);
// The temperatures of every curve of the chart, in its order, titled as the curves. They
// describe the fits the chart holds: the standard groups when it holds standard fits or none;
// else group I is the whole curve where whole-curve fits stand, group II the hot group where
// hot-group fits stand, and a group without fits has kGroupNotProcessedText as its problem.
std::vector<SpectrumTemperatures> ChartTemperatures(const fit::SeriesModel& chart,
                                                    const PointSelection& selection,
                                                    const CurvesWindowState& state);
// Fits again whichever kinds of fit lines the chart holds, so they follow the selection.
// Throws as the processing commands do.
void RefitChart(fit::SeriesModel& chart, const CurvesWindowState& state,
                const PointSelection& selection, char separator);

} // namespace kestrane
