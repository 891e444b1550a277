// Horiba OES text export.
#include "spectra/formats/horiba_text.h"

#include "spectra/formats/text_fields.h"

#include <charconv>
#include <map>

namespace kestrane::spectra {

namespace {

bool IsWavelengthTitle(std::string_view line) {
    return Trim(line).ends_with(" Wavelength:");
}

bool IsIntensityTitle(std::string_view line) {
    line = Trim(line);
    return line.ends_with("Intensity:") && line.find("Fit") == std::string_view::npos;
}

// The tab- or blank-separated numbers of a whole line; false at the first non-number.
bool NumberRow(std::string_view line, std::vector<double>& out) {
    out.clear();
    return AppendNumberRow(line, out) && !out.empty();
}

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

RecordingStamp AddSeconds(const RecordingStamp& start, double seconds) {
    // Through Unix time: the calendar arithmetic lives there once.
    const double epoch1970 = 719162.0 * 86400.0; // 1970-01-01 in SecondsOfEpoch's count
    return StampFromUnixSeconds(start.SecondsOfEpoch() - epoch1970 + seconds);
}

} // namespace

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
    const auto fail = [&](std::size_t line, const std::string& cause) {
        ThrowReadError(fileName, Name(), LineText(line), cause);
    };
    std::map<std::string, std::vector<double>, std::less<>> axes;
    std::string firstAxis;
    std::string axisName;
    std::string intensityName;
    std::optional<RecordingStamp> start;
    std::map<long long, double> iterationMs;
    std::vector<double> numbers;
    SpectrumFileRead read;

    LineCursor lines(bytes);
    while (const auto raw = lines.Next()) {
        const std::string_view line = Trim(*raw);
        if (StartsWithNoCase(line, "Date/Time:")) {
            start = StartStamp(line.substr(10));
        } else if (IsWavelengthTitle(line)) {
            const std::string name(line.substr(0, line.size() - 12));
            const auto values = lines.Next();
            if (!values || !NumberRow(*values, numbers)) {
                fail(lines.LineNumber(),
                     "the line after " + Quoted(line) + " is not a row of wavelengths");
            }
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
            intensityName = std::string(line.substr(0, line.size() - 1));
            std::size_t mark = lines.Offset();
            while (const auto row = lines.Next()) {
                numbers.clear();
                if (!AppendNumberRow(*row, numbers) || numbers.empty()) {
                    lines.Seek(mark);
                    break;
                }
                if (numbers.size() != axis.size()) {
                    fail(lines.LineNumber(), "the spectrum has " + std::to_string(numbers.size()) +
                                                 " values for " + std::to_string(axis.size()) +
                                                 " wavelengths");
                }
                FileSpectrum s;
                std::vector<SpectrumPoint> points;
                points.reserve(axis.size());
                for (std::size_t i = 0; i < axis.size(); ++i) {
                    points.push_back({axis[i], numbers[i]});
                }
                s.Points = std::move(points);
                read.Spectra.push_back(std::move(s));
                mark = lines.Offset();
            }
        } else if (line.starts_with('[')) {
            // "[100.22] Iteration: 1 (78.67 ms) - ..."
            const std::size_t close = line.find(']');
            const std::size_t it = line.find("] Iteration: ");
            if (close != std::string_view::npos && it == close) {
                const auto ms = FieldNumber(line.substr(1, close - 1));
                const auto rest = BlankFields(line.substr(it + 13));
                const auto k = rest.empty() ? std::nullopt : FieldNumber(rest[0]);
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
    read.Notes.push_back("wavelengths of " + Quoted(axisName + " Wavelength") + ", " +
                         std::to_string(axes[axisName].size()) + " pixels; " +
                         Quoted(intensityName));
    const std::size_t count = read.Spectra.size();
    const FrameTitles titles(fileName);
    for (std::size_t r = 0; r < count; ++r) {
        FileSpectrum& s = read.Spectra[r];
        s.Title = titles.Title(r, count);
        const auto ms = iterationMs.find(static_cast<long long>(r + 1));
        if (start && ms != iterationMs.end()) {
            s.Stamp = AddSeconds(*start, ms->second / 1000.0);
        }
    }
    if (start && iterationMs.size() >= count) {
        read.Notes.push_back("frame times from the transcript's iterations");
    }
    return read;
}

} // namespace kestrane::spectra
