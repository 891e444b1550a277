// Fuzzes the text spectrometer readers (Horiba, Ocean Optics, AvaSoft, JCAMP-DX, delimited
// text) and the choice by content: every refusal is a FormatError.
#include "spectra/formats/spectrum_file.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using namespace kestrane::spectra;
    RecognizeSpectrumFile(bytes.substr(0, kSniffBytes));
    std::vector<const SpectrumFileFormat*> formats(SpectrumFileFormats().begin() + 3,
                                                   SpectrumFileFormats().end());
    formats.push_back(&DelimitedTextFormat());
    for (const SpectrumFileFormat* format : formats) {
        try {
            ReadOptions options;
            options.Column = size > 0 ? data[0] % 4 : 0;
            format->Read(bytes, "fuzz", options);
        } catch (const FormatError&) {
        }
    }
    return 0;
}
