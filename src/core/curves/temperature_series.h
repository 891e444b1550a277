// Temperatures along a run: T_cold ± σ and T_hot ± σ of many spectra (a container's columns
// or several files) against the spectrum number or the recording time, as a table for the
// chart and as CSV.
#pragma once

#include "curves/temperature_results.h"
#include "spectra/container_stamp.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

struct TemperatureSeriesRow {
    int Number = 0; // the spectrum's number in the run, from 1
    std::string Title;
    std::optional<RecordingStamp> Stamp;
    double ElapsedSeconds = 0; // since the first stamped spectrum; NaN without a stamp
    TemperatureResult Cold;
    TemperatureResult Hot;
};

struct TemperatureSeries {
    std::vector<TemperatureSeriesRow> Rows;
    bool HasStamps = false; // every row has a recording time: the chart may use it as x
};

// Pairs the temperatures with the stamps (entry i with row i; missing entries mean none).
TemperatureSeries
MakeTemperatureSeries(std::vector<SpectrumTemperatures> temperatures,
                      const std::vector<std::optional<RecordingStamp>>& stamps = {});

// CSV (UTF-8, "." decimals, CR LF), a header row, then a row per spectrum: number, spectrum,
// date and time (ISO 8601), seconds since the first, T_cold, σ_cold, T_hot, σ_hot, R² and
// points of each group. Empty fields where a value does not exist.
std::string FormatTemperatureSeriesCsv(const TemperatureSeries& series);
// Writes the CSV and returns its text.
std::string SaveTemperatureSeriesCsv(const std::filesystem::path& path,
                                     const TemperatureSeries& series);

} // namespace kestrane
