// The readers' registry, the choice by content and what every reader shares.
#include "spectra/formats/spectrum_file.h"

#include "spectra/file_bytes.h"
#include "spectra/formats/andor_sif.h"
#include "spectra/formats/avantes.h"
#include "spectra/formats/delimited_text.h"
#include "spectra/formats/hdf5_nexus.h"
#include "spectra/formats/horiba_text.h"
#include "spectra/formats/jcamp_dx.h"
#include "spectra/formats/ocean_text.h"
#include "spectra/formats/princeton_spe.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace kestrane::spectra {

// Each reader is a function-local static, built once on the first call and alive for the rest of
// the program, so the returned pointers never dangle. The order is the order of recognition:
// RecognizeSpectrumFile takes the first reader that accepts a head, so a head that two readers
// would accept goes to the earlier one.
const std::vector<const SpectrumFileFormat*>& SpectrumFileFormats() {
    static const AndorSifFormat sif;
    static const AvantesRaw8Format raw8;
    static const PrincetonSpeFormat spe;
    static const Hdf5Format hdf5;
    static const JcampDxFormat jcamp;
    static const HoribaTextFormat horiba;
    static const OceanTextFormat ocean;
    static const AvaSoftTextFormat avasoftText;
    static const std::vector<const SpectrumFileFormat*> formats = {
        &sif, &raw8, &spe, &hdf5, &jcamp, &horiba, &ocean, &avasoftText};
    return formats;
}

const SpectrumFileFormat& DelimitedTextFormat() {
    static const DelimitedTextReader delimited;
    return delimited;
}

// Returns the first reader in registry order whose Recognizes accepts the head. Delimited text is
// never returned here, so null means the caller must fall back to DelimitedTextFormat or refuse
// the file.
const SpectrumFileFormat* RecognizeSpectrumFile(std::string_view head) {
    for (const SpectrumFileFormat* format : SpectrumFileFormats()) {
        if (format->Recognizes(head)) {
            return format;
        }
    }
    return nullptr;
}

