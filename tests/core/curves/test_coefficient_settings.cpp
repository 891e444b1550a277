// The settings grid: load at start, grid texts, conversion back and the save at exit.
#include "curves/coefficient_settings.h"

#include "error.h"
#include "text/atomic_file.h"
#include "text/working_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrane {
namespace {

// Each test gets its own directory, named after the test, which is cleared before and removed
// after. `file_` is not created here, so a test that never calls `WriteFile` starts with no
// settings file at all.
class CoefficientSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("kestrane_settings_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        file_ = dir_ / "Coeffs.txt";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void WriteFile(const std::string& bytes) { text::WriteFileAtomically(file_, bytes); }

    std::filesystem::path dir_;
    std::filesystem::path file_;
    CoefficientSettings settings_;
};

// The grid has a header row and 24 data rows. Column 0 holds K, starting at the first K of 1.5 and
// written with the chosen separator; the data columns read 0. The save writes the count 24 and 24
// fixed-width, tab-separated rows with CRLF. No backup appears, because no earlier file existed.
TEST_F(CoefficientSettingsTest, NoFileShowsKColumnAndZeros) {
    for (const char separator : {'.', ','}) {
        settings_.Create(file_, 1.5F, separator);
        ASSERT_EQ(settings_.RowCount(), 25);
        EXPECT_EQ(settings_.Cell(0, 0), "K");
        EXPECT_EQ(settings_.Cell(1, 0), "k(вес линии)");
        EXPECT_EQ(settings_.Cell(2, 0), "S");
        EXPECT_EQ(settings_.Cell(3, 0), "F(K)");
        EXPECT_EQ(settings_.Cell(0, 1), separator == '.' ? "1.5" : "1,5");
        EXPECT_EQ(settings_.Cell(0, 24), separator == '.' ? "24.5" : "24,5");
        EXPECT_EQ(settings_.Cell(3, 24), "0");
        EXPECT_FALSE(settings_.LoadError());
    }
    settings_.SaveAndGetMessage();
    std::string expected = "24\r\n";
    for (int r = 0; r < 24; ++r) {
        expected += "      0.00\t     0.000\t         0\r\n";
    }
    EXPECT_EQ(text::ReadWholeFile(file_), expected);
    EXPECT_FALSE(std::filesystem::exists(settings_.BackupPath()));
}

// `Cell` takes the column first, then the row. Row 3's K is 1.5 + 2 = 3.5. On save, k gets two
// decimals, S three, and F(K) is rounded to a whole number: 12.6 becomes 13 and 60.4 becomes 60.
// The file uses '.', although the grid showed ','.
TEST_F(CoefficientSettingsTest, ThreeRowFileIsShownAndWrittenBack) {
    WriteFile("3\n1 0.5 12.6\n2 0.25 30\n3 0.125 60.4\n");
    settings_.Create(file_, 1.5F, ',');
    ASSERT_EQ(settings_.RowCount(), 4);
    EXPECT_EQ(settings_.Cell(2, 1), "0,5");
    EXPECT_EQ(settings_.Cell(3, 1), "12,6");
    EXPECT_EQ(settings_.Cell(0, 3), "3,5");
    settings_.SaveAndGetMessage();
    EXPECT_EQ(text::ReadWholeFile(file_), "3\r\n"
                                          "      1.00\t     0.500\t        13\r\n"
                                          "      2.00\t     0.250\t        30\r\n"
                                          "      3.00\t     0.125\t        60\r\n");
}

TEST_F(CoefficientSettingsTest, ClosingUnchangedGridTakesDisplayedValues) {
    WriteFile("1\n0.30000000000000004 1e-5 123456.789\n");
    settings_.Create(file_, 1.5F, '.');
    EXPECT_EQ(settings_.Cell(1, 1), "0.3");
    EXPECT_EQ(settings_.Cell(2, 1), "1E-5");
    settings_.ApplyGrid('.');
    EXPECT_EQ(settings_.Table().Rows[0].k, 0.3);
    EXPECT_EQ(settings_.Table().Rows[0].S, 1e-5);
    EXPECT_EQ(settings_.Table().Rows[0].FK, 123456.789);
}

// Only k, S and F(K) cells of rows 1–24 accept edits. An accepted edit stays in the grid until
// `ApplyGrid` moves it into the table.
TEST_F(CoefficientSettingsTest, EditsReachTableOnClose) {
    settings_.Create(file_, 1.5F, ',');
    EXPECT_TRUE(settings_.SetCell(2, 3, "2,75"));
    EXPECT_FALSE(settings_.SetCell(0, 3, "9"));  // K column is fixed
    EXPECT_FALSE(settings_.SetCell(1, 0, "9"));  // header row is fixed
    EXPECT_FALSE(settings_.SetCell(1, 25, "9")); // no such row
    EXPECT_EQ(settings_.Table().Rows[2].S, 0);   // not before closing
    settings_.ApplyGrid(',');
    EXPECT_EQ(settings_.Table().Rows[2].S, 2.75);
}

// Row 1's k is edited to 10 before the bad S cell of row 2. After each refusal, k is still 1, so
// none of the grid is taken. With '.' as the separator, "1,5" is refused like the empty text and
// "abc".
TEST_F(CoefficientSettingsTest, BadCellThrowsAndLeavesTableUnchanged) {
    WriteFile("3\n1 2 3\n4 5 6\n7 8 9\n");
    settings_.Create(file_, 1.5F, '.');
    settings_.SetCell(1, 1, "10");
    for (const std::string bad : {"", "1,5", "abc"}) {
        settings_.SetCell(2, 2, bad);
        try {
            settings_.ApplyGrid('.');
            FAIL() << "accepted '" << bad << "'";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid floating point value");
        }
        EXPECT_EQ(settings_.Table().Rows[0].k, 1); // cells before the bad one not taken
        EXPECT_EQ(settings_.Table().Rows[1].S, 5);
    }
}

TEST_F(CoefficientSettingsTest, FailedLoadIsReportedAndTheFileLeftAloneUntilEdited) {
    const std::string original = "3\n1 2 3\n4 5,5 6\n7 8 9\n";
    WriteFile(original);
    settings_.Create(file_, 1.5F, '.');
    ASSERT_TRUE(settings_.LoadError());
    EXPECT_EQ(*settings_.LoadError(), "Invalid numeric input (строка 3: \"5,5\")");
    EXPECT_NE(settings_.LoadFailureNotice().find("Coeffs.txt.bak"), std::string::npos);
    ASSERT_EQ(settings_.RowCount(), 4);
    // Row 2's k (4) was read before the failure, so it is shown; its S (0) was not read.
    EXPECT_EQ(settings_.Cell(1, 2), "4"); // what was read is shown, the rest is 0
    EXPECT_EQ(settings_.Cell(2, 2), "0");
    // Closing the window unchanged is no edit.
    settings_.ApplyGrid('.');
    // Without an edit, the partly read file is neither overwritten nor copied.
    const text::WorkingFileSave unchanged = settings_.Save();
    EXPECT_FALSE(unchanged.Written);
    EXPECT_EQ(unchanged.Message, "Файл Coeffs.txt не записан: он не был прочитан, а таблица "
                                 "коэффициентов с тех пор не менялась");
    EXPECT_EQ(text::ReadWholeFile(file_), original);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Coeffs.txt.bak"));

    // After an edit, the save copies the original to Coeffs.txt.bak and writes the table.
    settings_.SetCell(2, 2, "5.5");
    settings_.ApplyGrid('.');
    EXPECT_EQ(settings_.SaveAndGetMessage(),
              "Файл Coeffs.txt был прочитан не полностью; прежняя версия сохранена как "
              "Coeffs.txt.bak");
    EXPECT_EQ(text::ReadWholeFile(dir_ / "Coeffs.txt.bak"), original);
    EXPECT_EQ(text::ReadWholeFile(file_).substr(0, 3), "3\r\n");
    // A second save must not replace the kept original with the program's own file.
    settings_.SaveAndGetMessage();
    EXPECT_EQ(text::ReadWholeFile(dir_ / "Coeffs.txt.bak"), original);
}

// A little-endian UTF-16 file with a byte-order mark is refused for its zero bytes. The grid keeps
// the default 24 rows, and `Save` never writes over the file.
TEST_F(CoefficientSettingsTest, Utf16FileIsRefusedAndNeverWrittenBack) {
    using namespace std::string_literals;
    // Read as "3" and zeros before, then written over without a copy.
    const std::string original = "\xFF\xFE"
                                 "3\0\r\0\n\0"
                                 "1\0 \0"
                                 "2\0\r\0\n\0"s;
    WriteFile(original);
    settings_.Create(file_, 1.5F, '.');
    ASSERT_TRUE(settings_.LoadError());
    EXPECT_EQ(*settings_.LoadError(),
              "Файл не является текстовым: в нём есть нулевые байты (двоичный файл или UTF-16)");
    EXPECT_EQ(settings_.RowCount(), 25);
    EXPECT_FALSE(settings_.Save().Written);
    EXPECT_EQ(text::ReadWholeFile(file_), original);
}

// The first line counts 2 rows, but 3 follow. Only 2 are kept, and the save writes the file after
// backing up the original with its extra row.
TEST_F(CoefficientSettingsTest, RowsBeyondTheCountAreKeptAsBackupAndTold) {
    const std::string original = "2\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n";
    WriteFile(original);
    settings_.Create(file_, 1.5F, '.');
    ASSERT_FALSE(settings_.LoadError());
    EXPECT_TRUE(settings_.SourceHoldsMore());
    EXPECT_EQ(settings_.Table().CoefficientCount(), 2);
    const text::WorkingFileSave save = settings_.Save();
    EXPECT_TRUE(save.Written);
    EXPECT_EQ(save.Message, "В файле Coeffs.txt строк больше, чем указано в его первой строке; "
                            "лишние строки не записаны; прежняя версия сохранена как "
                            "Coeffs.txt.bak");
    EXPECT_EQ(text::ReadWholeFile(dir_ / "Coeffs.txt.bak"), original);

    // Comments after the third number and a bare Ctrl+Z at the end are no rows.
    std::filesystem::remove(dir_ / "Coeffs.txt.bak");
    // Text after a count or after a row's third number is ignored, and so is a lone Ctrl+Z at the
    // end. The file then holds no more than its count, and the save needs no message or backup.
    WriteFile("2 rows\r\n1 2 3 first\r\n4 5 6\r\n\x1a");
    settings_.Create(file_, 1.5F, '.');
    EXPECT_FALSE(settings_.SourceHoldsMore());
    EXPECT_EQ(settings_.SaveAndGetMessage(), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Coeffs.txt.bak"));
}

// Each case gives the file's bytes and the error text expected after "path: ".
struct BadFileCase {
    const char* name;
    std::string bytes;
    std::string message;
};

class CoefficientFileLoad : public CoefficientSettingsTest,
                            public ::testing::WithParamInterface<BadFileCase> {};

// "coeffs FILE" that fails: the table, the grid and the file written at exit stay.
TEST_P(CoefficientFileLoad, AFailedLoadChangesNothing) {
    // A good two-row file is loaded first, so the test can check that the failed `Load` leaves its
    // path, table and grid in place.
    WriteFile("2\r\n1 2 3\r\n4 5 6\r\n");
    settings_.Create(file_, 1.5F, '.');
    const std::filesystem::path bad = dir_ / "bad.txt";
    text::WriteFileAtomically(bad, GetParam().bytes);
    try {
        settings_.Load(bad, 1.5F, '.');
        FAIL() << "loaded " << GetParam().name;
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), bad.string() + ": " + GetParam().message);
    }
    EXPECT_EQ(settings_.Path(), file_);
    ASSERT_EQ(settings_.Table().CoefficientCount(), 2);
    EXPECT_EQ(settings_.Table().Rows[1].S, 5);
    EXPECT_EQ(settings_.Cell(3, 2), "6");
    // The save still goes to the first file; the bad file is never written.
    EXPECT_TRUE(settings_.Save().Written);
    EXPECT_EQ(text::ReadWholeFile(bad), GetParam().bytes);
    EXPECT_EQ(text::ReadWholeFile(file_).substr(0, 3), "2\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CoefficientFileLoad,
    ::testing::Values(
        BadFileCase{"LineTable", "390.998\r\n391.5\r\n",
                    "Invalid numeric input (строка 1: \"390.998\")"},
        BadFileCase{"CommaInARow", "3\r\n1 2 3\r\n4 5,5 6\r\n",
                    "Invalid numeric input (строка 3: \"5,5\")"},
        BadFileCase{"NegativeCount", "-7\r\n",
                    "Число строк в файле коэффициентов (-7) вне допустимых пределов 0 … 1000000"},
        BadFileCase{"Utf16",
                    std::string("\xFF\xFE"
                                "2\0",
                                4),
                    "Файл не является текстовым: в нём есть нулевые байты (двоичный файл или "
                    "UTF-16)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row count of −7 is refused. The load error quotes it, and the grid falls back to its 24
// default rows.
TEST_F(CoefficientSettingsTest, RefusedCountKeepsDefaultRows) {
    WriteFile("-7\n1 2 3\n");
    settings_.Create(file_, 1.5F, '.');
    ASSERT_TRUE(settings_.LoadError());
    EXPECT_NE(settings_.LoadError()->find("-7"), std::string::npos);
    EXPECT_EQ(settings_.RowCount(), 25);
}

} // namespace
} // namespace kestrane
