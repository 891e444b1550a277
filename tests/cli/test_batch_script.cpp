// Session scripts end to end: a session run through the command table in the core (every
// window, undo and redo, a failing step, file names with blanks) is written as a script, and
// kestrane-batch --script replays it in a fresh copy of the examples to the same bytes in
// every file.
#include "batch_runner.h"

#include "error.h"
#include "workspace/session_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

// Every file below `root` but the script, by relative name.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() != ".kss") {
            files[entry.path().lexically_relative(root).generic_string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

// The session as the batch tool starts it in `folder`.
void StartAsTheBatchTool(Session& s, const fs::path& folder) {
    s.Main.SeedRandom(1);
    s.Folder = folder;
    s.Coefficients.Create(fs::path(), s.Main.FirstK, s.Main.WorkspaceDecimalSeparator);
}

TEST(BatchScript, ARecordedSessionReplaysToTheSameFiles) {
    ScratchFolder recorded;
    fs::create_directories(recorded / "out");
    SessionRunner runner;
    Session& s = runner.State();
    StartAsTheBatchTool(s, recorded.Path());
    QuietOutput out;
    const auto file = [&](const std::string& name) { return (recorded / name).string(); };
    const auto run = [&](const std::string& id, const std::vector<std::string>& args = {}) {
        runner.Run(id, args, out);
    };
    run("lines", {file("TableValues.txt")});
    run("coeffs", {file("Coeffs.txt")});
    run("coeff-set", {"3", "1", "0.25"});
    run("open", {file("band_1.txt")});
    run("add", {file("band_2.txt")});
    run("add-spectrs", {file("band.spectrs")});
    run("tolerance", {"0.02"});
    run("search");
    run("range", {"20", "2"});
    run("undo");
    run("redo");
    run("undo");
    const SpectrumMarks& m = s.Main.PeakMarks.at(1);
    run("move-mark",
        {"2", std::to_string(m.MarkedRows.at(3)), std::to_string(m.MarkedPoints.at(3) + 3)});
    run("remove-spectrum", {"3"});
    EXPECT_THROW(run("remove-spectrum", {"9"}), std::exception);
    run("stats-pick", {"3"});
    run("stats-pick", {"7"});
    run("stats-pick", {"5"});
    run("stats-ratio", {"1", "1", "2"});
    run("stats-average");
    run("stats-sort");
    run("stats-delete", {"2"});
    run("export-peaks", {file("out/Peaks.txt")});
    run("export-peaks-origin", {file("out/PeaksForOrigin.txt")});
    run("export-stats", {file("out/Stats.txt")});
    run("curves");
    run("groups", {"2", "8", "9", "20"});
    run("groups-cancel");
    run("fit-hot");
    run("fit-visible");
    run("export-curves", {file("out/Curves.txt")});
    run("fit-clear");
    run("iv-process", {file("probe_1.csv")});
    run("iv-add", {file("probe_1 - filtered.csv")});
    run("iv-diff2");
    run("iv-mirror");
    run("iv-compare");
    run("iv-save-svd", {file("out")});
    run("iv-trim", {"1", "12"});
    run("iv-save-ch", {file("out")});
    run("save-working-files");
    runner.SaveScript(recorded / "session.kss");

    const std::string script = ReadBytes(recorded / "session.kss");
    EXPECT_TRUE(script.starts_with("# kestrane session script, kestrane ")) << script;
    EXPECT_NE(script.find("\nopen band_1.txt\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\niv-add \"probe_1 - filtered.csv\"\n"), std::string::npos);
    EXPECT_NE(script.find("\nundo\nredo\nundo\n"), std::string::npos);
    EXPECT_NE(script.find("\n# remove-spectrum 9 -- failed: "), std::string::npos);
    EXPECT_EQ(script.find(recorded.Path().string() + "/"), std::string::npos)
        << "a file under the working folder kept its full name";

    ScratchFolder replayed;
    fs::create_directories(replayed / "out");
    fs::copy_file(recorded / "session.kss", replayed / "session.kss");
    const BatchResult result = replayed.Run({"-q", "--script", "session.kss"});
    ASSERT_EQ(result.Exit, 0) << result.Err;

    const auto want = Files(recorded.Path());
    const auto got = Files(replayed.Path());
    for (const char* written :
         {"out/Peaks.txt", "out/Stats.txt", "out/Curves.txt", "probe_1 - filtered.csv"}) {
        EXPECT_EQ(want.count(written), 1U) << written;
    }
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, bytes] : want) {
        ASSERT_EQ(got.count(name), 1U) << name;
        EXPECT_TRUE(got.at(name) == bytes) << name << " differs";
    }
}

