// "Curves.txt": the temperature curves as columns for the Origin plotting program.
#pragma once

#include "fit/series_model.h"

#include <string>

namespace kestrane {

// The header "F(K)" and a "LnZ<p>" column per curve (p its position among all series), then
// one row per point of the first series: its x (5.2), and each curve's y (10.4), or "--" in
// the column of a curve that has no such point. Fit lines are left out.
std::string FormatCurvesExport(const fit::SeriesModel& chart);

} // namespace kestrane
