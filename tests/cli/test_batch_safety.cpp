// kestrane-batch and the user's files: refused values fail the step, files that did not read
// are never written over, the examples keep what they replace, a torn in-place write is
// put back at the next start, and warnings are printed even when quiet.
#include "batch_runner.h"

#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

// Checks that the batch tool does not lose user files; Write puts exact bytes into a scratch file
// to set up each case. The tests cover a refused tolerance failing with status 1, a file that
// failed to read not being written over, a UTF-16 table left as it is with a warning,
// make-examples keeping replaced files under the first free backup name, a warning printed even
// with -q, and a torn in-place write restored from its saved copy at the next start.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

class RefusedTolerance : public ::testing::TestWithParam<const char*> {};

// docs/batch.md: a value the window refuses fails the step (it printed the old tolerance and
// exited 0).
TEST_P(RefusedTolerance, FailsWithTheWindowsMessageAndStatusOne) {
    ScratchFolder folder(false);
    const BatchResult r = folder.Run({"tolerance", GetParam()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "");
    // The message follows the step and its value as written, and standard output stays empty
    // because no new tolerance is printed.
    EXPECT_NE(r.Err.find(std::string("kestrane-batch: tolerance ") + GetParam() +
                         ": Погрешность не изменена: она должна быть больше нуля"),
              std::string::npos)
        << r.Err;
}

// Zero, a negative whole number and a negative fraction are all refused.
INSTANTIATE_TEST_SUITE_P(Values, RefusedTolerance, ::testing::Values("0", "-1", "-0.5"));

TEST(BatchWorkingFiles, AFileThatDidNotReadIsNoSaveTarget) {
    ScratchFolder folder;
    const std::string lines = ReadBytes(folder / "TableValues.txt");
    // TableValues.txt is a line table, so reading it as coefficients fails; the written-file lines
    // checked below show the save still ran, and the table's bytes stay as they were.
    const BatchResult r = folder.Run({"-k", "coeffs", "TableValues.txt", "save-working-files"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("coeffs TableValues.txt: TableValues.txt: Invalid numeric input "
                         "(строка 1: \"390.998\")"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadBytes(folder / "TableValues.txt"), lines);
    // Messages give the folder's canonical full path, so it is resolved the same way here.
    const std::string full = fs::canonical(folder.Path()).string();
    EXPECT_NE(r.Err.find("записан файл " + full + "/TableValues.txt\n"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("записан файл " + full + "/Coeffs.txt\n"), std::string::npos) << r.Err;
}

TEST(BatchWorkingFiles, AUtf16LineTableIsToldAndLeftAsItIs) {
    ScratchFolder folder(false);
    // The length is passed because the embedded zero bytes would end a plain C string early.
    const std::string utf16("\xFF\xFE"
                            "6\0"
                            "5\0"
                            "6\0"
                            "\r\0\n\0",
                            12);
    Write(folder / "TableValues.txt", utf16);
    const BatchResult r = folder.Run({"-q", "save-working-files"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("нулевые байты"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("kestrane-batch: предупреждение: Файл TableValues.txt не записан"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadBytes(folder / "TableValues.txt"), utf16);
    EXPECT_FALSE(fs::exists(folder / "TableValues.txt.bak"));
}

TEST(BatchExamples, MakeExamplesKeepsTheFilesItReplaces) {
    ScratchFolder folder(false);
    Write(folder / "TableValues.txt", "656.28\r\n");
    Write(folder / "probe_1.csv", "mine\r\n");
    Write(folder / "probe_1.csv.bak", "an older backup\r\n");
    const BatchResult r = folder.Run({"-q", "make-examples", "."});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // TableValues.txt had no backup, so .bak is used; probe_1.csv.bak already existed and is kept,
    // so the replaced file goes to the next name, .bak.2.
    EXPECT_EQ(ReadBytes(folder / "TableValues.txt.bak"), "656.28\r\n");
    EXPECT_EQ(ReadBytes(folder / "probe_1.csv.bak"), "an older backup\r\n");
    EXPECT_EQ(ReadBytes(folder / "probe_1.csv.bak.2"), "mine\r\n");
    EXPECT_EQ(Lines(r.Err),
              (std::vector<std::string>{
                  "kestrane-batch: предупреждение: файл ./TableValues.txt заменён примером; "
                  "прежний сохранён как TableValues.txt.bak",
                  "kestrane-batch: предупреждение: файл ./probe_1.csv заменён примером; прежний "
                  "сохранён как probe_1.csv.bak.2"}));
    EXPECT_EQ(ReadBytes(folder / "TableValues.txt"),
              ReadBytes(fs::path(KESTRANE_EXAMPLES) / "TableValues.txt"));
    // The set written over itself keeps nothing more.
    const BatchResult again = folder.Run({"-q", "make-examples", "."});
    EXPECT_EQ(again.Err, "");
}

TEST(BatchWarnings, ARecordWithoutARisingSweepIsToldEvenWhenQuiet) {
    ScratchFolder folder(false);
    // CH1 reaches its maximum, 9, in the first record and its minimum, 0, in the second, so no
    // rising branch exists.
    Write(folder / "spike.csv", "TIME,CH1,CH2\r\n0,9,1\r\n1,0,2\r\n2,1,3\r\n");
    const BatchResult r = folder.Run({"-q", "iv-process", "spike.csv", "iv-fit"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "kestrane-batch: предупреждение: Файл \"spike.csv\", восходящая ветвь CH1 не "
                     "найдена: максимум CH1 записан не позже минимума (точек на ветви: 0)\n");
    EXPECT_EQ(ReadBytes(folder / "spike - filtered.csv"), "CH1,CH2\r\n");
}

TEST(BatchWarnings, ATornInPlaceWriteIsPutBackAtTheNextStart) {
    ScratchFolder folder;
    const std::string old = ReadBytes(folder / "Coeffs.txt");
    // The hard link shares the file's contents, so it shows that recovery writes the saved bytes
    // back into the same file rather than putting a new file in its place.
    fs::create_hard_link(folder / "Coeffs.txt", folder / "Coeffs-link.txt");
    // What a write killed half-way leaves: the synced copy and a torn file.
    Write(folder / ".Coeffs.txt.00112233445566ff.orig", old);
    // Writing through the link tears Coeffs.txt too, since both names are one file.
    Write(folder / "Coeffs-link.txt", std::string(old.size() / 2, 'x'));
    // Even a step that touches no files finds the leftover at start, and the warning is printed
    // under -q.
    const BatchResult r = folder.Run({"-q", "tolerance", "0.05"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("kestrane-batch: предупреждение: Запись файла ./Coeffs.txt была "
                         "прервана; его прежнее содержимое восстановлено"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadBytes(folder / "Coeffs.txt"), old);
    EXPECT_EQ(ReadBytes(folder / "Coeffs-link.txt"), old);
    // The saved copy is removed once it has been put back.
    EXPECT_FALSE(fs::exists(folder / ".Coeffs.txt.00112233445566ff.orig"));
}

} // namespace
} // namespace kestrane::clitest
