// Ocean Optics text with header.
#include "spectra/formats/ocean_text.h"

#include "spectra/formats/text_fields.h"

#include <array>
#include <charconv>

namespace kestrane::spectra {

namespace {

// The line is tested untrimmed, so a marker with leading blanks is not a begin line. "Spectral
// Data" may sit anywhere after ">>>>>Begin".
bool IsBegin(std::string_view line) {
    return line.starts_with(">>>>>Begin") && line.find("Spectral Data") != std::string_view::npos;
}

// "Date: Thu Jan 22 10:31:15 CET 2015" (the zone is read past; it is the computer's own).
std::optional<RecordingStamp> DateLine(std::string_view value) {
    // Example: "Thu Jan 22 10:31:15 CET 2015" gives month 1 from f[1], day 22 from f[2], time from
    // f[3] (exactly 8 characters, digits at 0, 3 and 6), and the year from the last field. The
    // weekday and zone fields are not read.
    static constexpr std::array<std::string_view, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto f = BlankFields(value);
    if (f.size() < 5 || f[3].size() != 8) {
        return std::nullopt;
    }
    RecordingStamp s;
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (f[1] == months[m]) {
            s.Month = static_cast<int>(m + 1);
        }
    }
    const auto num = [](std::string_view t, int& out) {
        return std::from_chars(t.data(), t.data() + t.size(), out).ptr == t.data() + t.size();
    };
    const std::string_view hms = f[3];
    if (s.Month == 0 || !num(f[2], s.Day) || !num(f.back(), s.Year) ||
        !num(hms.substr(0, 2), s.Hours) || !num(hms.substr(3, 2), s.Minutes) ||
        !num(hms.substr(6, 2), s.Seconds) || s.Day < 1 || s.Day > 31 || s.Year < 1 ||
        s.Year > 9999 || s.Hours > 23 || s.Minutes > 59 || s.Seconds > 59) {
        return std::nullopt;
    }
    s.HasDate = s.HasTime = true;
    return s;
}

} // namespace

bool OceanTextFormat::Recognizes(std::string_view head) const {
    LineCursor lines(head);
    while (const auto line = lines.Next()) {
        if (IsBegin(*line)) {
            return true;
        }
    }
    return false;
}

SpectrumFileRead OceanTextFormat::Read(std::string_view bytes, const std::string& fileName,
                                       const ReadOptions&) const {
    LineCursor lines(bytes);
    std::optional<RecordingStamp> stamp;
    bool begun = false;
    while (const auto line = lines.Next()) {
        // Only lines before the begin marker are searched. The last Date line wins, and an
        // unreadable one clears the stamp.
        if (StartsWithNoCase(*line, "Date:")) {
            stamp = DateLine(line->substr(5));
        }
        if (IsBegin(*line)) {
            begun = true;
            break;
        }
    }
    if (!begun) {
        ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                       "no \">>>>>Begin Spectral Data<<<<<\" line");
    }
    SpectrumFileRead read;
    FileSpectrum s;
    s.Title = FrameTitle(fileName, 0, 1);
    std::vector<SpectrumPoint> points;
    s.Stamp = stamp;
    char decimal = 0;
    while (const auto line = lines.Next()) {
        const std::string_view text = Trim(*line);
        // An End marker stops the data early; without one, the data runs to the end of the file.
        if (text.starts_with(">>>>>End")) {
            break;
        }
        if (text.empty()) {
            continue;
        }
        const auto fields = BlankFields(text);
        // The separator is decided once, from the first data line: ',' only if that line has a
        // comma and no dot, as in "500,12 1234,5". Later lines are not looked at for it.
        if (decimal == 0) {
            decimal =
                text.find(',') != std::string_view::npos && text.find('.') == std::string_view::npos
                    ? ','
                    : '.';
        }
        // A line must hold exactly two fields; any other count fails as not a wavelength and an
        // intensity.
        const auto x = fields.size() == 2 ? FieldNumber(fields[0], decimal) : std::nullopt;
        const auto y = fields.size() == 2 ? FieldNumber(fields[1], decimal) : std::nullopt;
        if (!x || !y) {
            ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                           Quoted(text.substr(0, 40)) + " is not a wavelength and an intensity");
        }
        points.push_back({*x, *y});
    }
    // The note appears only if at least one data line was read.
    if (decimal != 0) {
        read.Notes.push_back(DecimalNote(decimal));
    }
    s.Points = std::move(points);
    // With no data lines the read returns no spectrum and no error.
    if (!s.Points.empty()) {
        read.Spectra.push_back(std::move(s));
    }
    return read;
}

} // namespace kestrane::spectra
