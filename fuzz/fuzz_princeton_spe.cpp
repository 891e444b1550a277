// Fuzzes the Princeton SPE reader: any bytes are refused with a FormatError or read into spectra
// whose points all carry the same axis length.
#include "spectra/formats/princeton_spe.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const kestrane::spectra::PrincetonSpeFormat format;
    try {
        const auto read = format.Read(bytes, "fuzz", {});
        for (const auto& s : read.Spectra) {
            if (s.Points.size() != read.Spectra.front().Points.size()) {
                __builtin_trap();
            }
        }
    } catch (const kestrane::spectra::FormatError&) {
    }
    return 0;
}
