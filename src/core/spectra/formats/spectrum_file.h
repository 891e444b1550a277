// Spectrometer files as their software writes them: one interface, one reader per format,
// the reader chosen by the file's content. A file of many frames gives many spectra.
#pragma once

#include "spectra/byte_cursor.h"
#include "spectra/container_stamp.h"
#include "spectra/file_bytes.h"
#include "spectra/spectrum.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::spectra {

// One spectrum of a file: points in the file's order, and when the file says it, the time
// the frame was taken. A binary reader may leave the points in the file's bytes (a
// PointSource, only where they are in reading order already).
struct FileSpectrum {
    std::string Title;
    SharedPoints<SpectrumPoint> Points;
    std::optional<RecordingStamp> Stamp;
};

struct SpectrumFileRead {
    std::string Format; // the reader's name, "Andor SIF"
    std::vector<FileSpectrum> Spectra;
    // What the reader inferred or left out (separator, columns, calibration), one line each.
    std::vector<std::string> Notes;
};

// What a reader may be told besides the bytes; empty fields leave the choice to the reader.
struct ReadOptions {
    int Column = 0;          // delimited text: the intensity column from 1; 0 every column
    std::string DatasetPath; // HDF5: the intensity dataset
    // What the bytes lie in, when the caller keeps them in a FileBytes: a reader may then
    // leave the spectra's samples there (KeptIn).
    std::shared_ptr<const FileBytes> Owner;
};

// The owner of `bytes` a reader may keep its spectra's samples in, or null.
inline std::shared_ptr<const FileBytes> KeptIn(const ReadOptions& options, std::string_view bytes) {
    return options.Owner && options.Owner->View().data() == bytes.data() &&
                   options.Owner->Size() == bytes.size()
               ? options.Owner
               : nullptr;
}

class SpectrumFileFormat {
public:
    virtual ~SpectrumFileFormat() = default;
    virtual std::string_view Name() const = 0;
    // Whether `head` (the file's first bytes, up to kSniffBytes) is this format's.
    virtual bool Recognizes(std::string_view head) const = 0;
    // Throws FormatError naming the file, the offset or line, and the cause.
    virtual SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                                  const ReadOptions& options) const = 0;
};

inline constexpr std::size_t kSniffBytes = 8192;

// The readers chosen by content, most specific first. Plain delimited text is not among them:
// it recognises too much, so it is asked for by name or as the last resort.
const std::vector<const SpectrumFileFormat*>& SpectrumFileFormats();
const SpectrumFileFormat& DelimitedTextFormat();

// The reader whose signature `head` carries; nullptr when none does.
const SpectrumFileFormat* RecognizeSpectrumFile(std::string_view head);

// The first bytes of a file (empty when it cannot be read).
std::string ReadFileHead(const std::filesystem::path& path);

// Reads the whole file with `format`. Throws FormatError when the file cannot be read or the
// reader refuses it; a file without any spectrum is refused too.
SpectrumFileRead ReadSpectrumFileWith(const SpectrumFileFormat& format,
                                      const std::filesystem::path& path,
                                      const ReadOptions& options = {});

// "<file>: <format>, <where>: <cause>", the form of every reader's refusal.
[[noreturn]] void ThrowReadError(const std::string& fileName, std::string_view format,
                                 const std::string& where, const std::string& cause);
std::string OffsetText(std::size_t offset);
std::string LineText(std::size_t line);

// Wavelengths of pixels 0..n-1 from a polynomial in (first + pixel·step), c0 first.
std::vector<double> PolynomialAxis(const std::vector<double>& coefficients, std::size_t n,
                                   double first, double step);

// "name" for a single spectrum, "name #k" for the k-th of several (from 1).
std::string FrameTitle(const std::string& fileName, std::size_t index, std::size_t count);
// The same for many frames, the file's name taken from its path once.
class FrameTitles {
public:
    explicit FrameTitles(const std::string& fileName);
    std::string Title(std::size_t index, std::size_t count) const;

private:
    std::string name_;
};

// Cursor over a binary header at fixed offsets, bounds-checked, little-endian.
class FixedFields {
public:
    FixedFields(std::string_view bytes, const std::string& fileName, std::string_view format)
        : bytes_(bytes), file_(fileName), format_(format) {}
    std::uint8_t U8(std::size_t at, const char* what) const;
    std::uint16_t U16(std::size_t at, const char* what) const;
    std::int16_t I16(std::size_t at, const char* what) const;
    std::uint32_t U32(std::size_t at, const char* what) const;
    std::int32_t I32(std::size_t at, const char* what) const;
    std::uint64_t U64(std::size_t at, const char* what) const;
    float F32(std::size_t at, const char* what) const;
    double F64(std::size_t at, const char* what) const;
    // The `count` bytes at `at`; throws "the file ends inside <what>" past its end.
    std::string_view Bytes(std::size_t at, std::size_t count, const char* what) const;
    [[noreturn]] void Fail(std::size_t at, const std::string& cause) const;
    std::size_t Size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
    std::string file_;
    std::string_view format_;
};

} // namespace kestrane::spectra
