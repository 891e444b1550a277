// Princeton SPE 2.x and 3.0: the header fields at the offsets the maker publishes for the
// format (2012), and for 3.0 the XML footer that gives the wavelengths.
#include "spectra/formats/princeton_spe.h"

#include "spectra/file_points.h"
#include "spectra/formats/text_fields.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kestrane::spectra {

namespace {

constexpr std::size_t kXDimAt = 42;
constexpr std::size_t kDataTypeAt = 108;
constexpr std::size_t kYDimAt = 656;
constexpr std::size_t kXmlOffsetAt = 678;
constexpr std::size_t kNumFramesAt = 1446;
constexpr std::size_t kVersionAt = 1992;
constexpr std::size_t kPolynomOrderAt = 3101;
constexpr std::size_t kPolynomCoeffAt = 3263;
constexpr std::size_t kLastValueAt = 4098;
// The header's check value. Both Recognizes and Read refuse a header without it.
constexpr std::uint16_t kLastValue = 0x5555;
// This caps frames × rows, which bounds every size computed from them.
constexpr std::size_t kMaxSpeSpectra = 100000;

// Bytes per value for each data-type code. Any other code gives 0, which both Recognizes and Read
// treat as not SPE.
std::size_t ValueBytes(int type) {
    switch (type) {
    case 0: // float32
    case 1: // int32
    case 8: // uint32
        return 4;
    case 2: // int16
    case 3: // uint16
        return 2;
    case 5: // float64
        return 8;
    case 6: // uint8
        return 1;
    default:
        return 0;
    }
}

// memcpy reads each value because rows sit at arbitrary offsets in the file's bytes, where a
// direct typed read could be misaligned.
template <typename T>
void RowPoints(const char* row, const std::vector<double>& axis, std::vector<SpectrumPoint>& out) {
    for (std::size_t i = 0; i < axis.size(); ++i) {
        T v;
        std::memcpy(&v, row + i * sizeof(T), sizeof(T)); // the file is little-endian, as x86
        out[i] = {axis[i], static_cast<double>(v)};
    }
}

void ConvertRow(const char* row, int type, const std::vector<double>& axis,
                std::vector<SpectrumPoint>& out) {
    // The build fails on a big-endian host, so the plain copies in RowPoints read the file's byte
    // order.
    static_assert(std::endian::native == std::endian::little, "SPE frames are little-endian");
    switch (type) {
    case 0:
        return RowPoints<float>(row, axis, out);
    case 1:
        return RowPoints<std::int32_t>(row, axis, out);
    case 2:
        return RowPoints<std::int16_t>(row, axis, out);
    case 3:
        return RowPoints<std::uint16_t>(row, axis, out);
    case 5:
        return RowPoints<double>(row, axis, out);
    case 6:
        return RowPoints<std::uint8_t>(row, axis, out);
    default:
        // The default stands for code 8 (uint32). Read only gets here after ValueBytes has
        // accepted the code.
        return RowPoints<std::uint32_t>(row, axis, out);
    }
}

// This must map each code to the same width and type as ConvertRow, since the two paths read the
// same rows.
FrameRowPoints::Value FrameValue(int type) {
    switch (type) {
    case 0:
        return FrameRowPoints::Value::Float32;
    case 1:
        return FrameRowPoints::Value::Int32;
    case 2:
        return FrameRowPoints::Value::Int16;
    case 3:
        return FrameRowPoints::Value::UInt16;
    case 5:
        return FrameRowPoints::Value::Float64;
    case 6:
        return FrameRowPoints::Value::UInt8;
    default:
        return FrameRowPoints::Value::UInt32;
    }
}

// The text of the first element named exactly `name` in `xml` (attributes allowed).
std::optional<std::string_view> ElementText(std::string_view xml, std::string_view name) {
    // Requires "<name" followed by '>' or a blank, so "<WavelengthMapping>" is passed over when
    // looking for "Wavelength". The text ends at the next "</name".
    std::size_t at = 0;
    while ((at = xml.find(std::string("<") + std::string(name), at)) != std::string_view::npos) {
        const std::size_t after = at + 1 + name.size();
        if (after < xml.size() && (xml[after] == '>' || xml[after] == ' ')) {
            const std::size_t open = xml.find('>', after);
            const std::size_t close = xml.find("</" + std::string(name), open);
            if (open == std::string_view::npos || close == std::string_view::npos) {
                return std::nullopt;
            }
            return xml.substr(open + 1, close - open - 1);
        }
        at = after;
    }
    return std::nullopt;
}

// The value of attribute `name` inside the first tag that starts with `tagStart`.
std::optional<double> TagAttribute(std::string_view xml, std::string_view tagStart,
                                   std::string_view name) {
    // The tag runs from `tagStart` to its next '>'. Example: in <DataBlock type="Frame"
    // stride="4112">, " stride=\"" is 9 characters (name size + 3), so the value starts at 4112
    // and ends at the quote.
    const std::size_t at = xml.find(tagStart);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view tag = xml.substr(at, xml.find('>', at) - at);
    const std::size_t a = tag.find(std::string(" ") + std::string(name) + "=\"");
    if (a == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t v = a + name.size() + 3;
    return FieldNumber(tag.substr(v, tag.find('"', v) - v));
}

} // namespace

bool PrincetonSpeFormat::Recognizes(std::string_view head) const {
    // The whole header must be in `head`. Then the check value, a known data type and a nonzero
    // width are all required.
    if (head.size() < kSpeHeaderBytes) {
        return false;
    }
    const FixedFields h(head, "", Name());
    const int type = h.I16(kDataTypeAt, "");
    return h.U16(kLastValueAt, "") == kLastValue && ValueBytes(type) != 0 && h.U16(kXDimAt, "") > 0;
}

SpectrumFileRead PrincetonSpeFormat::Read(std::string_view bytes, const std::string& fileName,
                                          const ReadOptions& options) const {
    const FixedFields h(bytes, fileName, Name());
    // Confirms the file holds the whole header before any field is read.
    h.Bytes(0, kSpeHeaderBytes, "the header");
    if (h.U16(kLastValueAt, "the header") != kLastValue) {
        h.Fail(kLastValueAt, "the header's check value is not 0x5555");
    }
    const int type = h.I16(kDataTypeAt, "the data type");
    if (ValueBytes(type) == 0) {
        h.Fail(kDataTypeAt, "unknown data type " + std::to_string(type));
    }
    const std::size_t xdim = h.U16(kXDimAt, "the width");
    // A height of 0 is read as one row per frame.
    const std::size_t ydim = std::max<std::size_t>(1, h.U16(kYDimAt, "the height"));
    const std::int32_t frames = h.I32(kNumFramesAt, "the frame count");
    // This is checked before any size is computed. frames × ydim ≤ 100,000 with xdim ≤ 65,535 and
    // 8 bytes per value keeps dataEnd near 5.2e10, well within a 64-bit size_t.
    if (xdim == 0 || frames < 1 || static_cast<std::size_t>(frames) * ydim > kMaxSpeSpectra) {
        h.Fail(xdim == 0 ? kXDimAt : kNumFramesAt, "impossible size: " + std::to_string(frames) +
                                                       " frames of " + std::to_string(xdim) +
                                                       " × " + std::to_string(ydim));
    }
    const float version = h.F32(kVersionAt, "the version");
    SpectrumFileRead read;
    std::vector<double> axis;
    // By default the frames are packed; a 3.0 footer may widen this stride.
    std::size_t frameStride = xdim * ydim * ValueBytes(type);
    const std::size_t dataEnd = kSpeHeaderBytes + frameStride * static_cast<std::size_t>(frames);
    if (bytes.size() < dataEnd) {
        h.Fail(bytes.size(), "the file ends inside the frames: " + std::to_string(frames) +
                                 " frames need " + std::to_string(dataEnd) + " bytes");
    }
    if (version >= 3.0F) {
        const std::uint64_t xmlAt = h.U64(kXmlOffsetAt, "the footer offset");
        // The footer must start at or after the frames' end and lie inside the file.
        if (xmlAt < dataEnd || xmlAt >= bytes.size()) {
            h.Fail(kXmlOffsetAt, "the XML footer offset " + std::to_string(xmlAt) +
                                     " lies outside the file after the frames");
        }
        const std::string_view xml = bytes.substr(static_cast<std::size_t>(xmlAt));
        // The footer's stride is taken only if it is at least the packed size and all frames still
        // end before the footer. Example: packed 4,096 bytes and 2 frames at stride 4,112 need the
        // footer at or after header + 8,224.
        if (const auto stride = TagAttribute(xml, "<DataBlock type=\"Frame\"", "stride");
            stride && *stride >= static_cast<double>(frameStride) &&
            *stride * frames + kSpeHeaderBytes <= static_cast<double>(xmlAt)) {
            frameStride = static_cast<std::size_t>(*stride); // frames with metadata after them
        }
        // The wavelengths are comma-separated, and there must be exactly one per pixel.
        if (const auto text = ElementText(xml, "Wavelength")) {
            for (const std::string_view f : SplitFields(Trim(*text), ',')) {
                const auto v = FieldNumber(f);
                if (!v) {
                    h.Fail(static_cast<std::size_t>(xmlAt),
                           "a wavelength of the XML footer is not a number: \"" +
                               std::string(f.substr(0, 30)) + "\"");
                }
                axis.push_back(*v);
            }
            if (axis.size() != xdim) {
                h.Fail(static_cast<std::size_t>(xmlAt),
                       "the XML footer gives " + std::to_string(axis.size()) + " wavelengths for " +
                           std::to_string(xdim) + " pixels");
            }
            read.Notes.push_back("SPE 3.0: wavelengths from the XML footer");
        } else {
            read.Notes.push_back("SPE 3.0 without wavelength mapping: X is the pixel number");
        }
    } else {
        // The order is one byte. At most six coefficients (orders above 5 are capped) are read as
        // doubles, 8 bytes apart.
        const int order = h.U8(kPolynomOrderAt, "the polynomial order");
        std::vector<double> c;
        for (int k = 0; k <= std::min(order, 5); ++k) {
            c.push_back(h.F64(kPolynomCoeffAt + 8 * static_cast<std::size_t>(k), "the polynomial"));
        }
        // A polynomial counts only if its order is above 0 and some non-constant coefficient is
        // nonzero. Otherwise {0, 1} yields the pixel numbers.
        const bool calibrated =
            order > 0 && std::any_of(c.begin() + 1, c.end(), [](double v) { return v != 0; });
        if (calibrated) {
            read.Notes.push_back("SPE 2.x: wavelengths from the header's polynomial of order " +
                                 std::to_string(order));
        } else {
            c = {0.0, 1.0};
            read.Notes.push_back("SPE 2.x without calibration: X is the pixel number");
        }
        axis = PolynomialAxis(c, xdim, 1.0, 1.0); // pixels count from 1
    }
    // Only the 3.0 path without a Wavelength element leaves the axis empty; it then gets pixel
    // numbers.
    if (axis.empty()) {
        axis = PolynomialAxis({0.0, 1.0}, xdim, 1.0, 1.0);
    }
    const std::size_t count = static_cast<std::size_t>(frames) * ydim;
    // Frames stay in the file's bytes where the caller keeps them and the axis needs no sort.
    const auto owner = KeptIn(options, bytes);
    // The axis is moved out only when rows will be views. In that case ConvertRow, which reads
    // `axis`, is never reached.
    const auto sharedAxis =
        owner && InReadingOrder(axis)
            ? std::make_shared<const std::vector<double>>(std::move(axis)) // rows read it there
            : nullptr;
    const auto rowSet = sharedAxis ? std::make_shared<FrameRows>(count) : nullptr;
    read.Spectra.reserve(count);
    const FrameTitles titles(fileName);
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
        // Frames are `frameStride` apart, which may be padded, while rows within a frame are
        // packed at xdim × the value size.
        const char* frame = bytes.data() + kSpeHeaderBytes + f * frameStride;
        for (std::size_t r = 0; r < ydim; ++r) {
            FileSpectrum s;
            // Titles count across frames: with ydim 2, frame 1 row 0 is spectrum 2 of `count`.
            s.Title = titles.Title(f * ydim + r, count);
            const char* row = frame + r * xdim * ValueBytes(type);
            if (rowSet) {
                s.Points = AddFrameRow(rowSet, owner, sharedAxis, row, FrameValue(type));
            } else {
                std::vector<SpectrumPoint> points(xdim);
                ConvertRow(row, type, axis, points);
                s.Points = std::move(points);
            }
            read.Spectra.push_back(std::move(s));
        }
    }
    return read;
}

} // namespace kestrane::spectra
