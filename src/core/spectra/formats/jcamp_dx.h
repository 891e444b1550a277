// JCAMP-DX 4.24 and 5: labelled records ("##LABEL=value"); the tables XYDATA=(X++(Y..Y)) in
// AFFN or the compressed ASDF forms (SQZ, DIF with the Y check value, DUP) and
// XYPOINTS=(XY..XY) / PEAK TABLE=(XY..XY). Each table becomes a spectrum.
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

class JcampDxFormat : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "JCAMP-DX"; }
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

// The values of one XYDATA line in the order written (the abscissa first). `lastWasDif`
// carries whether the line ended in a DIF value (its next line then repeats the last
// ordinate as a check). Returns an error text or empty.
std::string DecodeAsdfLine(std::string_view line, std::vector<double>& values, bool& lastWasDif);

} // namespace kestrane::spectra
