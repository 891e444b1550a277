// The text of the I-V files: splitting and parsing raw oscilloscope lines, extracting the
// rising sweep, parsing processed files and producing the filtered and export file bytes.
// Pure functions over text in memory; iv_files reads and writes the files themselves.
#pragma once

#include "fit/fit_types.h"
#include "fit/series_model.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::iv {

// One curve of the I-V chart; Tag 9 marks a fit line.
using IVCurve = fit::Series;

// The three comma-separated fields of a raw line (views into the line).
struct RawLineFields {
    std::string_view Field1; // before the first comma
    std::string_view Field2; // between the first and the second comma
    std::string_view Field3; // the rest, further commas included
};

// One raw sample: CH1 and CH2.
struct RawSample {
    double X = 0;
    double Y = 0;
};
using RawSampleList = std::vector<RawSample>;

// Called with the fraction of the work done, 0 to 1.
using ProgressCallback = std::function<void(double)>;

// Lines end with CR LF, LF or CR. Reading at the end yields an empty line, as a text file's
// read-line does, so a missing line fails to parse.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::string_view ReadLine();
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

RawLineFields SplitRawLine(std::string_view line);
// X before the first comma, Y after it, both rounded to single precision. Throws the
// conversion error of text::ParseNumber.
fit::PointF ParseXYLine(std::string_view line, char separator);

// The rising sweep of a raw record: the samples from the first one at or after the time of the
// CH1 minimum up to the one two places before the first one at or after the time of the CH1
// maximum. Throws kestrane::Error on a line that does not parse or a missing data line.
RawSampleList ExtractSweep(std::string_view text, char separator,
                           const ProgressCallback& progress = {});

// A processed file: a header line, then "X,Y" lines. Throws on the first line that does not
// parse.
IVCurve ParseProcessedText(std::string_view text, char separator);

// "CH1,CH2", then "X,Y" per sample, in the 23-character scientific form, CR LF.
std::string FilteredFileText(const RawSampleList& samples);
// "X,Y" per point, no header.
std::string PointsCSVText(const fit::PointArray& points);

} // namespace kestrane::iv
