// Andor Solis ".sif": a text header (magic "Andor Technology Multi-Channel File"), the
// wavelength polynomial, the image structure, per-frame times, then float32 frames.
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

// A frame of more rows than this is an image, not a set of spectrometer tracks.
inline constexpr std::size_t kMaxSifTracks = 64;

class AndorSifFormat : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "Andor SIF"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

} // namespace kestrane::spectra