// A failing step in a session, then undo and the steps that write files: the failure leaves no
// undo step when it changed nothing (the undo then takes back the step before it) and one when
// its row keeps the work done before the error; either way the saved script replays in the
// batch tool to the same files.
struct FailedStep {
    const char* name;
    std::vector<std::vector<std::string>> before; // steps run first; "@x" is the folder's x
    std::vector<std::string> failing;
    std::size_t stepsTaken; // undo steps the failure leaves
    // What the session holds right after the failure.
    std::size_t spectra;
    std::size_t ivCurves;
    std::vector<std::vector<std::string>> after;
};

class FailedSteps : public ::testing::TestWithParam<FailedStep> {};

TEST_P(FailedSteps, TakeAnUndoStepOnlyForWorkThatStaysAndReplayTheSame) {
    const FailedStep& c = GetParam();
    ScratchFolder recorded;
    fs::create_directories(recorded / "out");
    // A spectrometer file cut short after its first line, and a spectrum with a bad number.
    std::ofstream(recorded / "cut.sif", std::ios::binary)
        << "Andor Technology Multi-Channel File\n65538 1\n";
    std::ofstream(recorded / "bad.txt", std::ios::binary) << "400.0 10\r\n400.5 abc\r\n";
    std::ofstream(recorded / "bad.csv", std::ios::binary) << "X,Y\n1,2\nnot,numbers\n";
    SessionRunner runner;
    Session& s = runner.State();
    StartAsTheBatchTool(s, recorded.Path());
    QuietOutput out;
    const auto run = [&](std::vector<std::string> step) {
        for (std::string& w : step) {
            if (w.starts_with('@')) {
                w = (recorded / w.substr(1)).string();
            }
        }
        runner.Run(step.front(), {step.begin() + 1, step.end()}, out);
    };
    for (const auto& step : c.before) {
        run(step);
    }
    const std::size_t steps = runner.History().UndoSteps();
    const std::string label = runner.History().UndoLabel();
    EXPECT_THROW(run(c.failing), Error);
    EXPECT_EQ(runner.History().UndoSteps(), steps + c.stepsTaken);
    EXPECT_EQ(s.Main.Spectra.size(), c.spectra);
    EXPECT_EQ(s.IV.Count(), c.ivCurves);
    if (c.stepsTaken == 0) {
        // One undo is no different from before the failure.
        EXPECT_EQ(runner.History().UndoLabel(), label);
    }
    for (const auto& step : c.after) {
        run(step);
    }
    runner.SaveScript(recorded / "session.kss");

    ScratchFolder replayed;
    fs::remove_all(replayed.Path());
    fs::copy(recorded.Path(), replayed.Path(), fs::copy_options::recursive);
    fs::remove_all(replayed / "out");
    fs::create_directories(replayed / "out");
    const BatchResult result = replayed.Run({"-q", "--script", "session.kss"});
    ASSERT_EQ(result.Exit, 0) << result.Err << ReadBytes(recorded / "session.kss");
    const auto want = Files(recorded / "out");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(Files(replayed / "out"), want) << ReadBytes(recorded / "session.kss");
}

const std::vector<std::vector<std::string>> kTwoSpectra = {{"lines", "@TableValues.txt"},
                                                           {"open", "@band_1.txt"},
                                                           {"add", "@band_2.txt"},
                                                           {"tolerance", "0.05"}};
const std::vector<std::vector<std::string>> kUndoThenPeaks = {
    {"undo"}, {"search"}, {"export-peaks", "@out/Peaks.txt"}};
