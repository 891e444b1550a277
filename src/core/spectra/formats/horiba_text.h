// Horiba OES text export: "Key: value" header lines, sections "<mode> Wavelength:" with one
// line of wavelengths, "Raw Intensity:" with one line per spectrum, and an execution
// transcript whose "[ms] Iteration: k" lines time the spectra.
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

class HoribaTextFormat : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "Horiba text"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

} // namespace kestrane::spectra
