// kestrane-batch's failures: wrong command lines stop before anything runs (status 2), a
// failing step stops the run with the program's message (status 1) and keeps what the steps
// before it wrote.
#include "batch_runner.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

// Runs the batch tool on command lines that must fail and checks the exit status, the message on
// standard error and what is left on disk. BatchErrors runs each ErrorCase with -q in front and an
// export-peaks after.txt step behind it. The BatchRun tests check that files written before a
// failure stay, that an export to /dev/stdout lands in step order, that quiet silences progress
// and status, and the help and empty command line.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    // Expected status: 2 where the command line does not parse (unknown command, too few
    // arguments, a number that does not read), 1 where a parsed step fails while it runs.
    int exit;
    std::string message; // expected on standard error
};

class BatchErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BatchErrors, MessageAndExitStatus) {
    const ErrorCase& c = GetParam();
    ScratchFolder folder;
    // -q keeps progress lines off standard error and status lines off standard output, so only the
    // failure is printed.
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The trailing export is a marker step: after.txt can only appear if the run went past the
    // failing step.
    args.insert(args.end(), {"export-peaks", "after.txt"});
    const BatchResult r = folder.Run(args);
    EXPECT_EQ(r.Exit, c.exit);
    // The message is matched as a substring behind the program's prefix, so a case may give only
    // its start, as UnwritableExport does by leaving the text after the file name unchecked.
    EXPECT_NE(r.Err.find("kestrane-batch: " + c.message), std::string::npos) << r.Err;
    // Nothing after the failing step runs.
    EXPECT_FALSE(fs::exists(folder / "after.txt"));
}

// The name lambda makes each case's name the test suffix, e.g.
// Cases/BatchErrors.MessageAndExitStatus/BadNumber. 0,02 is refused because the decimal separator
// must be a point, and 3.5 because stats-pick takes a whole number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchErrors,
    ::testing::Values(
        ErrorCase{"UnknownCommand",
                  {"open", "band_1.txt", "frobnicate"},
                  2,
                  "неизвестная команда 'frobnicate' (см. --help)"},
        ErrorCase{"MissingArgument",
                  {"open", "band_1.txt", "range", "1"},
                  2,
                  "range: не хватает аргумента (range FIRST LAST)"},
        ErrorCase{"BadNumber",
                  {"tolerance", "0,02"},
                  2,
                  "tolerance: '0,02' is not a valid floating point value"},
        ErrorCase{"BadWholeNumber",
                  {"stats-pick", "3.5"},
                  2,
                  "stats-pick: '3.5' is not a valid integer value"},
        ErrorCase{"MissingSpectrum",
                  {"open", "nosuch.txt"},
                  1,
                  "open nosuch.txt: nosuch.txt: no "
                  "such file"},
        ErrorCase{"MissingLineTable", {"lines", "nosuch.txt"}, 1, "lines nosuch.txt: nosuch.txt"},
        ErrorCase{"TextReadAsContainer",
                  {"open-spectrs", "band_1.txt"},
                  1,
                  "open-spectrs band_1.txt: Wrong file format"},
        ErrorCase{"ContainerReadAsText",
                  {"open-txt", "band.spectrs"},
                  1,
                  "open-txt band.spectrs: Файл \"band.spectrs\" не является текстовым спектром"},
        ErrorCase{"CurvesWithoutPeaks",
                  {"open", "band_1.txt", "curves"},
                  1,
                  "curves: Отсутствуют данные пиков"},
        ErrorCase{"RangeOfOneRow",
                  {"range", "4", "4"},
                  1,
                  "range 4 4: нужны две разные строки от 1 до 24"},
        ErrorCase{"LineOutsideRange",
                  {"open", "band_1.txt", "range", "2", "5", "stats-pick", "7"},
                  1,
                  "stats-pick 7: линии 7 нет в активном диапазоне 2..5"},
        ErrorCase{"RatioOfMissingColumn",
                  {"open", "band_1.txt", "search", "stats-ratio", "1", "1", "2"},
                  1,
                  "stats-ratio 1 1 2: столбцы спектров: от 1 до 1"},
        ErrorCase{"GroupsBeyondTheCurve",
                  {"open", "band_1.txt", "search", "curves", "groups", "1", "9", "10", "30"},
                  1,
                  "groups 1 9 10 30: Ввод отменен или данные не годятся"},
        ErrorCase{"UnwritableExport",
                  {"open", "band_1.txt", "search", "export-peaks", "no/such/folder/P.txt"},
                  1,
                  "export-peaks no/such/folder/P.txt: "}),
    [](const auto& info) { return std::string(info.param.name); });

