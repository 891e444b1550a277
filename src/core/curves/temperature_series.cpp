// The temperature time series and its CSV.
#include "curves/temperature_series.h"

#include "spectra/large_buffer.h"
#include "text/atomic_file.h"
#include "text/written_title.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace kestrane {

// Takes the temperatures by value and moves each title and result into its row. Elapsed time
// counts from the first stamped spectrum, not the first row: stamps (none, 100 s, 130 s) give NaN,
// 0 and 30.
TemperatureSeries MakeTemperatureSeries(std::vector<SpectrumTemperatures> temperatures,
                                        const std::vector<std::optional<RecordingStamp>>& stamps) {
    TemperatureSeries series;
    series.Rows.reserve(temperatures.size());
    AdviseHugePages(series.Rows.data(), temperatures.size() * sizeof(TemperatureSeriesRow));
    std::optional<double> origin;
    // HasStamps is true only when there is at least one row and no row misses a stamp.
    bool all = !temperatures.empty();
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        SpectrumTemperatures& t = temperatures[i];
        TemperatureSeriesRow row;
        row.Number = static_cast<int>(i) + 1;
        row.Title = std::move(t.Title);
        row.Cold = std::move(t.Cold);
        row.Hot = std::move(t.Hot);
        row.ElapsedSeconds = std::numeric_limits<double>::quiet_NaN();
        // A stamp list shorter than the temperatures leaves the remaining rows unstamped.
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

// Numbers go straight into the one output buffer: a run of ten thousand spectra writes a
// hundred thousand of them.
void AppendNumber(std::string& out, double v) {
    // Formats into a stack buffer and appends it, with no temporary string per number. A negative
    // zero printed as "-0" loses its sign and becomes "0".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // A zero never carries a minus sign (as NumberText).
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string_view::npos) {
        text.remove_prefix(1);
    }
    out += text;
}

void AppendInteger(std::string& out, int v) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

// Writes four fields per group: T, σ, R² and points, in the order of the header's columns. Points
// are always written; the others stay empty when missing or not finite.
void AppendGroup(std::string& out, const TemperatureResult& t) {
    out += ',';
    if (t.Valid && std::isfinite(t.Value)) {
        AppendNumber(out, t.Value);
    }
    out += ',';
    if (t.Valid && std::isfinite(t.Sigma)) {
        AppendNumber(out, t.Sigma);
    }
    out += ',';
    if (t.Fit.Valid && std::isfinite(t.Fit.RSquared)) {
        AppendNumber(out, t.Fit.RSquared);
    }
    out += ',';
    AppendInteger(out, t.Fit.Points);
}

bool SameStamp(const RecordingStamp& a, const RecordingStamp& b) {
    return a.HasDate == b.HasDate && a.HasTime == b.HasTime && a.Year == b.Year &&
           a.Month == b.Month && a.Day == b.Day && a.Hours == b.Hours && a.Minutes == b.Minutes &&
           a.Seconds == b.Seconds;
}

} // namespace

std::string FormatTemperatureSeriesCsv(const TemperatureSeries& series) {
    std::string out = "number,spectrum,date_time,elapsed_s" + TemperatureColumns("_cold") +
                      ",R2_cold,points_cold" + TemperatureColumns("_hot") +
                      ",R2_hot,points_hot\r\n";
    // Reserves about 192 bytes per row, so the output rarely reallocates while it grows.
    out.reserve(out.size() + series.Rows.size() * 192);
    // A container's columns share their curve's title and stamp: each is made once.
    const std::string* lastTitle = nullptr;
    std::string title;
    std::optional<RecordingStamp> lastStamp;
    std::string stampText;
    for (const TemperatureSeriesRow& row : series.Rows) {
        AppendInteger(out, row.Number);
        out += ',';
        // Compares the text with the previous row's title; the pointer stays valid because the
        // rows are not changed during the loop. Only titles that repeat in consecutive rows are
        // reused.
        if (lastTitle == nullptr || *lastTitle != row.Title) {
            title = CsvField(text::WrittenTitle(row.Title));
            lastTitle = &row.Title;
        }
        out += title;
        out += ',';
        // An unstamped row leaves date_time empty but keeps the cached text, so the next row with
        // the same stamp still reuses it.
        if (row.Stamp) {
            if (!lastStamp || !SameStamp(*lastStamp, *row.Stamp)) {
                stampText = row.Stamp->IsoText();
                lastStamp = row.Stamp;
            }
            out += stampText;
        }
        out += ',';
        if (std::isfinite(row.ElapsedSeconds)) {
            AppendNumber(out, row.ElapsedSeconds);
        }
        AppendGroup(out, row.Cold);
        AppendGroup(out, row.Hot);
        out += "\r\n";
    }
    return out;
}

std::string SaveTemperatureSeriesCsv(const std::filesystem::path& path,
                                     const TemperatureSeries& series) {
    // Returns the written text so the caller can use it without formatting again.
    std::string csv = FormatTemperatureSeriesCsv(series);
    text::WriteFileAtomically(path, csv);
    return csv;
}

} // namespace kestrane
