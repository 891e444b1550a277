// The batch commands of window gestures and dialogs (removing a spectrum, moving a mark, the
// statistics popup, coefficient cells, the I-V open commands, the ranges dialog's Cancel,
// the exit write), --keep-going, and help grouped by window.
#include "batch_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

// One run of the tool: its arguments, the exact standard output, and one line that standard error
// must contain.
struct StepCase {
    const char* name;
    std::vector<std::string> args;
    std::string out; // standard output, exactly
    // Empty means standard error is not checked.
    std::string err; // a line standard error holds
};

class BatchCommands : public ::testing::TestWithParam<StepCase> {};

// Each case runs in its own scratch folder with fresh example copies.
TEST_P(BatchCommands, RunAndReport) {
    const StepCase& c = GetParam();
    ScratchFolder folder;
    const BatchResult r = folder.Run(c.args);
    // A nonzero exit stops the case and prints standard error.
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, c.out);
    if (!c.err.empty()) {
        const std::vector<std::string> lines = Lines(r.Err);
        // Matches a whole line of standard error, not a substring.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.err), lines.end()) << r.Err;
    }
}

// Each case's name becomes its test name. Runs without -q expect one count line per open, add or
// remove (1, 2, 1), and "[3/3]" marks the third of three steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchCommands,
    ::testing::Values(
        StepCase{"RemoveSpectrum",
                 {"open", "band_1.txt", "add", "band_2.txt", "remove-spectrum", "1"},
                 "Спектров загружено: 1\nСпектров загружено: 2\nСпектров загружено: 1\n",
                 "[3/3] remove-spectrum 1"},
        StepCase{
            "MoveMark", {"-q", "open", "band_1.txt", "search", "move-mark", "1", "3", "5"}, "", ""},
        StepCase{"StatsPopup",
                 {"-q", "open", "band_1.txt", "search", "stats-pick", "3", "stats-pick", "5",
                  "stats-delete", "1", "stats-refresh", "stats-sort"},
                 "",
                 ""},
        StepCase{"CoefficientCell", {"-q", "coeff-set", "2", "1", "0.5"}, "", ""},
        StepCase{"RangesCancel", {"groups-cancel"}, "", "Ввод отменен или данные не годятся"},
        StepCase{"OpenProcessed",
                 {"-q", "iv-process", "probe_1.csv", "iv-open", "probe_1 - filtered.csv"},
                 "",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchNewCommands, MovedMarkChangesThePeakFile) {
    ScratchFolder folder;
    // Both runs share one folder; a.txt, from an unchanged search, is the baseline for b.txt.
    ASSERT_EQ(folder.Run({"-q", "open", "band_1.txt", "search", "export-peaks", "a.txt"}).Exit, 0);
    ASSERT_EQ(folder
                  .Run({"-q", "open", "band_1.txt", "search", "move-mark", "1", "1", "1",
                        "export-peaks", "b.txt"})
                  .Exit,
              0);
    const std::vector<std::string> a = Lines(ReadBytes(folder / "a.txt"));
    const std::vector<std::string> b = Lines(ReadBytes(folder / "b.txt"));
    // Moving a mark must not add or drop lines.
    ASSERT_EQ(a.size(), b.size());
    // Only the first peak's line differs: it now sits on the spectrum's first point.
    EXPECT_NE(a[1], b[1]);
    // Every line from index 2 on must be identical, so the difference is limited to index 1.
    EXPECT_EQ(std::vector<std::string>(a.begin() + 2, a.end()),
              std::vector<std::string>(b.begin() + 2, b.end()));
}

TEST(BatchNewCommands, StatsDeleteDropsARow) {
    ScratchFolder folder;
    // Both runs share this prefix, which picks two rows before anything is exported.
    const std::vector<std::string> pick = {"-q",         "open", "band_1.txt", "search",
                                           "stats-pick", "3",    "stats-pick", "5"};
    std::vector<std::string> kept = pick;
    kept.insert(kept.end(), {"export-stats", "kept.txt"});
    std::vector<std::string> deleted = pick;
    deleted.insert(deleted.end(), {"stats-delete", "1", "export-stats", "deleted.txt"});
    ASSERT_EQ(folder.Run(kept).Exit, 0);
    ASSERT_EQ(folder.Run(deleted).Exit, 0);
    // Deleting one picked row leaves the exported file exactly one line shorter.
    EXPECT_EQ(Lines(ReadBytes(folder / "kept.txt")).size(),
              Lines(ReadBytes(folder / "deleted.txt")).size() + 1);
}

TEST(BatchNewCommands, ProcessAndOpenStartsAFreshChart) {
    ScratchFolder folder;
    const BatchResult r =
        folder.Run({"-q", "iv-process", "probe_1.csv", "iv-process-open", "probe_2.csv", "iv-fit"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Processing then opening probe_2.csv and fitting must print exactly one line, one fit's
    // output.
    EXPECT_EQ(Lines(r.Out).size(), 1U) << r.Out;
}

TEST(BatchNewCommands, SaveWorkingFilesWritesBothAsTheProgramDoesAtExit) {
    ScratchFolder folder;
    // Both files are read before any run, for comparison afterwards.
    const std::string lines = ReadBytes(folder / "TableValues.txt");
    const std::string coeffs = ReadBytes(folder / "Coeffs.txt");
    ASSERT_EQ(folder.Run({"-q", "save-working-files"}).Exit, 0);
    // Saving with nothing changed must rewrite the line table byte for byte.
    EXPECT_EQ(ReadBytes(folder / "TableValues.txt"), lines);
    // Setting cell 1,1 to 0.5 and saving must change Coeffs.txt, and the value is expected to
    // appear as "0.50".
    ASSERT_EQ(folder.Run({"-q", "coeff-set", "1", "1", "0.5", "save-working-files"}).Exit, 0);
    const std::string changed = ReadBytes(folder / "Coeffs.txt");
    EXPECT_NE(changed, coeffs);
    EXPECT_NE(changed.find("0.50"), std::string::npos);
}

TEST(BatchKeepGoing, FailingStepsAreReportedAndTheRunGoesOn) {
    ScratchFolder folder;
    // Two steps fail here: opening a missing file, and curves run before any search.
    const BatchResult r =
        folder.Run({"-q", "--keep-going", "open", "nosuch.txt", "open", "band_1.txt", "curves",
                    "search", "export-peaks", "Peaks.txt"});
    // With --keep-going, failed steps still make the exit code 1.
    EXPECT_EQ(r.Exit, 1);
    // Standard error holds exactly the two failures, in the order they happened.
    EXPECT_EQ(Lines(r.Err),
              (std::vector<std::string>{"kestrane-batch: open nosuch.txt: nosuch.txt: no such file",
                                        "kestrane-batch: curves: Отсутствуют данные пиков"}));
    // Steps after each failure still ran, so the peak file names band_1.txt.
    EXPECT_NE(ReadBytes(folder / "Peaks.txt").find("band_1.txt"), std::string::npos);
}

TEST(BatchKeepGoing, AllStepsSucceedingExitZero) {
    ScratchFolder folder;
    // -k is the short form of --keep-going.
    const BatchResult r = folder.Run({"-q", "-k", "open", "band_1.txt", "search"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
}

TEST(BatchKeepGoing, UsageErrorsStillStopBeforeAnythingRuns) {
    ScratchFolder folder;
    const BatchResult r =
        folder.Run({"--keep-going", "open", "band_1.txt", "search", "frobnicate"});
    EXPECT_EQ(r.Exit, 2);
    // Without -q a run of open would print its count, so empty output shows that open never ran.
    EXPECT_EQ(r.Out, "");
}

TEST(BatchHelp, CommandsAreGroupedByWindowWithPlainEnglish) {
    // No example files are copied, because help needs none.
    ScratchFolder folder(false);
    const BatchResult r = folder.Run({"--help"});
    ASSERT_EQ(r.Exit, 0);
    const std::size_t vah = r.Out.find("Обработка со сглаживанием кривых ВАХ (I-V window):");
    const std::size_t curves = r.Out.find("Температурные кривые (temperature curves window):");
    ASSERT_NE(vah, std::string::npos) << r.Out;
    ASSERT_NE(curves, std::string::npos);
    // iv-diff1 must be listed after the I-V window heading.
    EXPECT_GT(r.Out.find("iv-diff1"), vah);
    EXPECT_NE(r.Out.find("\"Первая производная\": first derivative."), std::string::npos);
    EXPECT_NE(r.Out.find("\"Двойное дифференцирование\": second derivative."), std::string::npos);
    EXPECT_GT(r.Out.find("fit-standard"), curves);
    EXPECT_NE(r.Out.find("--keep-going"), std::string::npos);
    // Every new command's usage form must be in the help text.
    for (const char* word :
         {"remove-spectrum N", "move-mark SPECTRUM LINE POINT", "stats-delete ROW", "stats-refresh",
          "coeff-set ROW COLUMN VALUE", "iv-open FILE", "iv-process-open FILE", "groups-cancel",
          "save-working-files", "make-examples DIR"}) {
        EXPECT_NE(r.Out.find(word), std::string::npos) << word;
    }
}

} // namespace
} // namespace kestrane::clitest
