// Straight-line least-squares fits of chart series (y = Slope * x + Intercept) and the removal
// of the fit lines the curves and I-V windows add to their charts.
#pragma once

#include "fit/fit_types.h"
#include "fit/series_model.h"
#include "fit/straight_line.h"

#include <cstdint>

namespace kestrane::fit {

// Every fast-line series, whatever its tag.
inline constexpr std::uint8_t kAnyFitTag = 255;

// All points of the series, rounded to single precision.
PointArray SeriesPoints(const Series& series);
// Points First..Last (numbers from 1, inclusive); empty when Last < First, First < 1 or Last
// is beyond the point count.
PointArray SeriesPointRange(const Series& series, int First, int Last);

// Fits all points of series SeriesIndex; an index outside the chart does nothing.
bool FitSeries(const SeriesModel& chart, int SeriesIndex, FittedLine& Fit);
// Fits points First..Last of series SeriesIndex; a bad index or range throws "bad borders".
bool FitSeriesRange(const SeriesModel& chart, int SeriesIndex, int First, int Last,
                    FittedLine& Fit);
// Removes the fast-line series with this tag (kAnyFitTag: all of them); the others keep their
// order.
void RemoveFitSeries(SeriesModel& chart, std::uint8_t Tag);

} // namespace kestrane::fit
