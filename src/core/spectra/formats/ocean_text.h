// Ocean Optics text: OceanView's and SpectraSuite's export with header, the numbers between
// ">>>>>Begin ... Spectral Data<<<<<" and ">>>>>End ...<<<<<" (or the end of the file).
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

class OceanTextFormat : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "Ocean Optics text"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

} // namespace kestrane::spectra
