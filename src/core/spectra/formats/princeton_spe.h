// Princeton Instruments / WinSpec ".spe": a 4100-byte header ending in the check value
// 0x5555, frames of xdim × ydim values from offset 4100; version 2.x keeps the wavelength
// polynomial in the header, 3.0 an XML footer with the wavelength of every pixel.
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

inline constexpr std::size_t kSpeHeaderBytes = 4100;

class PrincetonSpeFormat : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "Princeton SPE"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

} // namespace kestrane::spectra
