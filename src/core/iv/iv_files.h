// The I-V files: reading a raw oscilloscope record into a sweep curve and its filtered file,
// opening processed files as curves, and exporting every curve of the chart into a folder.
#pragma once

#include "iv/iv_text.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrane::iv {

// Reads the file once and extracts the sweep from the text in memory. Throws kestrane::Error
// ("File not found" when it is missing, else the conversion error).
RawSampleList ReadRawFile(const std::filesystem::path& fileName, char separator,
                          const ProgressCallback& progress = {});

// A curve of the samples, sorted by X, titled `title`.
IVCurve CurveFromSamples(const RawSampleList& samples, const std::string& title);
// Appends a curve of the samples (sorted by X) with an automatic colour.
void AddSeriesFromList(fit::SeriesModel& chart, const RawSampleList& samples,
                       const std::string& title);
void WriteFilteredFile(const RawSampleList& samples, const std::filesystem::path& fileName);

// The file's name without its folder, less its last four characters when it contains ".csv"
// or ".CSV".
std::string CurveTitleFromFileName(const std::filesystem::path& fileName);
// The raw file's folder, its name less its extension when it has one (not just digits),
// then " - filtered.csv".
std::filesystem::path FilteredFileName(const std::filesystem::path& rawFileName);

// Reads the raw file, adds its sweep to the chart and writes the filtered file. A missing
// raw file throws "Файл не найден!"; one that does not read or parse throws a message naming
// the file, the line and the cause; either before anything changes. Returns a warning for a
// record without a rising sweep (fewer than two samples from the CH1 minimum to its maximum),
// whose curve and filtered file are still made as usual; empty otherwise.
std::string ProcessRawFile(fit::SeriesModel& chart, const std::filesystem::path& fileName,
                           char separator, const ProgressCallback& progress = {});
// That warning for the samples of `fileName`; empty when they hold a sweep.
std::string NoRisingSweepWarning(const RawSampleList& samples,
                                 const std::filesystem::path& fileName);
// Adds a processed file as a curve. A missing file throws "Файл не найден!"; a line that does
// not parse throws the conversion error, with the file and the line, and adds nothing.
void OpenProcessedFile(fit::SeriesModel& chart, const std::filesystem::path& fileName,
                       char separator);

// Writes pathPrefix + suffix + ".csv" atomically.
void WritePointsCSV(const fit::PointArray& points, const std::string& pathPrefix,
                    const std::string& suffix);
// A curve title as a file name inside the export folder: path separators and control
// characters become "_".
std::string SafeFileStem(std::string_view title);

} // namespace kestrane::iv
