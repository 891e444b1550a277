// The session script's words and lines: what the recorder writes reads back to the same call,
// malformed lines are refused with their line number, and files under the working folder are
// named relative to it.
#include "workspace/session_script.h"

#include "error.h"
#include "workspace/session_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane {
namespace {

// Each case is a word and the exact text the quoting should make of it.
class WordsRoundTrip : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

// The quoted word is read back as the argument of an iv-add line: the line has two words, and the
// second must equal the original word.
TEST_P(WordsRoundTrip, WriteAndReadBack) {
    const auto& [word, written] = GetParam();
    EXPECT_EQ(QuoteScriptWord(word), written);
    const auto lines = ReadScriptLines("iv-add " + written + "\n");
    ASSERT_EQ(lines.size(), 1U);
    ASSERT_EQ(lines[0].Words.size(), 2U);
    EXPECT_EQ(lines[0].Words[1], word);
}

// Plain words, numbers with a sign and a '#' inside a word stay bare; a word with a space, an
// empty word or a leading '#' (which would start a comment) is quoted, and quotes, backslashes,
// tabs, newlines and carriage returns are escaped inside the quotes.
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
                      std::pair<std::string, std::string>{"Спектр 1.txt", "\"Спектр 1.txt\""},
                      // Opening a script, it would read as a byte order mark and be dropped.
                      std::pair<std::string, std::string>{"\xEF\xBB\xBF"
                                                          "ef",
                                                          "\"\xEF\xBB\xBF"
                                                          "ef\""}));

// A word that opens a script with the bytes of a byte order mark reads back whole once quoted.
TEST(SessionScript, WordOpeningWithAByteOrderMarkRoundTrips) {
    // Here the word is the first thing in the script text, where bare the mark's bytes would be
    // dropped; quoted, they stay part of the word.
    const std::string word = "\xEF\xBB\xBF"
                             "ef";
    const auto lines = ReadScriptLines(QuoteScriptWord(word) + " x\n");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].Words.at(0), word);
}

TEST(SessionScript, CommentsBlankLinesAndLineEndsAreSkipped) {
    const auto steps = ParseScript("# header\r\n\n   \t\n  # indented\nopen \"a b.txt\"\r\n"
                                   "range\t24  1\nsearch");
    ASSERT_EQ(steps.size(), 3U);
    EXPECT_EQ(steps[0].Line, 5);
    EXPECT_EQ(steps[0].Call.Words, std::vector<std::string>{"a b.txt"});
    EXPECT_EQ(steps[1].Line, 6);
    // Words hold only the arguments; Whole(0) reads the first of them as an integer.
    EXPECT_EQ(steps[1].Call.Whole(0), 24);
    EXPECT_EQ(steps[2].Call.Def->Id, "search");
    // An empty script gives no steps and no error.
    EXPECT_TRUE(ParseScript("").empty());
}

// One refused script: the test's name, its text and the exact message it must give.
struct Malformed {
    const char* name;
    std::string text;
    const char* message;
};

class MalformedScripts : public ::testing::TestWithParam<Malformed> {};

// Parsing that succeeds fails the test; otherwise the whole message, line number included, must
// match exactly.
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
        Malformed{"Unknown", "search\n\nfrob 1\n", "строка 3: неизвестная команда 'frob'"},
        Malformed{"Unclosed", "open \"a b\n", "строка 1: слово в кавычках не закрыто"},
        Malformed{"BackslashAtEnd", "open \"a\\", "строка 1: слово в кавычках не закрыто"},
        Malformed{"GlueAfterQuote", "open \"a\"b\n",
                  "строка 1: после слова в кавычках нужен пробел"},
        Malformed{"QuoteInWord", "open a\"b\"\n",
                  "строка 1: кавычка внутри слова; возьмите в кавычки всё слово"},
        Malformed{"Escape", "open \"\\x\"\n",
                  "строка 1: неизвестная последовательность '\\x' в слове в кавычках"},
        Malformed{"Nul", std::string("open \"a\0b\"\n", 11), "строка 1: в слове символ NUL"},
        Malformed{"TooMany", "# c\nsearch now\n", "строка 2: search: нужно аргументов: 0, дано 1"},
        Malformed{"NotWhole", "remove-spectrum 1.5\n",
                  "строка 1: remove-spectrum: '1.5' is not a valid integer value"},
        Malformed{"ExcludeNone", "exclude\n",
                  "строка 1: exclude: нужно аргументов: не меньше 1, дано 0"},
        Malformed{"ExcludeBadSecond", "exclude 4 x\n",
                  "строка 1: exclude: 'x' is not a valid integer value"},
        Malformed{"EmptyFile", "open \"\"\n", "строка 1: open: пустое имя файла"}),
    [](const auto& info) { return std::string(info.param.name); });

// Commands whose last argument repeats take it as often as given; scripts from other systems
// (a byte order mark, CR alone) read as the same steps.
TEST(SessionScript, RepeatedArgumentsAndForeignLineEnds) {
    const auto steps = ParseScript("\xEF\xBB\xBF"
                                   "exclude 4 12\rinclude 4\r\rsearch\r\n"
                                   "iv-params-files out.csv a.csv \"b c\"\r");
    ASSERT_EQ(steps.size(), 4U);
    EXPECT_EQ(steps[0].Call.Def->Id, "exclude");
    EXPECT_EQ(steps[0].Call.Numbers, (std::vector<double>{4, 12}));
    EXPECT_EQ(steps[1].Line, 2);
    EXPECT_EQ(steps[1].Call.Words, std::vector<std::string>{"4"});
    EXPECT_EQ(steps[2].Line, 4);
    EXPECT_EQ(steps[2].Call.Def->Id, "search");
    EXPECT_EQ(steps[3].Line, 5);
    EXPECT_EQ(steps[3].Call.Words, (std::vector<std::string>{"out.csv", "a.csv", "b c"}));
}

