// The session script's words and lines: what the recorder writes reads back to the same call,
// malformed lines are refused with their line number, and files under the working folder are
// named relative to it.
#include "workspace/session_script.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

class WordsRoundTrip : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(WordsRoundTrip, WriteAndReadBack) {
    const auto& [word, written] = GetParam();
    EXPECT_EQ(QuoteScriptWord(word), written);
    const auto lines = ReadScriptLines("iv-add " + written + "\n");
    ASSERT_EQ(lines.size(), 1U);
    ASSERT_EQ(lines[0].Words.size(), 2U);
    EXPECT_EQ(lines[0].Words[1], word);
}

INSTANTIATE_TEST_SUITE_P(
    Words, WordsRoundTrip,
    ::testing::Values(std::pair<std::string, std::string>{"band_1.txt", "band_1.txt"},
                      std::pair<std::string, std::string>{"-0.5", "-0.5"},
                      std::pair<std::string, std::string>{"a#b", "a#b"},
                      std::pair<std::string, std::string>{"probe_1 - filtered.csv",
                                                          "\"probe_1 - filtered.csv\""},
                      std::pair<std::string, std::string>{"", "\"\""},
                      std::pair<std::string, std::string>{"#1", "\"#1\""},
                      std::pair<std::string, std::string>{"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
                      std::pair<std::string, std::string>{"a\tb\nc\r", "\"a\\tb\\nc\\r\""},
                      std::pair<std::string, std::string>{"Спектр 1.txt", "\"Спектр 1.txt\""}));

TEST(SessionScript, CommentsBlankLinesAndLineEndsAreSkipped) {
    const auto steps = ParseScript("# header\r\n\n   \t\n  # indented\nopen \"a b.txt\"\r\n"
                                   "range\t24  1\nsearch");
    ASSERT_EQ(steps.size(), 3U);
    EXPECT_EQ(steps[0].Line, 5);
    EXPECT_EQ(steps[0].Call.Words, std::vector<std::string>{"a b.txt"});
    EXPECT_EQ(steps[1].Line, 6);
    EXPECT_EQ(steps[1].Call.Whole(0), 24);
    EXPECT_EQ(steps[2].Call.Def->Id, "search");
    EXPECT_TRUE(ParseScript("").empty());
}

struct Malformed {
    const char* name;
    std::string text;
    const char* message;
};

class MalformedScripts : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedScripts, AreRefusedWithTheLine) {
    try {
        ParseScript(GetParam().text);
        FAIL() << "read";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScripts,
    ::testing::Values(
        Malformed{"Unknown", "search\n\nfrob 1\n", "line 3: unknown command 'frob'"},
        Malformed{"Unclosed", "open \"a b\n", "line 1: a quoted word is not closed"},
        Malformed{"BackslashAtEnd", "open \"a\\", "line 1: a quoted word is not closed"},
        Malformed{"GlueAfterQuote", "open \"a\"b\n", "line 1: a blank must follow a quoted word"},
        Malformed{"QuoteInWord", "open a\"b\"\n",
                  "line 1: a quote inside a word; quote the whole word"},
        Malformed{"Escape", "open \"\\x\"\n", "line 1: unknown escape '\\x' in a quoted word"},
        Malformed{"Nul", std::string("open \"a\0b\"\n", 11),
                  "line 1: a word holds a NUL character"},
        Malformed{"TooMany", "# c\nsearch now\n", "line 2: search: 0 arguments needed, 1 given"},
        Malformed{"NotWhole", "remove-spectrum 1.5\n",
                  "line 1: remove-spectrum: '1.5' is not a valid integer value"},
        Malformed{"EmptyFile", "open \"\"\n", "line 1: open: empty file name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionScript, FilesUnderTheWorkingFolderBecomeRelative) {
    const std::filesystem::path folder = "/data/run12";
    const auto relative = [&](const std::string& file) {
        return RelativeToFolder(MakeCall("open", {file}), folder).Words.at(0);
    };
    EXPECT_EQ(relative("/data/run12/band_1.txt"), "band_1.txt");
    EXPECT_EQ(relative("/data/run12/sub/../in/b.txt"), "in/b.txt");
    EXPECT_EQ(relative("/data/run13/band_1.txt"), "/data/run13/band_1.txt");
    EXPECT_EQ(relative("/data/run12"), "/data/run12");
    EXPECT_EQ(relative("already/relative.txt"), "already/relative.txt");
    const auto resolved = [&](const std::string& file) {
        return ResolvedInFolder(MakeCall("open", {file}), folder).Words.at(0);
    };
    EXPECT_EQ(resolved("in/b.txt"), "/data/run12/in/b.txt");
    EXPECT_EQ(resolved("/elsewhere/b.txt"), "/elsewhere/b.txt");
    EXPECT_EQ(resolved(relative("/data/run12/band_1.txt")), "/data/run12/band_1.txt");
    EXPECT_EQ(ResolvedInFolder(MakeCall("range", {"1", "2"}), folder).Words,
              (std::vector<std::string>{"1", "2"}));
    // Numbers and typed texts are never taken for files.
    EXPECT_EQ(
        RelativeToFolder(MakeCall("coeff-set", {"1", "1", "/data/run12/x"}), folder).Words.at(2),
        "/data/run12/x");
}

TEST(SessionScript, RecorderWritesHeaderStepsAndFailures) {
    ScriptRecorder recorder;
    recorder.Add(MakeCall("iv-add", {"/w/probe_1 - filtered.csv"}), "/w");
    recorder.AddFailed(MakeCall("remove-spectrum", {"9"}), "/w", "spectra are\nnumbered");
    const std::string text = recorder.Text("2026-05-04 13:07 UTC", "/w");
    EXPECT_TRUE(text.starts_with("# kestrane session script, kestrane ")) << text;
    EXPECT_NE(text.find(", 2026-05-04 13:07 UTC\n# working folder: /w\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\niv-add \"probe_1 - filtered.csv\"\n"
                               "# remove-spectrum 9 -- failed: spectra are numbered\n"))
        << text;
    const auto steps = ParseScript(text);
    ASSERT_EQ(steps.size(), 1U);
    EXPECT_EQ(steps[0].Call.Words[0], "probe_1 - filtered.csv");
}

} // namespace
} // namespace kestrane
