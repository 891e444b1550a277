// Horiba OES text export.
#include "spectra/formats/horiba_text.h"

#include "spectra/file_points.h"
#include "spectra/formats/text_fields.h"
#include "spectra/large_buffer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace kestrane::spectra {

namespace {

// The space in " Wavelength:" means a mode name must come before it: "HRes Wavelength:" matches,
// while a line that is only "Wavelength:" does not, since the line is trimmed first.
bool IsWavelengthTitle(std::string_view line) {
    return Trim(line).ends_with(" Wavelength:");
}

// Matches titles such as "Raw Intensity:" but rejects any line containing "Fit", so a
// fitted-intensity section is never taken for the measured spectra.
bool IsIntensityTitle(std::string_view line) {
    line = Trim(line);
    return line.ends_with("Intensity:") && line.find("Fit") == std::string_view::npos;
}

// The tab- or blank-separated numbers of a whole line; false at the first non-number.
bool NumberRow(std::string_view line, std::vector<double>& out) {
    // Clearing first leaves `out` with this line's values only. A blank line yields no values and
    // fails just like a line with text in it.
    out.clear();
    return AppendNumberRow(line, out) && !out.empty();
}

// Every spectrum's values in one buffer, asked for huge pages when large: a file of
// hundreds of spectra then faults in a few pages, not hundreds of fresh buffers, and keeps
// 8 bytes a value where points take 16.
class SpectrumRows {
public:
    // `rest` is the text the rows come from; `width` values a row.
    SpectrumRows(std::string_view rest, std::size_t width) : width_(width) {
        // A row of `width` values takes at least 2 * width - 1 bytes and a line of its own.
        const std::size_t lines =
            static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
        // Capacity is the smaller of the line count and a byte bound. Example: 1,000 bytes of rest
        // at width 100 allow at most 1000 / 199 + 1 = 6 rows, even if the text holds 50 lines.
        capacity_ = std::min(lines, rest.size() / (2 * width - 1) + 1);
        // The bytes are left uninitialised. Only the first `rows_` rows are ever written by Add,
        // and only those are handed on by Spectra.
        data_ = std::make_unique_for_overwrite<char[]>(capacity_ * width_ * sizeof(double));
        // This is a hint on the buffer only; the layout and the sizes do not depend on whether it
        // is taken.
        AdviseHugePages(data_.get(), capacity_ * width_ * sizeof(double));
    }

    void Add(const std::vector<double>& row) {
        // A row that exceeds the counted capacity, or has a width other than the axis's, is
        // refused with logic_error rather than written past the buffer.
        if (rows_ == capacity_ || row.size() != width_) {
            throw std::logic_error("a spectrum row beyond its count");
        }
        char* at = data_.get() + rows_ * width_ * sizeof(double);
        // The buffer always holds little-endian doubles. On a little-endian host a row is one
        // copy; otherwise each value's bytes are reversed one by one.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, row.data(), width_ * sizeof(double));
        } else {
            for (const double v : row) {
                char b[sizeof v];
                std::memcpy(b, &v, sizeof v);
                std::reverse(b, b + sizeof v);
                // std::copy returns the end of what it wrote, so `at` moves on by 8 bytes per
                // value.
                at = std::copy(b, b + sizeof v, at);
            }
        }
        ++rows_;
    }

    // The spectra on `axis`, left in this buffer where the axis needs no sort; else plain
    // points for the spectrum to sort.
    std::vector<FileSpectrum> Spectra(const std::vector<double>& axis) && {
        // The method is rvalue-qualified because it moves `data_` into the shared owner.
        // Afterwards this object holds no buffer and must not be used again.
        std::vector<FileSpectrum> spectra(rows_);
        const char* first = data_.get();
        const bool inOrder = InReadingOrder(axis);
        // One owner is shared by every row, so the buffer lives as long as any spectrum still
        // points into it. Its size counts only the filled rows, not the capacity.
        const auto owner =
            std::make_shared<const FileBytes>(std::move(data_), rows_ * width_ * sizeof(double));
        // The axis is copied once and shared by all rows instead of once per spectrum.
        const auto sharedAxis = std::make_shared<const std::vector<double>>(axis);
        const auto rowSet = std::make_shared<FrameRows>(rows_);
        for (std::size_t r = 0; r < rows_; ++r) {
            SharedPoints<SpectrumPoint> points =
                AddFrameRow(rowSet, owner, sharedAxis, first + r * width_ * sizeof(double),
                            FrameRowPoints::Value::Float64);
            // When the axis is not in reading order, `points.Get()` yields plain points so the
            // spectrum can sort them. Otherwise the row stays a view into the buffer.
            spectra[r].Points =
                inOrder ? std::move(points) : SharedPoints<SpectrumPoint>(points.Get());
        }
        return spectra;
    }

private:
    std::size_t width_;
    std::size_t capacity_ = 0;
    std::size_t rows_ = 0;
    std::unique_ptr<char[]> data_;
};

