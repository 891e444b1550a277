// Working files written at exit keep a version someone else changed meanwhile.
#include "curves/coefficient_settings.h"
#include "peaks/line_table.h"
#include "text/atomic_file.h"
#include "text/working_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using kestrane::text::ReadWholeFile;
using kestrane::text::WorkingFileState;
using kestrane::text::WriteFileAtomically;
using kestrane::text::WriteWorkingFile;

// Each test gets its own directory under the temp path, named by process id and test name, so
// parallel runs and separate tests never share files.
class WorkingFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestrane-working-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a crashed earlier run left, so each test starts from an empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

struct ExitCase {
    const char* name;
    // When set, the test writes this content before the program reads the file, and the state
    // remembers what was read.
    std::optional<std::string> atStart; // nullopt: no file when the program read it
    std::optional<std::string> atExit;  // what is on disk when the program writes
    // True when the content found on disk at exit differs from what was remembered, so that
    // content must be kept as TableValues.txt.bak.
    bool keepsBackup;
};

class WorkingFileAtExit : public WorkingFile, public testing::WithParamInterface<ExitCase> {};

TEST_P(WorkingFileAtExit, KeepsOnlyAVersionChangedByOthers) {
    const ExitCase& c = GetParam();
    const fs::path file = dir_ / "TableValues.txt";
    // Holds what the file was when read: either its bytes or the fact that it was absent.
    // WriteWorkingFile compares the disk against this.
    WorkingFileState state;
    if (c.atStart) {
        WriteFileAtomically(file, *c.atStart);
        state.Remember(ReadWholeFile(file));
    } else {
        state.RememberAbsent();
    }
    // The file is removed and then written again, so "Unchanged" ends with a recreated file of
    // equal bytes; the expected outcome is no backup, so only the content counts.
    fs::remove(file);
    if (c.atExit) {
        WriteFileAtomically(file, *c.atExit);
    }

    // Returns an empty message when nothing is kept, or the user message naming the backup when
    // the file changed meanwhile.
    const std::string message = WriteWorkingFile(file, "700\r\n", state);

    // The program's content is written in every case, whether a backup was made or not.
    EXPECT_EQ(ReadWholeFile(file), "700\r\n");
    EXPECT_EQ(fs::exists(dir_ / "TableValues.txt.bak"), c.keepsBackup);
    if (c.keepsBackup) {
        EXPECT_EQ(ReadWholeFile(dir_ / "TableValues.txt.bak"), *c.atExit);
        EXPECT_EQ(message, "Файл TableValues.txt был изменён другой программой; прежняя "
                           "версия сохранена как TableValues.txt.bak");
    } else {
        EXPECT_EQ(message, "");
    }
    // The program's own write is no change by others.
    EXPECT_EQ(WriteWorkingFile(file, "800\r\n", state), "");
}

// Unchanged and StillAbsent match what was remembered. RemovedMeanwhile has nothing on disk to
// keep, so it too makes no backup. Each other case found different content, including a same-size
// edit and a file created after an absent read.
INSTANTIATE_TEST_SUITE_P(
    WorkingFile, WorkingFileAtExit,
    testing::Values(ExitCase{"Unchanged", "500\r\n", "500\r\n", false},
                    ExitCase{"EditedElsewhere", "500\r\n", "500\r\n600\r\n", true},
                    ExitCase{"SameSizeEdit", "500\r\n", "501\r\n", true},
                    ExitCase{"CreatedMeanwhile", std::nullopt, "600\r\n", true},
                    ExitCase{"StillAbsent", std::nullopt, std::nullopt, false},
                    ExitCase{"RemovedMeanwhile", "500\r\n", std::nullopt, false}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(WorkingFile, LineTableSavedAtExitKeepsAnotherCopysEdits) {
    const fs::path file = dir_ / "TableValues.txt";
    WriteFileAtomically(file, "656\r\n");
    kestrane::LineTable table;
    char separator = ',';
    // LoadLineTable remembers the file as read. The separator is passed by reference, so the call
    // can set it.
    ASSERT_TRUE(kestrane::LoadLineTable(file, table, separator).Ok);
    // A second copy of the program saved its table meanwhile.
    WriteFileAtomically(file, "656\r\n486\r\n");
    const std::string message = kestrane::SaveLineTable(file, table);
    EXPECT_NE(message.find("TableValues.txt.bak"), std::string::npos) << message;
    EXPECT_EQ(ReadWholeFile(dir_ / "TableValues.txt.bak"), "656\r\n486\r\n");
    // The table in memory still holds one line, so the save writes that back, and the other copy's
    // two lines survive only in the backup.
    EXPECT_EQ(ReadWholeFile(file), "656\r\n");
}

TEST_F(WorkingFile, CoefficientsSavedAtExitKeepAnEditorsChange) {
    const fs::path file = dir_ / "Coeffs.txt";
    WriteFileAtomically(file, "1\r\n1 2 3\r\n");
    kestrane::CoefficientSettings settings;
    // Reading the file through Create remembers its bytes for the later saves.
    settings.Create(file, 1.5F, '.');
    ASSERT_FALSE(settings.LoadError());
    // A save with no outside change in between gives an empty message and makes no .bak.
    EXPECT_EQ(settings.SaveAndGetMessage(), "");
    EXPECT_FALSE(fs::exists(dir_ / "Coeffs.txt.bak"));

    // An editor's change between two saves makes the next save keep it in Coeffs.txt.bak.
    WriteFileAtomically(file, "1\r\n9 9 9\r\n");
    EXPECT_EQ(settings.SaveAndGetMessage(),
              "Файл Coeffs.txt был изменён другой программой; прежняя "
              "версия сохранена как Coeffs.txt.bak");
    EXPECT_EQ(ReadWholeFile(dir_ / "Coeffs.txt.bak"), "1\r\n9 9 9\r\n");
}

} // namespace
