// HDF5 export, built in memory by libhdf5's core driver and written through the atomic writer.
#include "spectra/formats/hdf5_export.h"

#include "error.h"
#include "spectra/formats/hdf5_nexus.h"
#include "text/atomic_file.h"

#include <hdf5.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kestrane::spectra {

namespace {

// Turns a failed libhdf5 call into kestrane::Error naming the step, so every helper below reports
// failure the same way.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw Error(std::string("HDF5 export: libhdf5 failed to ") + what);
    }
}

// Writes `value` as a scalar, fixed-length UTF-8 string attribute. The type's size is at least
// one, so an empty value is stored as a single NUL byte. The attribute, dataspace and type are
// closed before Check can throw.
void StringAttribute(hid_t object, const char* name, const std::string& value) {
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, std::max<std::size_t>(1, value.size()));
    H5Tset_cset(type, H5T_CSET_UTF8);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t attr = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    const std::string padded = value.empty() ? std::string(1, '\0') : value;
    const bool ok = attr >= 0 && H5Awrite(attr, type, padded.data()) >= 0;
    H5Aclose(attr);
    H5Sclose(space);
    H5Tclose(type);
    Check(ok, "write an attribute");
}

// Writes `values` as a one-dimensional dataset of little-endian 64-bit floats, which libhdf5
// converts from the host's native doubles. The units attribute is added only after a successful
// write. The dataset and dataspace are closed before Check can throw.
void Column(hid_t group, const char* name, const std::vector<double>& values, const char* units) {
    const hsize_t n = values.size();
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t set =
        H5Dcreate2(group, name, H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = set >= 0 && H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                                         values.data()) >= 0;
    if (ok && units != nullptr) {
        StringAttribute(set, "units", units);
    }
    H5Dclose(set);
    H5Sclose(space);
    Check(ok, "write a dataset");
}

} // namespace

// Builds the whole file in libhdf5's memory driver and returns its image. The shared library mutex
// keeps this from overlapping with Read or another export. Any throw inside the try block closes
// the file before it propagates.
std::string SpectraToHdf5(const SpectrumSet& spectra, const std::map<int, RecordingStamp>& stamps) {
    const std::lock_guard<std::mutex> lock(Hdf5Library());
    // Turns off libhdf5's automatic printing of its error stack, because failures are reported
    // through Check instead.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    // The memory grows in steps of 1 MiB. A backing-store flag of 0 means closing the file writes
    // nothing to disk, so the name given to H5Fcreate is only a label.
    H5Pset_fapl_core(access, 1 << 20, 0); // in memory, no file behind it
    const hid_t file = H5Fcreate("kestrane-export.h5", H5F_ACC_TRUNC, H5P_DEFAULT, access);
    H5Pclose(access);
    Check(file >= 0, "create the file in memory");
    std::string image;
    try {
        StringAttribute(file, "default", "entry");
        const hid_t entry = H5Gcreate2(file, "entry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        Check(entry >= 0, "create /entry");
        StringAttribute(entry, "NX_class", "NXentry");
        // NeXus readers follow "default" from the file to /entry and then to the first spectrum's
        // group. With no spectra, the entry names no default.
        if (!spectra.empty()) {
            StringAttribute(entry, "default", "spectrum_001");
        }
        for (std::size_t k = 0; k < spectra.size(); ++k) {
            const Spectrum& s = spectra[k];
            char name[32];
            // Names count from 1 and are padded to three digits: k = 0 gives spectrum_001 and k =
            // 41 gives spectrum_042. From the 1000th spectrum on, the name grows to four digits.
            std::snprintf(name, sizeof name, "spectrum_%03zu", k + 1);
            const hid_t group = H5Gcreate2(entry, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            Check(group >= 0, "create a spectrum's group");
            StringAttribute(group, "NX_class", "NXdata");
            StringAttribute(group, "signal", "intensity");
            StringAttribute(group, "axes", "wavelength");
            StringAttribute(group, "title", s.Title);
            // Stamps are looked up by the spectrum's Id, not by its position in the set. A
            // spectrum without a stamp gets no start_time.
            if (const auto stamp = stamps.find(s.Id); stamp != stamps.end()) {
                StringAttribute(group, "start_time", stamp->second.IsoText());
            }
            std::vector<double> x, y;
            x.reserve(s.Points.size());
            y.reserve(s.Points.size());
            for (const SpectrumPoint& p : s.Points) {
                x.push_back(p.X);
                y.push_back(p.Y);
            }
            Column(group, "wavelength", x, "nm");
            Column(group, "intensity", y, nullptr);
            H5Gclose(group);
        }
        H5Gclose(entry);
        // The flush makes the in-memory image complete before it is sized and copied.
        Check(H5Fflush(file, H5F_SCOPE_GLOBAL) >= 0, "flush the file");
        // With no buffer, H5Fget_file_image returns the image's size; the second call copies
        // exactly that many bytes.
        const ssize_t size = H5Fget_file_image(file, nullptr, 0);
        Check(size > 0, "size the file image");
        image.resize(static_cast<std::size_t>(size));
        Check(H5Fget_file_image(file, image.data(), image.size()) == size, "copy the file image");
    } catch (...) {
        H5Fclose(file);
        throw;
    }
    H5Fclose(file);
    return image;
}

void SaveSpectraHdf5(const std::filesystem::path& path, const SpectrumSet& spectra,
                     const std::map<int, RecordingStamp>& stamps) {
    // The image is built completely before the write starts, so a libhdf5 failure throws without
    // touching `path`.
    text::WriteFileAtomically(path, SpectraToHdf5(spectra, stamps));
}

} // namespace kestrane::spectra