// Tolerance, open, search and export-peaks succeed, then add nosuch.txt fails, so Peaks.txt must
// exist and export-stats must never run.
TEST(BatchRun, WhatSucceededBeforeAFailureStaysWritten) {
    ScratchFolder folder;
    const BatchResult r =
        folder.Run({"-q", "tolerance", "0.02", "open", "band_1.txt", "search", "export-peaks",
                    "Peaks.txt", "add", "nosuch.txt", "export-stats", "Stats.txt"});
    EXPECT_EQ(r.Exit, 1);
    // Under -q the status lines of the steps that succeeded are not printed either.
    EXPECT_EQ(r.Out, "");
    // The peaks export names the spectrum file it came from, so it holds real content.
    EXPECT_NE(ReadBytes(folder / "Peaks.txt").find("band_1.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "Stats.txt"));
}

// The first run only learns the export's exact bytes; the second, without -q, sends the same
// export to /dev/stdout between two tolerance steps.
TEST(BatchRun, ExportToStandardOutputComesInOrderWithTheStatus) {
    ScratchFolder folder;
    ASSERT_EQ(folder
                  .Run({"-q", "tolerance", "0.02", "open", "band_1.txt", "search", "export-peaks",
                        "Peaks.txt"})
                  .Exit,
              0);
    const std::string peaks = ReadBytes(folder / "Peaks.txt");
    ASSERT_FALSE(peaks.empty());
    const BatchResult r = folder.Run({"tolerance", "0.02", "open", "band_1.txt", "search",
                                      "export-peaks", "/dev/stdout", "tolerance", "0.05"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::size_t at = r.Out.find(peaks);
    ASSERT_NE(at, std::string::npos) << r.Out;
    // rfind from the export's start returning 0 means the first tolerance status begins standard
    // output and comes before the export.
    EXPECT_EQ(r.Out.rfind("Погрешность: 0.02\n", at), 0U) << r.Out;
    // Only the second tolerance's status follows, so the export was written in step order, not
    // held until exit.
    EXPECT_EQ(r.Out.substr(at + peaks.size()), "Погрешность: 0.05\n");
}

// Without quiet each step prints a status line on standard output and a [step/total] progress line
// on standard error; --quiet silences both.
TEST(BatchRun, ProgressAndStatusUnlessQuiet) {
    ScratchFolder folder;
    const BatchResult loud = folder.Run({"open", "band_1.txt", "tolerance", "0.05"});
    ASSERT_EQ(loud.Exit, 0) << loud.Err;
    EXPECT_EQ(loud.Out, "Спектров загружено: 1\nПогрешность: 0.05\n");
    EXPECT_EQ(Lines(loud.Err),
              (std::vector<std::string>{"[1/2] open band_1.txt", "[2/2] tolerance 0.05"}));
    const BatchResult quiet = folder.Run({"--quiet", "open", "band_1.txt", "tolerance", "0.05"});
    EXPECT_EQ(quiet.Exit, 0);
    EXPECT_EQ(quiet.Out, "");
    EXPECT_EQ(quiet.Err, "");
}

TEST(BatchRun, HelpNamesEveryCommandAndTheExitStatuses) {
    ScratchFolder folder(false);
    const BatchResult r = folder.Run({"--help"});
    EXPECT_EQ(r.Exit, 0);
    // Each entry is a substring of the help, so a failure names the usage line or heading that
    // went missing.
    for (const char* word : {"lines FILE",
                             "coeffs FILE",
                             "open FILE",
                             "add-spectrs FILE",
                             "tolerance NM",
                             "range FIRST LAST",
                             "search",
                             "stats-pick LINE",
                             "stats-ratio K A B",
                             "stats-average",
                             "export-peaks FILE",
                             "export-peaks-origin FILE",
                             "export-stats FILE",
                             "curves",
                             "groups COLD_FROM COLD_TO HOT_FROM HOT_TO",
                             "fit-standard",
                             "fit-hot",
                             "fit-visible",
                             "export-curves FILE",
                             "iv-process FILE",
                             "iv-add FILE",
                             "iv-fit",
                             "iv-diff1",
                             "iv-diff2",
                             "iv-mirror",
                             "iv-compare",
                             "iv-trim X1 X2",
                             "iv-clear",
                             "iv-save-ch DIR",
                             "iv-save-svd DIR",
                             "make-examples DIR",
                             "Exit status",
                             "--quiet"}) {
        EXPECT_NE(r.Out.find(word), std::string::npos) << word;
    }
    // No arguments at all is a usage error with status 2.
    const BatchResult none = folder.Run({});
    EXPECT_EQ(none.Exit, 2);
    EXPECT_NE(none.Err.find("no command given"), std::string::npos);
}

} // namespace
} // namespace kestrane::clitest
