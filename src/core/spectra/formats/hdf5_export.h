// The spectra of a session as an HDF5 file that other tools open: one NeXus NXdata group per
// spectrum under /entry, with the wavelength axis in nm and the recording time.
#pragma once

#include "spectra/container_stamp.h"
#include "spectra/spectrum.h"

#include <filesystem>
#include <map>
#include <string>

namespace kestrane::spectra {

// The file's bytes: /entry (NXentry) holds spectrum_001 … (NXdata, signal "intensity", axes
// "wavelength"), each with the spectrum's title and, when known, its recording time
// ("start_time", ISO 8601). Throws kestrane::Error when libhdf5 fails.
std::string SpectraToHdf5(const SpectrumSet& spectra, const std::map<int, RecordingStamp>& stamps);

// Written atomically (see text::WriteFileAtomically).
void SaveSpectraHdf5(const std::filesystem::path& path, const SpectrumSet& spectra,
                     const std::map<int, RecordingStamp>& stamps);

} // namespace kestrane::spectra
