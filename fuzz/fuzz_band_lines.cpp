// libFuzzer target: the band line-list reader, and the band choice words.
#include "bands/band_catalog.h"
#include "bands/line_list.h"
#include "error.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const kestrane::bands::LineList list = kestrane::bands::ParseLineList(text);
        for (const kestrane::bands::Line& l : list.Lines) {
            // What the reader lets through is what the model may divide and take exp of.
            if (!(l.Wavenumber > 0) || !(l.A >= 0) || !std::isfinite(l.ERot) ||
                !std::isfinite(l.EVib) || l.JUp < 0 || l.Branch.empty()) {
                std::abort();
            }
        }
    } catch (const kestrane::Error&) {
    }
    try {
        const kestrane::bands::BandChoice choice =
            kestrane::bands::ParseBandChoice(std::string(text.substr(0, 64)));
        // A choice reads back to itself.
        if (kestrane::bands::ParseBandChoice(choice.Text()).Text() != choice.Text()) {
            std::abort();
        }
    } catch (const kestrane::Error&) {
    }
    return 0;
}
