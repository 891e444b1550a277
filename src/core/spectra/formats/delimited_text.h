// Delimited text: comma, semicolon, tab or blank columns, "." or "," as decimal mark, header
// lines above the numbers; the first column is the wavelength, each other one a spectrum (or
// the one chosen). The reader says what it inferred in its notes.
#pragma once

#include "spectra/formats/spectrum_file.h"

namespace kestrane::spectra {

struct DelimitedLayout {
    char Delimiter = ' '; // ' ' for runs of blanks and tabs
    char Decimal = '.';
    std::size_t HeaderLines = 0;
    std::size_t Columns = 0;
};

// The layout of `bytes`, inferred from its first lines; nullopt when no candidate gives rows
// of two or more numbers.
std::optional<DelimitedLayout> InferDelimitedLayout(std::string_view bytes);

class DelimitedTextReader : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "delimited text"; }
    // Never chosen by content alone (see SpectrumFileFormats).
    bool Recognizes(std::string_view head) const override;
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;
};

// The fields of `line` under `layout` (a trailing delimiter adds no field).
std::vector<std::string_view> LayoutFields(std::string_view line, const DelimitedLayout& layout);

} // namespace kestrane::spectra
