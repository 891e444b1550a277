// The temperature time series and its CSV.
#include "curves/temperature_series.h"

#include "text/atomic_file.h"

#include <cmath>
#include <limits>

namespace kestrane {

TemperatureSeries MakeTemperatureSeries(const std::vector<SpectrumTemperatures>& temperatures,
                                        const std::vector<std::optional<RecordingStamp>>& stamps) {
    TemperatureSeries series;
    series.Rows.reserve(temperatures.size());
    std::optional<double> origin;
    bool all = !temperatures.empty();
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        const SpectrumTemperatures& t = temperatures[i];
        TemperatureSeriesRow row;
        row.Number = static_cast<int>(i) + 1;
        row.Title = t.Title;
        row.Cold = t.Cold;
        row.Hot = t.Hot;
        row.ElapsedSeconds = std::numeric_limits<double>::quiet_NaN();
        if (i < stamps.size() && stamps[i]) {
            row.Stamp = stamps[i];
            const double s = stamps[i]->SecondsOfEpoch();
            if (!origin) {
                origin = s;
            }
            row.ElapsedSeconds = s - *origin;
        } else {
            all = false;
        }
        series.Rows.push_back(std::move(row));
    }
    series.HasStamps = all;
    return series;
}

namespace {

std::string Value(const TemperatureResult& t, double v) {
    return t.Valid && std::isfinite(v) ? NumberText(v, -1) : std::string();
}

void AppendGroup(std::string& out, const TemperatureResult& t) {
    out += ',' + Value(t, t.Value);
    out += ',' + Value(t, t.Uncertainty);
    out += ',' + (t.Fit.Valid && std::isfinite(t.Fit.RSquared) ? NumberText(t.Fit.RSquared, -1)
                                                               : std::string());
    out += ',' + std::to_string(t.Fit.Points);
}

} // namespace

std::string FormatTemperatureSeriesCsv(const TemperatureSeries& series) {
    std::string out = "number,spectrum,date_time,elapsed_s,T_cold_K,sigma_cold_K,R2_cold,"
                      "points_cold,T_hot_K,sigma_hot_K,R2_hot,points_hot\r\n";
    for (const TemperatureSeriesRow& row : series.Rows) {
        out += std::to_string(row.Number);
        out += ',' + CsvField(row.Title);
        out += ',' + (row.Stamp ? row.Stamp->IsoText() : std::string());
        out += ',' + (std::isfinite(row.ElapsedSeconds) ? NumberText(row.ElapsedSeconds, -1)
                                                        : std::string());
        AppendGroup(out, row.Cold);
        AppendGroup(out, row.Hot);
        out += "\r\n";
    }
    return out;
}

void SaveTemperatureSeriesCsv(const std::filesystem::path& path, const TemperatureSeries& series) {
    text::WriteFileAtomically(path, FormatTemperatureSeriesCsv(series));
}

} // namespace kestrane