const std::vector<std::vector<std::string>> kProbe = {{"iv-process", "@probe_1.csv"}, {"iv-diff1"}};
const std::vector<std::vector<std::string>> kUndoThenSaveIV = {{"undo"}, {"iv-save-ch", "@out"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSteps,
    ::testing::Values(
        FailedStep{"RefusedTolerance", kTwoSpectra, {"tolerance", "0"}, 0, 2, 0, kUndoThenPeaks},
        FailedStep{
            "RefusedSpectrometerOpen", kTwoSpectra, {"open", "@cut.sif"}, 0, 2, 0, kUndoThenPeaks},
        FailedStep{
            "RefusedAddOfABadText", kTwoSpectra, {"add-txt", "@bad.txt"}, 0, 2, 0, kUndoThenPeaks},
        FailedStep{"RefusedRange", kTwoSpectra, {"range", "3", "3"}, 0, 2, 0, kUndoThenPeaks},
        FailedStep{"RefusedIvStep", kProbe, {"iv-mirror"}, 0, 0, 1, kUndoThenSaveIV},
        // The reset of an open stays when its text does not read.
        FailedStep{"OpenResetThenBadText",
                   kTwoSpectra,
                   {"open-txt", "@bad.txt"},
                   1,
                   0,
                   0,
                   {{"add", "@band_3.txt"}, {"search"}, {"export-peaks", "@out/Peaks.txt"}}},
        FailedStep{"UndoOfAnOpenHalfDone",
                   kTwoSpectra,
                   {"open-txt", "@bad.txt"},
                   1,
                   0,
                   0,
                   {{"undo"}, {"undo"}, {"search"}, {"export-peaks", "@out/Peaks.txt"}}},
        // An open of processed I-V data clears the chart before it reads.
        FailedStep{"IvOpenClearsThenBadFile",
                   kProbe,
                   {"iv-open", "@bad.csv"},
                   1,
                   0,
                   0,
                   {{"iv-add", "@probe_1 - filtered.csv"}, {"iv-save-ch", "@out"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadScript {
    const char* name;
    const char* text;
    const char* message;
};

class BatchScriptErrors : public ::testing::TestWithParam<BadScript> {};

// A script that does not read stops the run before any step, with the file and line.
TEST_P(BatchScriptErrors, AreUsageErrorsWithTheLine) {
    ScratchFolder folder;
    if (GetParam().text != nullptr) {
        std::ofstream(folder / "bad.kss", std::ios::binary) << GetParam().text;
    }
    const BatchResult result = folder.Run({"--script", "bad.kss", "export-peaks", "P.txt"});
    EXPECT_EQ(result.Exit, 2);
    EXPECT_EQ(result.Err, std::string("kestrane-batch: bad.kss: ") + GetParam().message + "\n");
    EXPECT_FALSE(fs::exists(folder / "P.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchScriptErrors,
    ::testing::Values(
        BadScript{"Unknown", "# c\nopen band_1.txt\nfrobnicate\n",
                  "строка 3: неизвестная команда 'frobnicate'"},
        BadScript{"Unclosed", "open \"band_1.txt\n", "строка 1: слово в кавычках не закрыто"},
        BadScript{"TooFew", "\n\nrange 1\n", "строка 3: range: нужно аргументов: 2, дано 1"},
        BadScript{"Malformed", "tolerance 0,02\n",
                  "строка 1: tolerance: '0,02' is not a valid floating point value"},
        BadScript{"Missing", nullptr, "не удалось прочитать сценарий"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchScript, ScriptStepsRunBeforeTheCommandLineSteps) {
    ScratchFolder folder;
    std::ofstream(folder / "s.kss", std::ios::binary)
        << "# two spectra\nopen band_1.txt\r\nadd \"band_2.txt\"\nsearch\n";
    const BatchResult result = folder.Run({"--script", "s.kss", "export-peaks", "P.txt"});
    ASSERT_EQ(result.Exit, 0) << result.Err;
    const ScratchFolder direct;
    ASSERT_EQ(
        direct.Run({"open", "band_1.txt", "add", "band_2.txt", "search", "export-peaks", "P.txt"})
            .Exit,
        0);
    EXPECT_EQ(ReadBytes(folder / "P.txt"), ReadBytes(direct / "P.txt"));
}

} // namespace
} // namespace kestrane::clitest
