// The spectra container reader (".spectrs", magic "SPCS") and its curves as spectra, one
// spectrum per intensity column.
#pragma once

#include "spectra/file_bytes.h"
#include "spectra/spectrs_parts.h"
#include "spectra/spectrum.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// Curves of one container. A curve without columns costs a few file bytes but far more in
// memory, so the count read from the file is bounded before anything is kept; no lab's
// container comes near it.
inline constexpr std::int32_t kMaxContainerCurves = 100000;

struct TXYSpectrData {
    std::shared_ptr<const TSingleArray> X;    // wavelengths, nm
    std::shared_ptr<const TNx2SingleArray> Y; // intensity columns, each X's length
};

// What the reader hands out per curve; the arrays stay valid after the reader is gone.
struct TCurveInfo {
    TXYSpectrData Samples;
    std::string Title;
};

class IContainerReader {
public:
    virtual ~IContainerReader() = default;
    virtual void LoadFromFile(const std::filesystem::path& fileName) = 0;
    virtual void Clear() = 0;
};

// Decoded: every sample becomes a float of the curve's arrays as the file is read.
// KeptInFile: the reader keeps the file's bytes and decodes nothing up front; the checks are
// the same. For runs that read a few windows of every column: the samples are read where
// they lie (SampleBytes), and GetCurveInfo decodes a curve's arrays only when asked.
enum class ContainerSamples { Decoded, KeptInFile };

class TSpectrsReader : public IContainerReader {
public:
    explicit TSpectrsReader(ContainerTextForms forms = {},
                            ContainerSamples samples = ContainerSamples::Decoded)
        : forms_(std::move(forms)), samples_(samples) {}

    // Throws kestrane::Error: "File not found or not opened, sorry:((", "Wrong file format",
    // or a message naming the file, the curve and the field for a file that breaks the
    // format's limits or ends early ("Range check error: point count -1" for a negative
    // count). Holds no curve after an error.
    void LoadFromFile(const std::filesystem::path& fileName) override;
    // The same for bytes already in memory; `fileName` only names them in messages.
    void LoadFromBytes(std::string_view bytes, const std::string& fileName);
    void Clear() override {
        curves_.clear();
        bytes_.reset();
        warnings_.clear();
    }
    // What the last load found odd but read all the same: bytes after the last curve (the
    // file, their offset and count). The format leaves them unread.
    const std::vector<std::string>& Warnings() const { return warnings_; }

    int CurveCount() const { return static_cast<int>(curves_.size()); }
    // With KeptInFile the curve's XValues and Columns are empty: see GetCurveInfo.
    const TCurve& Curve(int index) const { return curves_.at(static_cast<std::size_t>(index)); }
    // 0-based index. Throws the date and time errors of the title's attributes, naming the
    // file, the curve and the attribute. With KeptInFile the arrays are decoded for this call.
    void GetCurveInfo(int index, TCurveInfo& info) const;
    // The title alone. Throws as GetCurveInfo.
    std::string CurveTitle(int index) const;
    bool SamplesKeptInFile() const { return samples_ == ContainerSamples::KeptInFile; }
    // The bytes the curves' XBytes and ColumnBytes lie in, with KeptInFile.
    const std::shared_ptr<const spectra::FileBytes>& KeptBytes() const { return bytes_; }

private:
    void Parse(std::string_view bytes, const std::string& fileName);

    std::vector<TCurve> curves_;
    ContainerTextForms forms_;
    ContainerSamples samples_;
    std::string fileName_;
    // What the curves' XBytes and ColumnBytes point into, with KeptInFile; shared by copies.
    std::shared_ptr<const spectra::FileBytes> bytes_;
    std::vector<std::string> warnings_;
};

// One spectrum per intensity column of curve `curve` (0-based), titled with the curve's title.
// With KeptInFile and wavelengths in reading order the spectra's points stay in the reader's
// bytes (FileColumnPoints), which they keep alive. Throws the date and time errors of the
// title's attributes.
std::vector<Spectrum> CurveSpectra(const TSpectrsReader& reader, int curve);

} // namespace kestrane
