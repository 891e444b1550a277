// The plasma-parameter table: one row per curve or sweep file, rendered as tab-separated text
// for the clipboard and as CSV (UTF-8, "." decimals, a header with units), and the analysis
// of many raw oscilloscope files into rows.
#pragma once

#include "iv/probe_analysis.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::iv {

struct ProbeRow {
    std::string Curve;                         // curve title or file name
    std::optional<ProbeParameters> Parameters; // empty when the analysis failed
    std::string Error;                         // why it failed
};

enum class TableFormat {
    Tabs, // clipboard: TAB between fields, LF after each row
    Csv,  // file: commas, fields quoted when needed, CR LF
};

// The header (names with units) and one line per row. Values carry 6 significant digits;
// values that were not estimated are empty fields.
std::string ProbeTableText(const std::vector<ProbeRow>& rows, TableFormat format);
// Writes the CSV atomically.
void WriteProbeTableCsv(const std::filesystem::path& fileName, const std::vector<ProbeRow>& rows);

// One row per curve of the chart, in chart order; fit lines (tag 9) are left out.
std::vector<ProbeRow> AnalyseCurves(const fit::SeriesModel& chart, const ProbeSettings& settings);

// The raw records in a folder: its *.csv files (not the " - filtered.csv" ones the program
// writes), sorted by name. Throws kestrane::Error when the folder cannot be read.
std::vector<std::filesystem::path> SweepFilesIn(const std::filesystem::path& folder);
// Reads the raw record's rising sweep (as "Обработать и добавить" does, without writing the
// filtered file) and analyses it. Failures become the row's Error.
ProbeRow AnalyseSweepFile(const std::filesystem::path& fileName, const ProbeSettings& settings,
                          char separator);
// Each path a file or a folder of files; one row per sweep in order.
std::vector<ProbeRow> AnalyseSweepFiles(const std::vector<std::filesystem::path>& paths,
                                        const ProbeSettings& settings, char separator);

} // namespace kestrane::iv
