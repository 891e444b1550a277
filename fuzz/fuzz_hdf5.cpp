// Fuzzes the HDF5 reader: any bytes are refused with a FormatError or read into spectra whose
// points all carry the same axis length. The first byte picks whether the dataset is found by
// the NXdata attributes or named, so both paths see damaged files.
#include "spectra/formats/hdf5_nexus.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    kestrane::spectra::ReadOptions options;
    if (data[0] & 1) {
        options.DatasetPath = "/entry/spectrum_001/intensity";
    }
    const kestrane::spectra::Hdf5Format format;
    try {
        const auto read = format.Read(bytes, "fuzz", options);
        for (const auto& s : read.Spectra) {
            if (s.Points.size() != read.Spectra.front().Points.size()) {
                __builtin_trap();
            }
        }
    } catch (const kestrane::spectra::FormatError&) {
    }
    return 0;
}
