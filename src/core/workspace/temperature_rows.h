// The temperature commands over the session: the results table, the time series, the lines
// left out of the fits, the peak intensity rule and the suggested cold/hot break.
#pragma once

#include "curves/group_break.h"
#include "curves/point_selection.h"
#include "curves/temperature_series.h"
#include "workspace/command_table.h"

#include <vector>

namespace kestrane {

// One entry per curve of the session's chart, in its order.
std::vector<SpectrumTemperatures> SessionTemperatures(const Session& s);
// The same paired with the recording times of the curves' spectra.
TemperatureSeries SessionTemperatureSeries(const Session& s);

namespace commands {

void Results(CommandContext& c);
void Series(CommandContext& c);
void Exclude(CommandContext& c);
void Include(CommandContext& c);
void PeakIntensity(CommandContext& c);
void SuggestGroups(CommandContext& c);

} // namespace commands

} // namespace kestrane
