// Small HDF5 files written with libhdf5 for the reader's tests: an NXdata group after the NeXus
// base-class description (attributes NX_class, signal, axes) or bare datasets.
#pragma once

#include <hdf5.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane::testing {

// The attribute is a fixed-length string of value.size() bytes in a scalar space; all three
// handles are closed before return.
inline void PutStringAttribute(hid_t object, const char* name, const std::string& value) {
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, value.size());
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t attr = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(attr, type, value.c_str());
    H5Aclose(attr);
    H5Sclose(space);
    H5Tclose(type);
}

// The array attribute holds variable-length strings, written as an array of pointers into values,
// which stays alive until H5Awrite returns.
inline void PutStringArrayAttribute(hid_t object, const char* name,
                                    const std::vector<std::string>& values) {
    std::vector<const char*> texts;
    for (const std::string& v : values) {
        texts.push_back(v.c_str());
    }
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, H5T_VARIABLE);
    const hsize_t n = values.size();
    // A one-dimensional space with one entry per string.
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t attr = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(attr, type, texts.data());
    H5Aclose(attr);
    H5Sclose(space);
    H5Tclose(type);
}

// A dataset of doubles (float32 on disk when `single`) with the given shape.
inline hid_t PutDataset(hid_t where, const char* name, const std::vector<hsize_t>& dims,
                        const std::vector<double>& values, bool single = false) {
    // The dataspace is closed here, but the caller owns the returned dataset and must close it.
    const hid_t space = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
    const hid_t set = H5Dcreate2(where, name, single ? H5T_IEEE_F32LE : H5T_IEEE_F64LE, space,
                                 H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // The memory type is NATIVE_DOUBLE, so libhdf5 converts to float32 when single is set.
    H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    H5Sclose(space);
    return set;
}

// /entry/data as NXdata: counts[frames][pixels] (float32) with axes [".", "wavelength"] and
// wavelength[pixels] in `units`.
inline void WriteNexusFile(const std::filesystem::path& path, std::size_t frames,
                           std::size_t pixels, const std::string& units = "nm") {
    // H5F_ACC_TRUNC overwrites any file already at the path.
    const hid_t file = H5Fcreate(path.string().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t entry = H5Gcreate2(file, "entry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    PutStringAttribute(entry, "NX_class", "NXentry");
    const hid_t data = H5Gcreate2(entry, "data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    PutStringAttribute(data, "NX_class", "NXdata");
    PutStringAttribute(data, "signal", "counts");
    // "." stands for the frame dimension, with no axis, and wavelength for the pixel dimension.
    PutStringArrayAttribute(data, "axes", {".", "wavelength"});
    // counts holds its flat index: with 4 pixels, frame 2, pixel 1 holds 2 * 4 + 1 = 9.
    std::vector<double> counts(frames * pixels);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        counts[i] = static_cast<double>(i);
    }
    std::vector<double> wl(pixels);
    // Pixel i lies at 300 + 0.5 * i, so pixel 4 is at 302.
    for (std::size_t i = 0; i < pixels; ++i) {
        wl[i] = 300.0 + 0.5 * static_cast<double>(i);
    }
    // counts is closed at once; the wavelength dataset stays open to take its units attribute.
    H5Dclose(PutDataset(data, "counts", {frames, pixels}, counts, true));
    const hid_t axis = PutDataset(data, "wavelength", {pixels}, wl);
    PutStringAttribute(axis, "units", units);
    H5Dclose(axis);
    // Groups close inner first, then the file.
    H5Gclose(data);
    H5Gclose(entry);
    H5Fclose(file);
}

} // namespace kestrane::testing
