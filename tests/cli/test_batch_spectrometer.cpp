// kestrane-batch on the real spectrometer files: the frames load with a note of what was read
// (on stderr, with the other notes), and a cut file stops the run with the file, the offset
// and the cause.
#include "batch_runner.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

const fs::path kData = fs::path(KESTRANE_TEST_DATA) / "spectrometer";

TEST(BatchSpectrometer, FramesLoadWithANoteAndACutFileStopsTheRun) {
    ScratchFolder folder(false);
    fs::copy_file(kData / "Andor_kinetic.sif", folder / "kinetic.dat");
    fs::copy_file(kData / "avasoft8_demo.RAW8", folder / "demo.raw8");
    const BatchResult r = folder.Run({"open", "kinetic.dat", "add", "demo.raw8"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("kinetic.dat: Andor SIF, 100 spectra"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("Спектров загружено: 101"), std::string::npos) << r.Out;

    const std::string bytes = ReadBytes(kData / "Andor_kinetic.sif");
    std::ofstream(folder / "cut.sif", std::ios::binary) << bytes.substr(0, 400000);
    const BatchResult cut = folder.Run({"open", "demo.raw8", "add", "cut.sif"});
    EXPECT_NE(cut.Exit, 0);
    EXPECT_NE(cut.Err.find("cut.sif: Andor SIF, offset 400000: the file ends inside the frames"),
              std::string::npos)
        << cut.Err;
}

} // namespace
} // namespace kestrane::clitest