TEST(SessionScript, ScriptFilesThatAreNoScriptsAreRefused) {
    // Returns the refusal's message, or "read" if the file was read without one.
    const auto message = [](const std::filesystem::path& file) -> std::string {
        try {
            ReadScriptFile(file);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "read";
    };
    // A folder, a path that cannot be read, and a source that never ends are each refused with
    // their own message.
    EXPECT_EQ(message(std::filesystem::temp_directory_path()), "это папка, а не файл сценария");
    EXPECT_EQ(message("/nonexistent/s.kss"), "не удалось прочитать сценарий");
    // An endless source stops at the limit instead of filling the memory.
    EXPECT_EQ(message("/dev/zero"), "сценарий длиннее 64 МБ; это не сценарий сеанса");
}

// RelativeToFolder shortens only the file arguments that lie under the folder, after normalising
// ".." (so "sub/../in/b.txt" becomes "in/b.txt"); a file elsewhere, the folder itself and a path
// already relative stay as given.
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
    // ResolvedInFolder joins relative file arguments to the folder and leaves absolute ones alone,
    // so it undoes what RelativeToFolder did.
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

// The recorder makes the file under "/w" relative and quotes it because of its spaces. The failed
// call becomes a comment with its message on one line, the newline turned into a space, and the
// header carries the version, the time text given, and the folder.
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
    // Only the iv-add is a step when the text is read back; the header and the failure are
    // comments.
    const auto steps = ParseScript(text);
    ASSERT_EQ(steps.size(), 1U);
    EXPECT_EQ(steps[0].Call.Words[0], "probe_1 - filtered.csv");
}

// A refused command is a comment in the script and leaves no undo step, so the undo after it
// is a real step that takes back the command before it, in the session as on replay.
TEST(SessionScript, ARefusedStepIsACommentAndItsUndoTakesBackTheStepBefore) {
    // Tolerance 0 is refused and takes no undo step, so the undo takes back 0.06 and leaves 0.05.
    SessionRunner runner;
    QuietOutput out;
    runner.Run("tolerance", {"0.05"}, out);
    runner.Run("tolerance", {"0.06"}, out);
    EXPECT_THROW(runner.Run("tolerance", {"0"}, out), Error);
    runner.Run("undo", {}, out);
    EXPECT_EQ(runner.State().Main.PeakTolerance, 0.05);
    const std::vector<std::string>& lines = runner.Script().Lines();
    // The script holds both tolerance lines, the refusal as a comment and the undo.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], "tolerance 0.05");
    EXPECT_TRUE(lines[2].starts_with("# tolerance 0 -- failed: ")) << lines[2];
    EXPECT_EQ(lines[3], "undo");
}

// A step that failed after part of its work is written after "failed": a replay runs it, takes
// the same failure as recorded and goes on; one that runs this time stops the replay.
TEST(SessionScript, AFailedStepReplaysItsFailure) {
    // The file's second line holds no number, so open-txt fails after part of its work and is
    // recorded twice: as a comment with its message, then as a "failed" line that a replay runs.
    const fs::path dir =
        fs::temp_directory_path() / ("kestrane_failed_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string bad = (dir / "bad.txt").string();
    std::ofstream(bad, std::ios::binary) << "400.0 10\r\n400.5 abc\r\n";
    SessionRunner recorded;
    QuietOutput out;
    recorded.Run("tolerance", {"0.05"}, out);
    EXPECT_THROW(recorded.Run("open-txt", {bad}, out), Error);
    const std::vector<std::string>& lines = recorded.Script().Lines();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_TRUE(lines[1].starts_with("# open-txt " + bad + " -- failed: ")) << lines[1];
    EXPECT_EQ(lines[2], "failed open-txt " + bad);

    // Parsing gives the tolerance and the open-txt marked Fails; the header and the comment are
    // skipped.
    const std::vector<ScriptStep> steps = ParseScript(recorded.ScriptText());
    ASSERT_EQ(steps.size(), 2U);
    EXPECT_TRUE(steps[1].Call.Fails);
    EXPECT_EQ(steps[1].Call.Def->Id, "open-txt");
    // Replaying the steps meets the same failure as expected and goes on, leaving as many undo
    // steps and the same script lines as the recording.
    SessionRunner replayed;
    for (const ScriptStep& step : steps) {
        replayed.Run(step.Call, out);
    }
    EXPECT_EQ(replayed.History().UndoSteps(), recorded.History().UndoSteps());
    EXPECT_EQ(replayed.Script().Lines(), lines);

    // With the second line now a number, the open succeeds on a fresh runner, which throws because
    // the step was recorded as failing; its spectrum stays loaded.
    std::ofstream(bad, std::ios::binary) << "400.0 10\r\n400.5 11\r\n";
    SessionRunner fixed;
    EXPECT_THROW(fixed.Run(steps[1].Call, out), Error);
    EXPECT_EQ(fixed.State().Main.Spectra.size(), 1U);
    fs::remove_all(dir);
}

} // namespace
} // namespace kestrane
