// Andor SIF. The layout follows the published reverse-engineered description (Marcel
// Leutenegger's MATLAB reader and its Python port); instead of counting the lines that vary
// between Solis versions, the reader finds the block of the three axis labels (a length
// line, then that many bytes) and takes the calibration from the number line before it.
#include "spectra/formats/andor_sif.h"

#include "spectra/file_points.h"
#include "spectra/formats/text_fields.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kestrane::spectra {

namespace {

// Recognizes and Read both test only this prefix.
constexpr std::string_view kMagic = "Andor Technology Multi-Channel File";
// The upper bound for one label's length, so a stray number line in the user text is not taken for
// a long label.
constexpr std::size_t kMaxLabel = 256;

struct Labels {
    std::size_t LineStart = 0; // where the first length line starts
    std::size_t After = 0;     // just after the third label's bytes
};

// Accepts only a whole number from 0 to limit. With limit 256, "12" gives 12, while "12.5", "-1"
// and "300" give nothing.
std::optional<std::size_t> SmallCount(std::string_view line, std::size_t limit) {
    const auto v = FieldNumber(line);
    if (!v || *v < 0 || *v > static_cast<double>(limit) || *v != std::floor(*v)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*v);
}

// Rejects any control byte, newline and tab included, so a label cannot run across header lines.
bool Printable(std::string_view s) {
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

// Three length-prefixed labels in a row starting at `at`: "10\nWavelength6\nCounts12\n...".
std::optional<std::size_t> LabelsAt(std::string_view bytes, std::size_t at) {
    // Each of the three steps reads a length line of at most five bytes, then skips that many
    // label bytes. For "10\nWavelength6\nCounts..." the first step finds eol 2 and n 10, and moves
    // pos to 13, the start of "6". Returns the offset just past the third label.
    std::size_t pos = at;
    for (int k = 0; k < 3; ++k) {
        const std::size_t eol = bytes.find('\n', pos);
        if (eol == std::string_view::npos || eol - pos > 5) {
            return std::nullopt;
        }
        const auto n = SmallCount(Trim(bytes.substr(pos, eol - pos)), kMaxLabel);
        if (!n || *n == 0 || eol + 1 + *n > bytes.size() || !Printable(bytes.substr(eol + 1, *n))) {
            return std::nullopt;
        }
        pos = eol + 1 + *n;
    }
    return pos;
}

// Needs two to eight numeric fields, at least one of them written with '.', 'e' or 'E'. This way,
// lines of whole numbers such as counts and structure lines are not taken for the polynomial.
std::optional<std::vector<double>> CalibrationLine(std::string_view line) {
    const auto fields = BlankFields(Trim(line));
    if (fields.size() < 2 || fields.size() > 8) {
        return std::nullopt;
    }
    std::vector<double> c;
    bool real = false;
    for (const std::string_view f : fields) {
        const auto v = FieldNumber(f);
        if (!v) {
            return std::nullopt;
        }
        real = real || f.find_first_of(".eE") != std::string_view::npos;
        c.push_back(*v);
    }
    if (!real) {
        return std::nullopt;
    }
    return c;
}

// Returns an empty vector when any field is not a whole number or exceeds 9e15 in size, which
// keeps the conversion to long long exact. The callers then fail on the field count.
std::vector<long long> Integers(std::string_view line) {
    std::vector<long long> out;
    for (const std::string_view f : BlankFields(Trim(line))) {
        const auto v = FieldNumber(f);
        if (!v || *v != std::floor(*v) || std::fabs(*v) > 9e15) {
            return {};
        }
        out.push_back(static_cast<long long>(*v));
    }
    return out;
}

} // namespace

bool AndorSifFormat::Recognizes(std::string_view head) const {
    return head.starts_with(kMagic);
}

SpectrumFileRead AndorSifFormat::Read(std::string_view bytes, const std::string& fileName,
                                      const ReadOptions& options) const {
    // Every check below relies on fail not returning; for example, *labelsEnd and *v are read
    // right after their checks.
    const auto fail = [&](std::size_t at, const std::string& cause) {
        ThrowReadError(fileName, Name(), OffsetText(at), cause);
    };
    if (!Recognizes(bytes)) {
        fail(0, "the file does not begin with \"" + std::string(kMagic) + "\"");
    }
    LineCursor lines(bytes);
    lines.Next(); // magic
    lines.Next(); // "65538 1"
    const std::size_t line3 = lines.Offset();
    const auto header = lines.Next();
    if (!header) {
        fail(line3, "the file ends inside the header");
    }
    const auto headerFields = BlankFields(*header);
    std::optional<double> experimentTime;
    // The fifth field of the third line is the experiment's start time, used below as seconds for
    // the frame stamps. A shorter line leaves it unset.
    if (headerFields.size() > 4) {
        experimentTime = FieldNumber(headerFields[4]);
    }

    // The labels block; the 2 KB user text before it may hold anything, so every line start
    // is tried.
    std::optional<std::size_t> labelsEnd;
    std::size_t labelsStart = 0;
    // Walks line by line from the end of the header and stops at the first start where three
    // labels parse. A last line without a newline ends the search.
    for (std::size_t at = lines.Offset(); at < bytes.size();) {
        labelsEnd = LabelsAt(bytes, at);
        if (labelsEnd) {
            labelsStart = at;
            break;
        }
        const std::size_t eol = bytes.find('\n', at);
        if (eol == std::string_view::npos) {
            break;
        }
        at = eol + 1;
    }
    if (!labelsEnd) {
        fail(line3, "no axis labels (length line and text) are found after the header");
    }

    SpectrumFileRead read;
    // The calibration: the nearest number line with a decimal value in the ten lines above.
    std::optional<std::vector<double>> calibration;
    {
        // Each pass takes the line ending just before end: lineEnd is that line's '\n', the
        // previous '\n' is searched from one byte before it, and the text runs from there to
        // lineEnd. The loop stops at the first accepted line, after ten lines, or at the start of
        // the file.
        std::size_t end = labelsStart; // just past the line above's '\n'
        for (int k = 0; k < 10 && end > 0 && !calibration; ++k) {
            const std::size_t lineEnd = end - 1;
            const std::size_t nl =
                lineEnd == 0 ? std::string_view::npos : bytes.rfind('\n', lineEnd - 1);
            const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
            calibration = CalibrationLine(bytes.substr(from, lineEnd - from));
            end = from;
        }
    }

    LineCursor after(bytes, *labelsEnd);
    const std::size_t structureAt = after.Offset();
    const auto structure = Integers(after.Next().value_or(""));
    // version, left, top, right, bottom, frames, sub-images, total length, image length
    if (structure.size() < 9) {
        fail(structureAt, "the image structure line does not hold nine whole numbers");
    }
    const long long frames = structure[5];
    const long long subImages = structure[6];
    const long long totalLength = structure[7];
    const long long imageLength = structure[8];
    // Bounds frames and sub-images, and checks imageLength against max / frames before
    // multiplying, so frames * imageLength cannot overflow. The total must equal that product.
    if (frames < 1 || frames > 1000000 || subImages < 1 || subImages > 64 || imageLength < 1 ||
        imageLength > std::numeric_limits<long long>::max() / frames ||
        totalLength != frames * imageLength) {
        fail(structureAt, "impossible image structure: " + std::to_string(frames) + " frames of " +
                              std::to_string(imageLength) + " values, " +
                              std::to_string(totalLength) + " in all");
    }
    long long width = 0;
    long long rows = 0;
    long long firstPixel = 1;
    long long xbin = 1;
    // Every sub-image must give the same binned width, and their binned heights add up to the row
    // count. The horizontal binning and left edge kept for the axis come from the last sub-image.
    for (long long s = 0; s < subImages; ++s) {
        const std::size_t at = after.Offset();
        const auto area = Integers(after.Next().value_or(""));
        if (area.size() < 7) {
            fail(at, "a sub-image line does not hold seven whole numbers");
        }
        // marker, left, top, right, bottom, vertical binning, horizontal binning
        const long long x0 = area[1], y1 = area[2], x1 = area[3], y0 = area[4];
        const long long ybin = area[5];
        xbin = area[6];
        if (xbin < 1 || ybin < 1 || x1 < x0 || y1 < y0 || x1 - x0 > 1000000 || y1 - y0 > 1000000) {
            fail(at, "impossible sub-image area");
        }
        // The area is inclusive: left 1 and right 1024 with binning 2 give (1 + 1024 - 1) / 2 =
        // 512 values per row.
        const long long w = (1 + x1 - x0) / xbin;
        const long long h = (1 + y1 - y0) / ybin;
        if (s > 0 && w != width) {
            fail(at, "sub-images of different widths");
        }
        width = w;
        firstPixel = x0;
        rows += h;
    }
    // For example, two sub-images 512 wide with one row each hold 1024 values, which must equal
    // the image length.
    if (width < 1 || rows < 1 || width * rows != imageLength) {
        fail(structureAt, "the sub-images hold " + std::to_string(width * rows) +
                              " values, the image length says " + std::to_string(imageLength));
    }
    if (static_cast<std::size_t>(rows) > kMaxSifTracks) {
        fail(structureAt, "frames of " + std::to_string(rows) +
                              " rows are images; spectra of up to " +
                              std::to_string(kMaxSifTracks) + " tracks are read");
    }
    // One time line per frame, read in order; a missing or non-numeric line fails the read.
    std::vector<double> times(static_cast<std::size_t>(frames), 0.0);
    for (auto& t : times) {
        const std::size_t at = after.Offset();
        const auto line = after.Next();
        const auto v = line ? FieldNumber(Trim(*line)) : std::nullopt;
        if (!v) {
            fail(at, "a frame time is not a number");
        }
        t = *v;
    }
    // A line "0" right after the times is skipped. A "1" is skipped together with one further line
    // per frame. Any other text leaves the data starting at that line.
    std::size_t dataAt = after.Offset();
    {
        LineCursor flag(bytes, dataAt);
        const auto f = flag.Next();
        const std::string_view text = f ? Trim(*f) : std::string_view{};
        if (text == "0") {
            dataAt = flag.Offset();
        } else if (text == "1") {
            for (long long k = 0; k < frames; ++k) {
                flag.Next();
            }
            dataAt = flag.Offset();
        }
    }
    const std::size_t values = static_cast<std::size_t>(totalLength);
    // Compares the remaining bytes divided by 4 with the value count, so the check itself cannot
    // overflow.
    if (dataAt > bytes.size() || (bytes.size() - dataAt) / 4 < values) {
        fail(bytes.size(), "the file ends inside the frames: " + std::to_string(values) +
                               " values from offset " + std::to_string(dataAt) + " need " +
                               std::to_string(dataAt + values * 4) + " bytes");
    }

    const std::size_t n = static_cast<std::size_t>(width);
    const double step = static_cast<double>(xbin);
    // The axis starts at the centre of the first bin: pixel 1 with binning 2 gives 1 + (2 - 1) / 2
    // = 1.5, and each step adds 2.
    const double first = static_cast<double>(firstPixel) + (step - 1) / 2;
    std::vector<double> axis;
    if (calibration) {
        axis = PolynomialAxis(*calibration, n, first, step);
        read.Notes.push_back("wavelengths from the header's polynomial of degree " +
                             std::to_string(calibration->size() - 1));
    } else {
        // The identity polynomial gives the same bin centres in pixel units.
        axis = PolynomialAxis({0.0, 1.0}, n, first, step);
        read.Notes.push_back("no wavelength calibration in the header: X is the pixel number");
    }
    // Without a positive experiment time, no frame gets a stamp.
    const bool stamped = experimentTime && *experimentTime > 0;
    const std::size_t count = static_cast<std::size_t>(frames * rows);
    read.Spectra.reserve(count);
    const char* data = bytes.data() + dataAt;
    const FrameTitles titles(fileName);
    // Frames stay in the file's bytes where the caller keeps them and the axis needs no sort.
    const auto owner = KeptIn(options, bytes);
    // The axis moves into shared storage only when rows will point into the bytes. Otherwise axis
    // keeps its values for the copying branch below, since rowSet is null exactly when sharedAxis
    // is.
    const auto sharedAxis =
        owner && InReadingOrder(axis)
            ? std::make_shared<const std::vector<double>>(std::move(axis)) // rows read it there
            : nullptr;
    const auto rowSet = sharedAxis ? std::make_shared<FrameRows>(count) : nullptr;
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
        for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
            FileSpectrum s;
            // Titles gain " track N", one-based, only when a frame holds more than one row.
            s.Title = rows == 1 ? titles.Title(f, static_cast<std::size_t>(frames))
                                : titles.Title(f, static_cast<std::size_t>(frames)) + " track " +
                                      std::to_string(r + 1);
            // Frames follow one another, and within each frame its rows follow in order, each row
            // n float32 values. So frame 1, row 0 of two-row frames of 512 values starts at
            // (1*2+0)*512*4 = 4096 bytes.
            const char* row = data + (f * static_cast<std::size_t>(rows) + r) * n * 4;
            if (rowSet) {
                s.Points =
                    AddFrameRow(rowSet, owner, sharedAxis, row, FrameRowPoints::Value::Float32);
            } else {
                // On the copy path the points are decoded now, so the bytes need not outlive the
                // read.
                std::vector<SpectrumPoint> points(n);
                for (std::size_t i = 0; i < n; ++i) {
                    points[i] = {axis[i], static_cast<double>(LittleFloatAt(row + i * 4))};
                }
                s.Points = std::move(points);
            }
            if (stamped) {
                // Relative frame times are in microseconds.
                s.Stamp = StampFromUnixSeconds(*experimentTime + times[f] * 1e-6);
            }
            read.Spectra.push_back(std::move(s));
        }
    }
    return read;
}

} // namespace kestrane::spectra
