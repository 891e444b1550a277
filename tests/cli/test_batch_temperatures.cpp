// The temperature steps of the batch tool: left-out lines hold through a rebuild, the default
// peak intensity leaves the files as they were, and the results and series tables are
// written and printed.
#include "batch_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrane::clitest {
namespace {

// a is taken by value, so the caller's list is left as it was and the copy comes back with b
// appended.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The base run: -q, one spectrum, search, the curves and the standard fit. It prints two lines,
// the cold and the hot fit.
const std::vector<std::string> kFitted = {"-q",   "open",   "band_1.txt", "tolerance",
                                          "0.02", "search", "curves",     "fit-standard"};

TEST(BatchTemperatures, ExclusionHoldsThroughARebuild) {
    ScratchFolder folder;
    const BatchResult plain = folder.Run(kFitted);
    ASSERT_EQ(plain.Exit, 0) << plain.Err;
    const BatchResult r = folder.Run(
        With(kFitted, {"exclude", "3", "4", "fit-standard", "search", "curves", "fit-standard"}));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<std::string> p = Lines(plain.Out);
    const std::vector<std::string> t = Lines(r.Out);
    ASSERT_EQ(p.size(), 2U);
    ASSERT_EQ(t.size(), 6U);
    // The first two lines are the unchanged fit before "exclude".
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 2), p);
    EXPECT_NE(t[2], p[0]) << "the cold fit ignores the left-out lines";
    EXPECT_EQ(t[3], p[1]);
    EXPECT_EQ(t[4], t[2]) << "the rebuild lost the left-out lines";
    EXPECT_EQ(t[5], t[3]);
}

TEST(BatchTemperatures, DefaultPeakIntensityKeepsTheFiles) {
    ScratchFolder folder;
    const std::vector<std::string> files = {"export-peaks", "Peaks.txt", "export-curves",
                                            "Curves.txt"};
    ASSERT_EQ(folder.Run(With(kFitted, files)).Exit, 0);
    const std::string peaks = ReadBytes(folder / "Peaks.txt");
    const std::string curves = ReadBytes(folder / "Curves.txt");
    std::vector<std::string> chosen = {"-q", "peak-intensity", "highest"};
    // begin() + 1 skips the "-q" already in chosen. The mode word stays at index 2.
    chosen.insert(chosen.end(), kFitted.begin() + 1, kFitted.end());
    ASSERT_EQ(folder.Run(With(chosen, files)).Exit, 0);
    // "highest" must give the same bytes as the run without peak-intensity, so it is the default.
    EXPECT_EQ(ReadBytes(folder / "Peaks.txt"), peaks);
    EXPECT_EQ(ReadBytes(folder / "Curves.txt"), curves);

    // Swaps only the mode word. A different peak intensity must change Peaks.txt.
    chosen[2] = "baseline";
    ASSERT_EQ(folder.Run(With(chosen, files)).Exit, 0);
    EXPECT_NE(ReadBytes(folder / "Peaks.txt"), peaks);
}

struct TableCase {
    const char* name;
    std::vector<std::string> steps; // after kFitted
    const char* file;
    // Counts every stdout line. For example, Results: two fit titles, one header and two group
    // rows give 5.
    std::size_t stdoutLines; // fit titles and table rows
    const char* header;      // the start of the file's first line
};

class BatchTemperatureTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(BatchTemperatureTables, WrittenAndPrinted) {
    const TableCase& c = GetParam();
    ScratchFolder folder;
    const BatchResult r = folder.Run(With(kFitted, c.steps));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out).size(), c.stdoutLines) << r.Out;
    const std::string csv = ReadBytes(folder / c.file);
    EXPECT_TRUE(csv.starts_with(c.header)) << csv;
    // The tables are written with CRLF line ends.
    EXPECT_NE(csv.find("\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTemperatureTables,
    ::testing::Values(
        // two titles, a header and a row per group
        TableCase{"Results", {"results", "t.csv"}, "t.csv", 2 + 1 + 2, "number,spectrum,"},
        TableCase{"Series",
                  {"temperature-series", "s.csv"},
                  "s.csv",
                  2 + 1 + 1,
                  "number,spectrum,date_time,"},
        TableCase{"SuggestThenResults",
                  {"suggest-groups", "results", "t.csv"},
                  "t.csv",
                  2 + 1 + 1 + 2,
                  "number,spectrum,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchTemperatures, SuggestedGroupsAreAGroupsStep) {
    ScratchFolder folder;
    const BatchResult r = folder.Run(With(kFitted, {"suggest-groups"}));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 3U);
    // The third line is a groups step that can be given to the tool as it stands.
    EXPECT_TRUE(lines[2].starts_with("groups 1 ")) << lines[2];
}

TEST(BatchTemperatures, BadArgumentsAreRefused) {
    ScratchFolder folder;
    // Each call is refused with a non-zero exit: an unknown mode word, and "exclude" with no
    // lines.
    EXPECT_NE(folder.Run({"peak-intensity", "median"}).Exit, 0);
    EXPECT_NE(folder.Run({"exclude"}).Exit, 0);
    // "results" with nothing opened or fitted is refused too, and no t.csv may be left behind.
    EXPECT_NE(folder.Run({"results", "t.csv"}).Exit, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "t.csv"));
}

} // namespace
} // namespace kestrane::clitest
