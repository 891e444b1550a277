// HDF5: NXdata groups found by their attributes, the older dataset attributes, a dataset
// named by the user, and refusals that name the dataset. Files written here with libhdf5
// after the NeXus NXdata description; no real sample is at hand.
#include "spectra/formats/hdf5_export.h"
#include "spectra/formats/hdf5_nexus.h"
#include "support/nexus_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kestrane::spectra;
using namespace kestrane::testing;

class Hdf5Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kestrane_h5_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    SpectrumFileRead Read(const fs::path& p, const std::string& dataset = "") {
        ReadOptions options;
        options.DatasetPath = dataset;
        const std::string bytes = Bytes(p);
        EXPECT_TRUE(Hdf5Format{}.Recognizes(bytes.substr(0, kSniffBytes)));
        EXPECT_EQ(RecognizeSpectrumFile(bytes.substr(0, kSniffBytes))->Name(), "HDF5");
        return Hdf5Format{}.Read(bytes, p.filename().string(), options);
    }
    fs::path dir;
};

void ExpectRefused(const std::function<void()>& read, const std::string& part) {
    try {
        read();
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

TEST_F(Hdf5Files, NxdataSignalAndAxesGiveOneSpectrumPerRow) {
    WriteNexusFile(dir / "run.h5", 3, 5);
    const SpectrumFileRead read = Read(dir / "run.h5");
    ASSERT_EQ(read.Spectra.size(), 3U);
    ASSERT_EQ(read.Spectra[2].Points.size(), 5U);
    EXPECT_EQ(read.Spectra[2].Points[4].X, 302.0);
    EXPECT_EQ(read.Spectra[2].Points[4].Y, 14.0); // row 2, column 4 of 0..14
    EXPECT_EQ(read.Spectra[0].Title, "run.h5 #1");
    EXPECT_EQ(read.Notes.back(), "signal /entry/data/counts, axis /entry/data/wavelength");
}

TEST_F(Hdf5Files, AxisUnitsBecomeNanometres) {
    WriteNexusFile(dir / "um.h5", 1, 2, "um");
    EXPECT_EQ(Read(dir / "um.h5").Spectra[0].Points[1].X, 300500.0);
    WriteNexusFile(dir / "cm.h5", 1, 2, "1/cm");
    EXPECT_DOUBLE_EQ(Read(dir / "cm.h5").Spectra[0].Points[0].X, 1e7 / 300.0);
}

// Bare datasets: named by the user; the axis found by the dataset's own "axes" attribute or
// a sibling called wavelength; a 2-D signal whose first dimension matches the axis is read
// down its columns.
TEST_F(Hdf5Files, NamedDatasetsWithOlderOrNoAttributes) {
    const fs::path path = dir / "bare.h5";
    const hid_t file = H5Fcreate(path.string().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t scan = PutDataset(file, "scan", {4}, {1, 2, 3, 4});
    PutStringAttribute(scan, "axes", "lambda");
    H5Dclose(scan);
    H5Dclose(PutDataset(file, "lambda", {4}, {500, 501, 502, 503}));
    H5Dclose(PutDataset(file, "wavelength", {4}, {600, 601, 602, 603}));
    H5Dclose(PutDataset(file, "columns", {4, 2}, {1, 10, 2, 20, 3, 30, 4, 40}));
    H5Dclose(PutDataset(file, "cube", {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}));
    H5Fclose(file);

    EXPECT_EQ(Read(path, "/scan").Spectra[0].Points[3].X, 503.0);
    const SpectrumFileRead columns = Read(path, "columns");
    ASSERT_EQ(columns.Spectra.size(), 2U);
    EXPECT_EQ(columns.Spectra[1].Points[2].X, 602.0);
    EXPECT_EQ(columns.Spectra[1].Points[2].Y, 30.0);
    ExpectRefused([&] { Read(path); }, "bare.h5: HDF5, dataset /: no NXdata group");
    ExpectRefused([&] { Read(path, "/none"); }, "dataset /none: no such dataset");
    ExpectRefused([&] { Read(path, "/cube"); }, "dataset /cube: 3 dimensions");
}

TEST_F(Hdf5Files, TruncatedOrDamagedFilesAreRefused) {
    WriteNexusFile(dir / "run.h5", 20, 500);
    const std::string bytes = Bytes(dir / "run.h5");
    for (const std::size_t keep : {std::size_t{8}, std::size_t{600}, bytes.size() / 2}) {
        ExpectRefused([&] { Hdf5Format{}.Read(bytes.substr(0, keep), "cut.h5", {}); },
                      "cut.h5: HDF5, ");
    }
}

// A small file that claims millions of values (chunks never written read as the fill value) is
// refused before libhdf5 is asked for the buffers, as is a number type of absurd width.
TEST_F(Hdf5Files, ClaimsBeyondWhatTheFileStoresAreRefused) {
    const fs::path path = dir / "claims.h5";
    const hid_t file = H5Fcreate(path.string().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hsize_t dims[1] = {20'000'000};
    const hsize_t chunk[1] = {1000};
    const hid_t space = H5Screate_simple(1, dims, nullptr);
    const hid_t props = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(props, 1, chunk);
    H5Dclose(H5Dcreate2(file, "empty", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, props, H5P_DEFAULT));
    const hsize_t wide[1] = {4};
    const hid_t wideSpace = H5Screate_simple(1, wide, nullptr);
    const hid_t wideType = H5Tcopy(H5T_NATIVE_DOUBLE);
    H5Tset_size(wideType, 64);
    H5Dclose(H5Dcreate2(file, "wide", wideType, wideSpace, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Tclose(wideType);
    H5Sclose(wideSpace);
    H5Pclose(props);
    H5Sclose(space);
    H5Fclose(file);

    ExpectRefused([&] { Read(path, "/empty"); },
                  "dataset /empty: 20000000 values but 0 bytes stored");
    ExpectRefused([&] { Read(path, "/wide"); }, "dataset /wide: numbers of 64 bytes");
}

// A file damaged so that libhdf5 copies past an attribute's buffer (found by fuzzing): the
// library runs in a child process, so the sanitizer build sees the child stop and the file
// refused, and the release build a refusal of what was left to read. The test process lives on.
TEST_F(Hdf5Files, DamageThatBreaksTheLibraryIsARefusal) {
    const fs::path path = fs::path(KESTRANE_TEST_DATA) / "damaged" / "hdf5_attribute_overflow.h5";
    const std::string bytes = Bytes(path);
    ASSERT_FALSE(bytes.empty());
    ExpectRefused([&] { Hdf5Format{}.Read(bytes, "overflow.h5", {}); }, "overflow.h5: HDF5, ");
}

// The export is read back by the reader, each spectrum by its NXdata group, with its title
// and time as attributes other tools see.
TEST_F(Hdf5Files, ExportedSpectraReadBack) {
    kestrane::SpectrumSet set(2);
    set[0].Id = 4;
    set[0].Title = "лампа #1";
    set[0].Points = std::vector<kestrane::SpectrumPoint>{{400.5, 1.25}, {401.0, -2}};
    set[1].Id = 7;
    set[1].Points = std::vector<kestrane::SpectrumPoint>{{500, 3}};
    kestrane::RecordingStamp stamp;
    stamp.HasDate = stamp.HasTime = true;
    stamp.Year = 2025;
    stamp.Month = 7;
    stamp.Day = 2;
    stamp.Hours = 10;
    stamp.SubSecond = 0.25;
    SaveSpectraHdf5(dir / "out.h5", set, {{4, stamp}});

    const SpectrumFileRead first = Read(dir / "out.h5");
    ASSERT_EQ(first.Spectra.size(), 1U);
    EXPECT_EQ(first.Spectra[0].Points[1].X, 401.0);
    EXPECT_EQ(first.Spectra[0].Points[1].Y, -2.0);
    EXPECT_EQ(Read(dir / "out.h5", "/entry/spectrum_002/intensity").Spectra[0].Points[0].X, 500.0);

    const hid_t file = H5Fopen((dir / "out.h5").string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
             {"title", "лампа #1"}, {"start_time", "2025-07-02T10:00:00.250"}}) {
        const hid_t attr =
            H5Aopen_by_name(file, "/entry/spectrum_001", name, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t type = H5Aget_type(attr);
        std::string text(H5Tget_size(type), '\0');
        H5Aread(attr, type, text.data());
        EXPECT_EQ(text, value);
        H5Tclose(type);
        H5Aclose(attr);
    }
    H5Fclose(file);
}

} // namespace
