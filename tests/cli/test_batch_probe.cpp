// kestrane-batch's probe-analysis steps: the settings at their start values change no byte of
// the I-V files, the parameter rows come on stdout and in the CSV, and a folder of sweeps
// gives one row per file.
#include "batch_runner.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

using Args = std::vector<std::string>;

// Checks the batch tool's probe-analysis steps. StartSettings runs each Processing's steps between
// iv-process probe_1.csv and iv-save-svd out under three lists of settings and needs every run's
// exported bytes to match the run with no settings. BatchProbe checks the parameter table: a
// header and one row per curve on standard output and in the CSV, one row per sweep when a folder
// or several sources are given, and the messages and statuses of refused settings.
struct Processing {
    const char* name;
    Args steps; // run after iv-process probe_1.csv, before iv-save-svd out
};

class StartSettings : public ::testing::TestWithParam<Processing> {};

TEST_P(StartSettings, ChangeNoByteOfTheExports) {
    // The third list sets other window and energy-zero values and then the start ones again, so
    // the later setting must win; probe-area and gas must leave these exports alone.
    const std::vector<Args> settings = {
        {},
        {"iv-window", "500", "3", "iv-energy-zero", "default"},
        {"iv-window", "101", "2", "iv-energy-zero", "vp", "iv-window", "500", "3", "iv-energy-zero",
         "default", "probe-area", "3e-6", "gas", "He", "4.0026"},
    };
    std::vector<std::string> exported;
    for (const Args& s : settings) {
        // A fresh folder per list keeps one run's files from standing in for the next run's.
        ScratchFolder folder;
        fs::create_directory(folder / "out");
        Args args = {"-q"};
        args.insert(args.end(), s.begin(), s.end());
        args.insert(args.end(), {"iv-process", "probe_1.csv"});
        args.insert(args.end(), GetParam().steps.begin(), GetParam().steps.end());
        args.insert(args.end(), {"iv-save-svd", "out"});
        const BatchResult r = folder.Run(args);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        // The SVD export and the filtered file are joined so one comparison covers both.
        exported.push_back(ReadBytes(folder / "out" / "probe_1_SVD.csv") +
                           ReadBytes(folder / "probe_1 - filtered.csv"));
    }
    // Without this check two empty exports would compare equal.
    ASSERT_FALSE(exported[0].empty());
    EXPECT_EQ(exported[1], exported[0]);
    EXPECT_EQ(exported[2], exported[0]);
}

INSTANTIATE_TEST_SUITE_P(Steps, StartSettings,
                         ::testing::Values(Processing{"diff1", {"iv-diff1"}},
                                           Processing{"diff2", {"iv-diff2"}},
                                           Processing{"mirror", {"iv-diff2", "iv-mirror"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BatchProbe, ParameterRowsOnStdoutAndInTheFile) {
    ScratchFolder folder;
    const BatchResult r = folder.Run({"-q", "iv-process", "probe_1.csv", "iv-process",
                                      "probe_2.csv", "iv-params", "params.csv"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<std::string> rows = Lines(r.Out);
    // Three lines: the header and one row per processed curve, probe_1 first as it was processed
    // first.
    ASSERT_EQ(rows.size(), 3U) << r.Out;
    EXPECT_EQ(rows[0].rfind("Кривая\tVf (В)\tσ Vf (В)\tсист. Vf (В)\tVp (В)", 0), 0U) << rows[0];
    EXPECT_EQ(rows[1].rfind("probe_1", 0), 0U) << rows[1];
    const std::string csv = ReadBytes(folder / "params.csv");
    // The CSV holds the same table with commas where standard output uses tabs.
    EXPECT_EQ(csv.rfind("Кривая,Vf (В),", 0), 0U);
    EXPECT_EQ(Lines(csv).size(), 3U);
}

TEST(BatchProbe, FolderGivesOneRowPerSweepAndBadSettingsFail) {
    ScratchFolder folder;
    fs::create_directory(folder / "sweeps");
    for (const char* name : {"probe_1.csv", "probe_2.csv"}) {
        fs::copy_file(folder / name, folder / "sweeps" / name);
    }
    const BatchResult r =
        folder.Run({"-q", "iv-window", "301", "3", "iv-params-files", "rows.csv", "sweeps"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<std::string> rows = Lines(ReadBytes(folder / "rows.csv"));
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[1].rfind("probe_1,", 0), 0U) << rows[1];
    // The row carries the iv-window values 301 and 3 set before the step.
    EXPECT_NE(rows[1].find(",301,3,"), std::string::npos) << rows[1];
    // Several sources in one step: files and folders alike.
    const BatchResult many = folder.Run(
        {"-q", "iv-window", "301", "3", "iv-params-files", "many.csv", "probe_2.csv", "sweeps"});
    ASSERT_EQ(many.Exit, 0) << many.Err;
    const std::vector<std::string> manyRows = Lines(ReadBytes(folder / "many.csv"));
    // Header, probe_2 from the file argument, then the folder's two sweeps: sources are read in
    // argument order.
    ASSERT_EQ(manyRows.size(), 4U);
    EXPECT_EQ(manyRows[1].rfind("probe_2,", 0), 0U) << manyRows[1];

    struct Case {
        Args args;
        std::string message;
        int exit = 1; // 2: the step does not parse
    };
    const Case cases[] = {
        {{"iv-window", "2", "3"}, "iv-window 2 3: "},
        {{"iv-window", "x", "3"}, "'x' is not a valid integer value", 2},
        {{"iv-energy-zero", "top"}, "ноль энергии: 'vp' или 'default'"},
        {{"probe-area", "0"}, "площадь зонда: нужно положительное число"},
        {{"iv-params", "p.csv"}, "iv-params p.csv: на графике ВАХ нет кривых"},
        {{"iv-params-files", "p.csv", "nowhere"}, "nowhere: нет такого файла или папки"},
    };
    for (const Case& c : cases) {
        Args args = {"-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const BatchResult bad = folder.Run(args);
        EXPECT_EQ(bad.Exit, c.exit) << c.message;
        EXPECT_NE(bad.Err.find(c.message), std::string::npos) << bad.Err;
    }
}

} // namespace
} // namespace kestrane::clitest
