// Avantes files. The RAW8 header is a packed little-endian record of 328 bytes (as published
// in the open pyAvantes reader): version "AVS8x", spectra count, record length, measuring mode,
// spectrometer id and name, first and last pixel, integration time, ..., the packed file date
// at 134 and the five-term wavelength polynomial at 158. Four float32 vectors follow, each
// one value per pixel: wavelength, scope (the sample), dark and reference.
#include "spectra/formats/avantes.h"

#include "spectra/formats/text_fields.h"

#include <cmath>

namespace kestrane::spectra {

namespace {

// Byte offsets into the 328-byte RAW8 header.
constexpr std::size_t kMeasModeAt = 11;
constexpr std::size_t kSpectrometerAt = 14;
constexpr std::size_t kStartPixelAt = 89;
constexpr std::size_t kStopPixelAt = 91;
constexpr std::size_t kIntegrationAt = 93;
constexpr std::size_t kFileDateAt = 134;

// Cuts a fixed-width text field at its first NUL; a field without one is kept whole.
std::string CText(std::string_view field) {
    const std::size_t nul = field.find('\0');
    return std::string(field.substr(0, nul));
}

} // namespace

bool AvantesRaw8Format::Recognizes(std::string_view head) const {
    return head.starts_with("AVS8");
}

SpectrumFileRead AvantesRaw8Format::Read(std::string_view bytes, const std::string& fileName,
                                         const ReadOptions&) const {
    const FixedFields h(bytes, fileName, Name());
    if (!Recognizes(bytes)) {
        h.Fail(0, "the file does not begin with \"AVS8\"");
    }
    // Asks for the whole header up front, before any field at the fixed offsets below is read.
    h.Bytes(0, kRaw8HeaderBytes, "the header");
    const unsigned spectraCount = h.U8(5, "the spectra count");
    const unsigned mode = h.U8(kMeasModeAt, "the measuring mode");
    const unsigned start = h.U16(kStartPixelAt, "the first pixel");
    const unsigned stop = h.U16(kStopPixelAt, "the last pixel");
    if (stop < start) {
        h.Fail(kStopPixelAt, "the last pixel (" + std::to_string(stop) +
                                 ") comes before the first (" + std::to_string(start) + ")");
    }
    // The pixel range is inclusive: first 0 and last 2047 give 2048 pixels. The stop < start check
    // above keeps this from wrapping.
    const std::size_t n = stop - start + 1;
    // Four vectors of n float32 each take 16 * n bytes. Only the first three are pointed at here;
    // the reference vector is not used.
    const std::string_view vectors = h.Bytes(kRaw8HeaderBytes, 4 * 4 * n, "the pixel vectors");
    const char* wl = vectors.data();
    const char* scope = wl + 4 * n;
    const char* dark = scope + 4 * n;

    SpectrumFileRead read;
    FileSpectrum s;
    s.Title = FrameTitle(fileName, 0, 1);
    std::vector<SpectrumPoint> points(n);
    // Mode 2 is "scope corrected for dark": the dark vector is taken off as AvaSoft shows it.
    const bool lessDark = mode == 2;
    // Each point pairs the wavelength vector's value with the scope value, less the dark value in
    // mode 2.
    for (std::size_t i = 0; i < n; ++i) {
        const double x = LittleFloatAt(wl + 4 * i);
        double y = LittleFloatAt(scope + 4 * i);
        if (lessDark) {
            y -= LittleFloatAt(dark + 4 * i);
        }
        points[i] = {x, y};
    }
    s.Points = std::move(points);
    // The packed date holds the year in the bits from 20 up, the month in bits 16-19, the day in
    // 11-15, the hours in 6-10 and the minutes in 0-5.
    const std::uint32_t d = h.U32(kFileDateAt, "the file date");
    RecordingStamp stamp;
    stamp.Year = static_cast<int>(d >> 20);
    stamp.Month = static_cast<int>((d >> 16) & 0xFU);
    stamp.Day = static_cast<int>((d >> 11) & 0x1FU);
    stamp.Hours = static_cast<int>((d >> 6) & 0x1FU);
    stamp.Minutes = static_cast<int>(d & 0x3FU);
    // A date with any field out of range gives no stamp at all. The day test does not depend on
    // the month.
    if (stamp.Year >= 1 && stamp.Year <= 9999 && stamp.Month >= 1 && stamp.Month <= 12 &&
        stamp.Day >= 1 && stamp.Day <= 31 && stamp.Hours <= 23 && stamp.Minutes <= 59) {
        stamp.HasDate = stamp.HasTime = true;
        s.Stamp = stamp;
    }
    read.Notes.push_back(
        "spectrometer " + CText(h.Bytes(kSpectrometerAt, 10, "the id")) + ", integration time " +
        std::to_string(h.F32(kIntegrationAt, "the integration time")) + " ms, " +
        (lessDark ? "scope less dark" : "scope") + " of " + std::to_string(n) + " pixels");
    // Only one spectrum is made, whatever the count at byte 5.
    if (spectraCount > 1) {
        read.Notes.push_back("the first of " + std::to_string(spectraCount) + " channels is read");
    }
    read.Spectra.push_back(std::move(s));
    return read;
}

namespace {

// The column line of the export: "Wave" first, then ";"-separated names.
bool IsAvaSoftColumns(std::string_view line) {
    // "Wave" is matched in any case, but "Sample" must appear with exactly this capitalisation.
    line = Trim(line);
    return StartsWithNoCase(line, "Wave") && line.find(';') != std::string_view::npos &&
           line.find("Sample") != std::string_view::npos;
}

} // namespace

// Only the first 12 lines are looked at, so the column line must be among them.
bool AvaSoftTextFormat::Recognizes(std::string_view head) const {
    LineCursor lines(head);
    for (int k = 0; k < 12; ++k) {
        const auto line = lines.Next();
        if (!line) {
            return false;
        }
        if (IsAvaSoftColumns(*line)) {
            return true;
        }
    }
    return false;
}

SpectrumFileRead AvaSoftTextFormat::Read(std::string_view bytes, const std::string& fileName,
                                         const ReadOptions&) const {
    LineCursor lines(bytes);
    std::optional<std::size_t> sampleColumn;
    // Skips header lines up to the column line. sampleColumn becomes the first field after the
    // wavelength whose name starts with "Sample" in any case. If "Sample" appears only inside
    // another name, sampleColumn stays empty and the read fails below.
    while (const auto line = lines.Next()) {
        if (IsAvaSoftColumns(*line)) {
            const auto names = SplitFields(Trim(*line), ';');
            for (std::size_t c = 1; c < names.size(); ++c) {
                if (StartsWithNoCase(names[c], "Sample")) {
                    sampleColumn = c;
                    break;
                }
            }
            break;
        }
    }
    if (!sampleColumn) {
        ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                       "no \"Wave;Sample\" column line");
    }
    SpectrumFileRead read;
    FileSpectrum s;
    s.Title = FrameTitle(fileName, 0, 1);
    std::vector<SpectrumPoint> points;
    char decimal = 0;
    while (const auto line = lines.Next()) {
        const std::string_view text = Trim(*line);
        // Blank lines and lines starting with '[' are skipped anywhere in the data, not only at
        // its top.
        if (text.empty() || text.front() == '[') {
            continue; // the units line and blank lines
        }
        const auto fields = SplitFields(text, ';');
        if (fields.size() <= *sampleColumn) {
            ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                           "the row has " + std::to_string(fields.size()) +
                               " fields, the Sample column is field " +
                               std::to_string(*sampleColumn + 1));
        }
        // The decimal mark is fixed from the first data row's wavelength: a comma there means
        // comma decimals for every later row.
        if (decimal == 0) {
            decimal = fields[0].find(',') != std::string_view::npos ? ',' : '.';
            read.Notes.push_back(DecimalNote(decimal));
        }
        const auto x = FieldNumber(fields[0], decimal);
        const auto y = FieldNumber(fields[*sampleColumn], decimal);
        if (!x || !y) {
            ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                           Quoted(!x ? fields[0] : fields[*sampleColumn]) + " is not a number");
        }
        points.push_back({*x, *y});
    }
    read.Notes.push_back("the Sample column (field " + std::to_string(*sampleColumn + 1) + ")");
    s.Points = std::move(points);
    // A file with no data rows returns no spectrum, only its notes.
    if (!s.Points.empty()) {
        read.Spectra.push_back(std::move(s));
    }
    return read;
}

} // namespace kestrane::spectra