// The layout is fixed. The separators at 4, 7, 13 and 16 are checked, then every field must be all
// digits. Example: "2025-07-02 10:33:54" gives y 2025 (0..3), mo 7 (5..6), d 2 (8..9), h 10, mi
// 33, s 54. Any text past 19 characters is ignored.
std::optional<RecordingStamp> StartStamp(std::string_view value) {
    // "2025-07-02 10:33:54"
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    value = Trim(value);
    if (value.size() < 19 || value[4] != '-' || value[7] != '-' || value[13] != ':' ||
        value[16] != ':') {
        return std::nullopt;
    }
    const auto num = [&](std::size_t at, std::size_t len, int& out) {
        const char* b = value.data() + at;
        // from_chars must consume exactly `len` characters, so a field with a blank or a stray
        // letter in it fails.
        return std::from_chars(b, b + len, out).ptr == b + len;
    };
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) ||
        !num(17, 2, s) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    RecordingStamp stamp;
    stamp.HasDate = stamp.HasTime = true;
    stamp.Year = y;
    stamp.Month = mo;
    stamp.Day = d;
    stamp.Hours = h;
    stamp.Minutes = mi;
    stamp.Seconds = s;
    return stamp;
}

// Example: a start of 10:33:54 and 100,220 ms (passed as 100.22 s) gives the stamp 100.22 s later,
// with the arithmetic done on Unix seconds and converted back.
RecordingStamp AddSeconds(const RecordingStamp& start, double seconds) {
    // Through Unix time: the calendar arithmetic lives there once.
    const double epoch1970 = 719162.0 * 86400.0; // 1970-01-01 in SecondsOfEpoch's count
    return StampFromUnixSeconds(start.SecondsOfEpoch() - epoch1970 + seconds);
}

} // namespace

// Both markers must appear somewhere in `head`, in either order: "Number of Pixels:" (case
// ignored) and a "<mode> Wavelength:" title. A file whose header is longer than `head` is not
// recognised.
bool HoribaTextFormat::Recognizes(std::string_view head) const {
    bool pixels = false;
    bool wavelength = false;
    LineCursor lines(head);
    while (const auto line = lines.Next()) {
        pixels = pixels || StartsWithNoCase(*line, "Number of Pixels:");
        wavelength = wavelength || IsWavelengthTitle(*line);
    }
    return pixels && wavelength;
}

