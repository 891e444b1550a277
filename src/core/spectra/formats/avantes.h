// Avantes AvaSoft 8: the binary ".raw8" (magic "AVS8") and its text export.
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

inline constexpr std::size_t kRaw8HeaderBytes = 328;

class AvantesRaw8Format : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "Avantes RAW8"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

// "Wave;Sample;Dark;Reference;..." under a few header lines, a units line "[nm];[counts]..."
// and rows separated by ";" with "." or "," as decimal mark.
class AvaSoftTextFormat : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "AvaSoft text"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

} // namespace kestrane::spectra
