// Fuzzes the spectra container reader, the curve titles and the curves as spectra.
#include "error.h"
#include "spectra/spectrs_reader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrane::TSpectrsReader reader({',', {"%d.%m.%Y", "%H:%M:%S"}});
    try {
        reader.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.spectrs");
    } catch (const kestrane::Error&) {
        return 0;
    }
    for (int c = 0; c < reader.CurveCount(); ++c) {
        kestrane::TCurveInfo info;
        try {
            reader.GetCurveInfo(c, info);
        } catch (const kestrane::Error&) {
            continue;
        }
        for (const auto& column : *info.Samples.Y) {
            if (column.size() != info.Samples.X->size()) {
                __builtin_trap();
            }
        }
    }
    std::size_t columns = 0;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        columns += reader.Curve(c).Data.Columns->size();
    }
    if (columns > 64) {
        return 0; // many columns only slow the run
    }
    for (int c = 0; c < reader.CurveCount(); ++c) {
        try {
            for (const kestrane::Spectrum& s : kestrane::CurveSpectra(reader, c)) {
                if (s.Points.size() != reader.Curve(c).Data.XValues->size()) {
                    __builtin_trap();
                }
            }
        } catch (const kestrane::Error&) {
        }
    }
    return 0;
}
