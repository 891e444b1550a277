// Fuzzes the spectra container reader, the curve titles and the curves as spectra.
#include "error.h"
#include "spectra/spectrs_reader.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma and the day.month.year and hour:minute:second forms are the reader's settings. The
    // second reader below gets the same ones, so the two can be compared.
    kestrane::TSpectrsReader reader({',', {"%d.%m.%Y", "%H:%M:%S"}});
    try {
        reader.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.spectrs");
    } catch (const kestrane::Error&) {
        // Input the default reader refuses is done with here. Only accepted input goes on to the
        // comparisons.
        return 0;
    }
    // Samples kept in the file's bytes: the same checks pass, the same arrays come back.
    kestrane::TSpectrsReader kept({',', {"%d.%m.%Y", "%H:%M:%S"}},
                                  kestrane::ContainerSamples::KeptInFile);
    try {
        kept.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                           "fuzz.spectrs");
    } catch (const kestrane::Error&) {
        // Any file the default reader accepted must also load with the samples kept in the file's
        // bytes. An Error here is a failure.
        __builtin_trap();
    }
    if (kept.CurveCount() != reader.CurveCount()) {
        __builtin_trap();
    }
    for (int c = 0; c < reader.CurveCount(); ++c) {
        kestrane::TCurveInfo info;
        kestrane::TCurveInfo keptInfo;
        try {
            reader.GetCurveInfo(c, info);
        } catch (const kestrane::Error&) {
            // A curve whose info fails on the first reader is skipped. The kept reader's info call
            // below is only reached when the first one succeeded, and an Error from it is not
            // caught.
            continue;
        }
        kept.GetCurveInfo(c, keptInfo);
        // Every Y column must hold one value per X value.
        for (const auto& column : *info.Samples.Y) {
            if (column.size() != info.Samples.X->size()) {
                __builtin_trap();
            }
        }
        // An empty column has no storage to compare.
        if (keptInfo.Samples.Y->size() != info.Samples.Y->size() ||
            keptInfo.Samples.X->size() != info.Samples.X->size() ||
            (!info.Samples.X->empty() &&
             std::memcmp(keptInfo.Samples.X->data(), info.Samples.X->data(),
                         info.Samples.X->size() * sizeof(float)) != 0)) {
            __builtin_trap();
        }
    }
    // The Y columns are counted over all curves before the costly conversion to spectra.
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
                // Each spectrum from a curve must carry one point per X value of that curve. An
                // Error from CurveSpectra is allowed, but a size mismatch is not.
                if (s.Points.size() != reader.Curve(c).Data.XValues->size()) {
                    __builtin_trap();
                }
            }
        } catch (const kestrane::Error&) {
        }
    }
    return 0;
}
