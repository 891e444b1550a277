// Fuzzes the text spectrometer readers (Horiba, Ocean Optics, AvaSoft, JCAMP-DX, delimited
// text) and the choice by content: every refusal is a FormatError.
#include "spectra/formats/avantes.h"
#include "spectra/formats/delimited_text.h"
#include "spectra/formats/horiba_text.h"
#include "spectra/formats/jcamp_dx.h"
#include "spectra/formats/ocean_text.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrane::spectra;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // These are static, so the five readers are built once for the whole fuzzing run and not once
    // per input.
    static const HoribaTextFormat horiba;
    static const OceanTextFormat ocean;
    static const AvaSoftTextFormat avasoft;
    static const JcampDxFormat jcamp;
    static const DelimitedTextReader delimited;
    // Every reader sees every input, whether or not choosing by content would pick it. So each
    // reader must refuse text that is not its own with a FormatError and nothing else.
    for (const SpectrumFileFormat* format : {static_cast<const SpectrumFileFormat*>(&horiba),
                                             static_cast<const SpectrumFileFormat*>(&ocean),
                                             static_cast<const SpectrumFileFormat*>(&avasoft),
                                             static_cast<const SpectrumFileFormat*>(&jcamp),
                                             static_cast<const SpectrumFileFormat*>(&delimited)}) {
        // The sniff sees only the first kSniffBytes, as choosing by content does. Its answer is
        // ignored; only a crash counts.
        format->Recognizes(bytes.substr(0, kSniffBytes));
        try {
            ReadOptions options;
            // The first byte also picks the column, 0 to 3, so columns past what the file holds
            // are reached. An empty input takes column 0.
            options.Column = size > 0 ? data[0] % 4 : 0;
            format->Read(bytes, "fuzz", options);
        } catch (const FormatError&) {
        }
    }
    return 0;
}