std::string ReadFileHead(const std::filesystem::path& path) {
    // If the file cannot be opened, the read fails and gcount is 0, so the head comes back empty.
    std::ifstream in(path, std::ios::binary);
    std::string head(kSniffBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cutting the buffer to what was read drops the trailing zeros: a 100-byte file gives a
    // 100-byte head, not 8192 bytes, most of them zero.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

SpectrumFileRead ReadSpectrumFileWith(const SpectrumFileFormat& format,
                                      const std::filesystem::path& path,
                                      const ReadOptions& options) {
    const std::string fileName = path.string();
    // The bytes live in a shared_ptr so a reader can keep its spectra's samples in them after this
    // call returns.
    auto bytes = std::make_shared<FileBytes>();
    std::string reason;
    if (!ReadFileBytes(path, *bytes, reason)) {
        ThrowReadError(fileName, format.Name(), "offset 0", "cannot be read: " + reason);
    }
    // The options are copied so the caller's own Owner is left untouched. Owner is the same
    // FileBytes whose View is passed below, which is what makes KeptIn match.
    ReadOptions kept = options;
    kept.Owner = bytes;
    SpectrumFileRead read = format.Read(bytes->View(), fileName, kept);
    if (read.Spectra.empty()) {
        ThrowReadError(fileName, format.Name(), "offset 0", "the file holds no spectrum");
    }
    // This is set after the read, so it overrides anything the reader put in Format.
    read.Format = format.Name();
    return read;
}

void ThrowReadError(const std::string& fileName, std::string_view format, const std::string& where,
                    const std::string& cause) {
    throw FormatError(fileName + ": " + std::string(format) + ", " + where + ": " + cause);
}

std::string OffsetText(std::size_t offset) {
    return "offset " + std::to_string(offset);
}

std::string LineText(std::size_t line) {
    return "line " + std::to_string(line);
}

// Evaluates by Horner's rule from the highest coefficient down. For example, coefficients {400,
// 0.5} with first 1 and step 1 give pixel 0 at p = 1, so 400.5, and pixel 1 at 401. With no
// coefficients every value is 0, and n = 0 gives an empty axis.
std::vector<double> PolynomialAxis(const std::vector<double>& coefficients, std::size_t n,
                                   double first, double step) {
    std::vector<double> axis(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = first + static_cast<double>(i) * step;
        double v = 0;
        for (std::size_t k = coefficients.size(); k-- > 0;) {
            v = v * p + coefficients[k];
        }
        axis[i] = v;
    }
    return axis;
}

std::string FrameTitle(const std::string& fileName, std::size_t index, std::size_t count) {
    return FrameTitles(fileName).Title(index, count);
}

FrameTitles::FrameTitles(const std::string& fileName)
    : name_(std::filesystem::path(fileName).filename().string()) {}

// A count of 1 gives the bare file name. Any other count, 0 included, numbers the title from 1:
// index 2 of 5 gives "name #3".
std::string FrameTitles::Title(std::size_t index, std::size_t count) const {
    if (count == 1) {
        return name_;
    }
    // One allocation a frame: a kinetic series makes thousands of these.
    char number[24];
    // 24 characters hold any 64-bit value (at most 20 digits), so to_chars cannot run out of room
    // here.
    const auto end = std::to_chars(number, number + sizeof number, index + 1).ptr;
    std::string title;
    title.reserve(name_.size() + 2 + static_cast<std::size_t>(end - number));
    title.append(name_).append(" #").append(number, end);
    return title;
}

namespace {

// Builds the unsigned value from the last byte down to the first, so the result is little-endian
// whatever the host's byte order; bytes 0x34 0x12 give 0x1234. The caller must pass at least
// sizeof(T) bytes, which Bytes ensures.
template <typename T> T LittleAt(std::string_view bytes) {
    using U = std::conditional_t<
        sizeof(T) == 1, std::uint8_t,
        std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    U v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        v = static_cast<U>((v << 8U) | static_cast<unsigned char>(bytes[i]));
    }
    return std::bit_cast<T>(v);
}

} // namespace

std::string_view FixedFields::Bytes(std::size_t at, std::size_t count, const char* what) const {
    // Written as count > size - at, not at + count > size, so a huge count cannot wrap around and
    // pass the check. An `at` equal to the size with a count of 0 passes and gives an empty view.
    if (at > bytes_.size() || count > bytes_.size() - at) {
        // The offset in the message is clamped to the file size, so it never names a place past
        // the end.
        Fail(std::min(at, bytes_.size()), std::string("the file ends inside ") + what);
    }
    return bytes_.substr(at, count);
}

void FixedFields::Fail(std::size_t at, const std::string& cause) const {
    ThrowReadError(file_, format_, OffsetText(at), cause);
}

// Every typed reader below goes through Bytes first, so a field that runs past the end throws
// instead of reading out of range.
std::uint8_t FixedFields::U8(std::size_t at, const char* what) const {
    return LittleAt<std::uint8_t>(Bytes(at, 1, what));
}
std::uint16_t FixedFields::U16(std::size_t at, const char* what) const {
    return LittleAt<std::uint16_t>(Bytes(at, 2, what));
}
std::int16_t FixedFields::I16(std::size_t at, const char* what) const {
    return LittleAt<std::int16_t>(Bytes(at, 2, what));
}
std::uint32_t FixedFields::U32(std::size_t at, const char* what) const {
    return LittleAt<std::uint32_t>(Bytes(at, 4, what));
}
std::int32_t FixedFields::I32(std::size_t at, const char* what) const {
    return LittleAt<std::int32_t>(Bytes(at, 4, what));
}
std::uint64_t FixedFields::U64(std::size_t at, const char* what) const {
    return LittleAt<std::uint64_t>(Bytes(at, 8, what));
}
float FixedFields::F32(std::size_t at, const char* what) const {
    return LittleAt<float>(Bytes(at, 4, what));
}
double FixedFields::F64(std::size_t at, const char* what) const {
    return LittleAt<double>(Bytes(at, 8, what));
}

} // namespace kestrane::spectra
