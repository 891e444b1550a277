// Fuzzes the parsing of derived column headers and their computation over a small grid.
#include "error.h"
#include "peaks/stats_compute.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The lowest bit of the first byte picks the separator, comma or point. The rest of the input
    // is the header text, so an empty input returns before either is read.
    const char separator = (data[0] & 1) ? ',' : '.';
    const std::string header(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        kestrane::ParseRatioHeader(header, separator);
    } catch (const kestrane::Error&) {
    }
    // These two curves of fixed peaks give the derived column something to compute over. Each
    // point is X, Y and its line row; the second curve has no point for row 2.
    std::vector<kestrane::CurvePeaks> peaks(2);
    peaks[0].Points = {{400.0, 100.0, 1}, {401.0, 0.0, 2}};
    peaks[1].Points = {{400.0, 300.0, 1}};
    kestrane::StatsTable table;
    kestrane::CommitStatsLine(table, peaks, "1", separator);
    kestrane::CommitStatsLine(table, peaks, "2", separator);
    try {
        // This runs even when the header failed to parse above, so the adding path meets the same
        // bad text itself. Only Error is expected here; any other exception escapes and ends the
        // run.
        kestrane::AddDerivedColumn(table, peaks, header, separator);
    } catch (const kestrane::Error&) {
    }
    kestrane::StatsHeaderHint(table, 1, 0, {});
    return 0;
}
