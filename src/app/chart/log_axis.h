// A logarithmic value axis for reading exponential tails (electron retardation region,
// Boltzmann plots); the data range is taken again so a linear range with zero or negative
// values becomes a usable positive one.
#pragma once

class InteractiveChart;

void SetLogScaleY(InteractiveChart& chart, bool log);
bool IsLogScaleY(const InteractiveChart& chart);