SpectrumFileRead HoribaTextFormat::Read(std::string_view bytes, const std::string& fileName,
                                        const ReadOptions&) const {
    // Every call is treated as the end of the read. The code after each call assumes it did not
    // return.
    const auto fail = [&](std::size_t line, const std::string& cause) {
        ThrowReadError(fileName, Name(), LineText(line), cause);
    };
    // Wavelength rows are keyed by mode name. std::less<> lets `contains("HRes")` look up a
    // literal without building a string.
    std::map<std::string, std::vector<double>, std::less<>> axes;
    std::string firstAxis;
    std::string axisName;
    std::string intensityName;
    std::optional<RecordingStamp> start;
    // Maps iteration number to milliseconds. A repeated iteration number keeps the time from its
    // last line.
    std::map<long long, double> iterationMs;
    std::vector<double> numbers;
    SpectrumFileRead read;

    LineCursor lines(bytes);
    while (const auto raw = lines.Next()) {
        const std::string_view line = Trim(*raw);
        if (StartsWithNoCase(line, "Date/Time:")) {
            // Skips the 10 characters of "Date/Time:". A later Date/Time line replaces the earlier
            // one, and an unreadable one clears the start.
            start = StartStamp(line.substr(10));
        } else if (IsWavelengthTitle(line)) {
            // Drops the 12 characters of " Wavelength:", so "HRes Wavelength:" becomes the key
            // "HRes".
            const std::string name(line.substr(0, line.size() - 12));
            const auto values = lines.Next();
            // The wavelengths must be on the very next line; a blank or text line there is a read
            // error.
            if (!values || !NumberRow(*values, numbers)) {
                fail(lines.LineNumber(),
                     "the line after " + Quoted(line) + " is not a row of wavelengths");
            }
            // A repeated mode name replaces its earlier wavelengths, while `firstAxis` keeps the
            // first name ever seen.
            axes[name] = numbers;
            if (firstAxis.empty()) {
                firstAxis = name;
            }
        } else if (IsIntensityTitle(line) && read.Spectra.empty()) {
            if (axes.empty()) {
                fail(lines.LineNumber(), "intensities before any \"... Wavelength:\" section");
            }
            // The high-resolution calibration is the one the intensity fit uses when both are
            // there.
            axisName = axes.contains("HRes") ? "HRes" : firstAxis;
            const std::vector<double>& axis = axes[axisName];
            // Drops only the colon, so "Raw Intensity:" is noted as "Raw Intensity".
            intensityName = std::string(line.substr(0, line.size() - 1));
            // The rows are sized from the text after the title line, with one axis length of
            // values per row.
            SpectrumRows values(bytes.substr(lines.Offset()), axis.size());
            // `mark` is the offset before each row. On the first non-number line the cursor seeks
            // back to it, so the outer loop still sees that line, for example an "[ms] Iteration"
            // line or another title.
            std::size_t mark = lines.Offset();
            while (const auto row = lines.Next()) {
                numbers.clear();
                if (!AppendNumberRow(*row, numbers) || numbers.empty()) {
                    lines.Seek(mark);
                    break;
                }
                // This is checked before Add, so a short or long row gives a read error with both
                // counts instead of Add's logic_error.
                if (numbers.size() != axis.size()) {
                    fail(lines.LineNumber(), "the spectrum has " + std::to_string(numbers.size()) +
                                                 " values for " + std::to_string(axis.size()) +
                                                 " wavelengths");
                }
                values.Add(numbers);
                mark = lines.Offset();
            }
            // std::move is required because Spectra is rvalue-qualified; the buffer passes to the
            // returned spectra.
            read.Spectra = std::move(values).Spectra(axis);
        } else if (line.starts_with('[')) {
            // "[100.22] Iteration: 1 (78.67 ms) - ..."
            const std::size_t close = line.find(']');
            // `it == close` requires " Iteration: " right after the first ']'. Example: "[100.22]
            // Iteration: 1 (78.67 ms)" gives close 7, ms 100.22, and after 13 more characters the
            // first field "1" gives k 1.
            const std::size_t it = line.find("] Iteration: ");
            if (close != std::string_view::npos && it == close) {
                const auto ms = FieldNumber(line.substr(1, close - 1));
                const auto rest = BlankFields(line.substr(it + 13));
                const auto k = rest.empty() ? std::nullopt : FieldNumber(rest[0]);
                // A line whose time or number does not parse is skipped silently rather than
                // failing the read.
                if (ms && k) {
                    iterationMs[static_cast<long long>(*k)] = *ms;
                }
            }
        }
    }
    if (axes.empty()) {
        fail(lines.LineNumber(), "no \"... Wavelength:\" section");
    }
    if (read.Spectra.empty()) {
        fail(lines.LineNumber(), "no \"... Intensity:\" section with rows of numbers");
    }
    // `axisName` is set whenever Spectra is non-empty, so this lookup finds the chosen axis rather
    // than inserting a new entry.
    read.Notes.push_back("wavelengths of " + Quoted(axisName + " Wavelength") + ", " +
                         std::to_string(axes[axisName].size()) + " pixels; " +
                         Quoted(intensityName));
    const std::size_t count = read.Spectra.size();
    const FrameTitles titles(fileName);
    for (std::size_t r = 0; r < count; ++r) {
        FileSpectrum& s = read.Spectra[r];
        s.Title = titles.Title(r, count);
        // Iteration k is paired with spectrum k − 1. A spectrum with no matching iteration, or a
        // file with no start, leaves that spectrum's stamp empty.
        const auto ms = iterationMs.find(static_cast<long long>(r + 1));
        if (start && ms != iterationMs.end()) {
            s.Stamp = AddSeconds(*start, ms->second / 1000.0);
        }
    }
    // This compares how many iterations there are, not whether each spectrum's number was found.
    if (start && iterationMs.size() >= count) {
        read.Notes.push_back("frame times from the transcript's iterations");
    }
    return read;
}

} // namespace kestrane::spectra
