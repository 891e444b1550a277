// HDF5 (Debian's libhdf5): a 1-D wavelength dataset and a 1-D or 2-D intensity dataset, found
// by the NeXus NXdata attributes (the group's "signal" and "axes") or named by the user.
#pragma once

#include "spectra/formats/spectrum_file.h"

#include <mutex>

namespace kestrane::spectra {

// More values than this are not a spectrometer's; refused before anything is read.
inline constexpr unsigned long long kMaxHdf5Values = 100'000'000ULL;
// Raw bytes a dataset may claim per byte it stores (deflate's limit is about 1,030).
inline constexpr unsigned long long kMaxHdf5Packing = 1100;

// Held by every use of libhdf5: Debian's serial build is not thread-safe and its error stack
// is global.
std::mutex& Hdf5Library();

class Hdf5Format : public SpectrumFileFormat {
public:
    std::string_view Name() const override { return "HDF5"; }
    // The HDF5 signature at 0, 512, 1024, 2048 or 4096 (after a user block).
    bool Recognizes(std::string_view head) const override;
    // options.DatasetPath names the intensity dataset; empty: the first NXdata group's signal.
    SpectrumFileRead Read(std::string_view bytes, const std::string& fileName,
                          const ReadOptions& options) const override;

private:
    SpectrumFileRead ReadHere(std::string_view bytes, const std::string& fileName,
                              const ReadOptions& options) const;
};

} // namespace kestrane::spectra
