// The line table: its file, the editor's keys and edits, and the start-up load.
#include "error.h"
#include "peaks/line_table.h"
#include "peaks_test_support.h"
#include "text/atomic_file.h"
#include "workspace/spectrum_loading.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kestrane {
namespace {

using TempDir = testing::PeaksTempDir;

// Writes the bytes in binary mode with no newline translation, so CR, LF, NUL and Ctrl+Z reach the
// parser exactly as given.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Collects the values of rows 1 to RowCount() - 1; row 0 is never read here.
std::vector<std::string> Values(const LineTable& t) {
    std::vector<std::string> out;
    for (int r = 1; r < t.RowCount(); ++r)
        out.push_back(t.Value(r));
    return out;
}

using namespace std::string_literals;

// One file case: its bytes, the values expected in rows 1..n, whether the load succeeds, and the
// message expected on failure.
struct LoadCase {
    const char* Name;
    std::string File;
    std::vector<std::string> Values; // rows read (keys are 1 … n)
    bool Ok;
    std::string Message = {}; // when !Ok
};

const std::string kNotText =
    "Файл не является текстовым: в нём есть нулевые байты (двоичный файл или UTF-16)";

class LineTableLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LineTableLoadTest, ReadsRowsAsWritten) {
    const LoadCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "TableValues.txt", c.File);
    LineTable table;
    char sep = ',';
    // sep starts as ','. A load that reads at least one value sets it to '.', and a load that
    // reads none leaves it as it was.
    const LineTableLoad result = LoadLineTable(dir / "TableValues.txt", table, sep);
    EXPECT_EQ(result.Ok, c.Ok);
    EXPECT_EQ(result.LinesRead, static_cast<int>(c.Values.size()));
    // A table that read nothing still keeps a single blank row, so RowCount is 2.
    if (c.Values.empty()) {
        EXPECT_EQ(table.RowCount(), 2); // the one blank row
        EXPECT_EQ(table.Value(1), "");
    } else {
        EXPECT_EQ(Values(table), c.Values);
        for (int r = 1; r < table.RowCount(); ++r)
            EXPECT_EQ(table.Key(r), std::to_string(r));
    }
    EXPECT_EQ(sep, c.Values.empty() ? ',' : '.');
    // SourceReadFailed follows a failed load; it is what later stops the file being written back
    // unedited.
    EXPECT_EQ(table.SourceReadFailed, !c.Ok);
    if (!c.Ok) {
        EXPECT_EQ(result.Message, c.Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineTableLoadTest,
    ::testing::Values(
        LoadCase{"ThreeLines", "656\r\n486\r\n434\r\n", {"656", "486", "434"}, true},
        LoadCase{"NoFinalLineEnd", "656.28\r\n486.13", {"656.28", "486.13"}, true},
        LoadCase{"TrailingEmptyLinesGiveOneZero", "656\r\n\r\n\r\n", {"656", "0"}, true},
        LoadCase{"BlankLinesBetweenSkipped", "656\r\n\r\n\r\n486\r\n", {"656", "486"}, true},
        LoadCase{"SecondNumberIgnored", "656 1 2\r\n486\t7\r\n", {"656", "486"}, true},
        LoadCase{"OneEmptyLine", "\r\n", {"0"}, true}, LoadCase{"EmptyFile", "", {}, true},
        LoadCase{"CommaStopsRead",
                 "656\r\n486,13\r\n434\r\n",
                 {"656"},
                 false,
                 "Invalid numeric input (строка 2: \"486,13\")"},
        LoadCase{"LetterFirst", "abc\r\n", {}, false, "Invalid numeric input (строка 1: \"abc\")"},
        LoadCase{"LoneCrLinesCounted",
                 "656\r486\r\n\n434 x\rq1\r",
                 {"656", "486", "434"},
                 false,
                 "Invalid numeric input (строка 5: \"q1\")"},
        // Read as "656" and "0" before: NULs were taken for separators.
        LoadCase{"Utf16",
                 "\xFF\xFE"
                 "6\0"
                 "5\0"
                 "6\0\r\0\n\0"s,
                 {},
                 false,
                 kNotText},
        LoadCase{"NulInside",
                 "656\r\n48\0"
                 "6\r\n"s,
                 {},
                 false,
                 kNotText}),
    [](const auto& info) { return std::string(info.param.Name); });

// A missing file is not an error: the table keeps its blank row and sep is left untouched.
TEST(LineTableFile, MissingFileLeavesEmptyTableSilently) {
    TempDir dir;
    LineTable table;
    char sep = ',';
    const LineTableLoad result = LoadLineTable(dir / "TableValues.txt", table, sep);
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(sep, ',');
}

TEST(LineTableFile, StartUpSetsRangeAlsoAfterReadError) {
    TempDir dir;
    WriteBytes(dir / "TableValues.txt", "656\r\n486\r\nx\r\n434\r\n");
    Workspace ws;
    ws.WorkspaceDecimalSeparator = ',';
    ws.LineRange = {5, 9};
    const LineTableLoad result = LoadLineTable(dir / "TableValues.txt", ws);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(ws.Lines.RowCount(), 3);
    EXPECT_EQ(ws.LineRange.FirstLineRow, 1);
    EXPECT_EQ(ws.LineRange.LastLineRow, 2);
    EXPECT_EQ(ws.WorkspaceDecimalSeparator, '.');
}

// Saving turns a comma decimal into a point ("486,13" becomes "486.13") and writes an empty value
// as an empty CRLF line, which reads back as "0".
TEST(LineTableFile, SaveWritesValuesWithPointAndCrLf) {
    TempDir dir;
    LineTable table;
    table.Assign({{"1", "656.28"}, {"2", "486,13"}, {"3", ""}});
    SaveLineTable(dir / "TableValues.txt", table);
    EXPECT_EQ(text::ReadWholeFile(dir / "TableValues.txt"), "656.28\r\n486.13\r\n\r\n");

    // What was saved reads back whole, the comma value included.
    LineTable back;
    char sep = ',';
    ASSERT_TRUE(LoadLineTable(dir / "TableValues.txt", back, sep).Ok);
    EXPECT_EQ(Values(back), (std::vector<std::string>{"656.28", "486.13", "0"}));
}

// An empty table saves as one CRLF, which reads back as a single "0" row, so this round trip does
// not return the table it started with.
TEST(LineTableFile, EmptyTableRoundTripGivesOneZeroRow) {
    TempDir dir;
    LineTable empty;
    SaveLineTable(dir / "TableValues.txt", empty);
    EXPECT_EQ(text::ReadWholeFile(dir / "TableValues.txt"), "\r\n");
    LineTable back;
    char sep = ',';
    LoadLineTable(dir / "TableValues.txt", back, sep);
    EXPECT_EQ(Values(back), (std::vector<std::string>{"0"}));
}

struct UnreadCase {
    const char* Name;
    std::string File;
};

class LineTableUnread : public ::testing::TestWithParam<UnreadCase> {};

// A table that did not read is never written back: the file stays as it is until the table
// is edited, and then it is kept as .bak first and the user is told.
TEST_P(LineTableUnread, IsNotWrittenBackUntilEditedThenKept) {
    TempDir dir;
    const std::filesystem::path file = dir / "TableValues.txt";
    const std::string original = GetParam().File;
    WriteBytes(file, original);
    LineTable table;
    char sep = '.';
    ASSERT_FALSE(LoadLineTable(file, table, sep).Ok);

    // A table that failed to read and has not been edited is not saved: nothing is written and no
    // .bak appears.
    const text::WorkingFileSave unchanged = SaveLineTableFile(file, table);
    EXPECT_FALSE(unchanged.Written);
    EXPECT_EQ(unchanged.Message, "Файл TableValues.txt не записан: он не был прочитан, а "
                                 "таблица линий с тех пор не менялась");
    EXPECT_EQ(text::ReadWholeFile(file), original);
    EXPECT_FALSE(std::filesystem::exists(dir / "TableValues.txt.bak"));

    // Assign counts as an edit, so the next save first copies the unread original to .bak and says
    // so.
    table.Assign({{"1", "777"}});
    const text::WorkingFileSave edited = SaveLineTableFile(file, table);
    EXPECT_TRUE(edited.Written);
    EXPECT_EQ(edited.Message, "Файл TableValues.txt был прочитан не полностью; прежняя версия "
                              "сохранена как TableValues.txt.bak");
    EXPECT_EQ(text::ReadWholeFile(dir / "TableValues.txt.bak"), original);
    EXPECT_EQ(text::ReadWholeFile(file), "777\r\n");
    // Kept once: a second write must not put the program's own file over that copy.
    EXPECT_EQ(SaveLineTable(file, table), "");
    EXPECT_EQ(text::ReadWholeFile(dir / "TableValues.txt.bak"), original);
}

// A bad separator, UTF-16 with a byte-order mark, and raw binary bytes each make the load fail.
INSTANTIATE_TEST_SUITE_P(Files, LineTableUnread,
                         ::testing::Values(UnreadCase{"BadNumber", "656\r\n486;13\r\n434\r\n"},
                                           UnreadCase{"Utf16", "\xFF\xFE"
                                                               "6\0"
                                                               "5\0"
                                                               "6\0\r\0\n\0"s},
                                           UnreadCase{"Binary", "\x01\x00\x02\x00\x35\x36"s}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Bytes after a Ctrl+Z (0x1A) are not read, yet the load still succeeds. Saving then keeps the
// whole original as .bak and names that file in its message.
TEST(LineTableFile, TextAfterCtrlZIsKeptAsBackupAtExit) {
    TempDir dir;
    const std::filesystem::path file = dir / "TableValues.txt";
    const std::string original = "656\r\n\x1a"
                                 "486\r\n434\r\n";
    WriteBytes(file, original);
    LineTable table;
    char sep = '.';
    ASSERT_TRUE(LoadLineTable(file, table, sep).Ok);
    EXPECT_EQ(Values(table), (std::vector<std::string>{"656"}));
    const text::WorkingFileSave save = SaveLineTableFile(file, table);
    EXPECT_TRUE(save.Written);
    EXPECT_NE(save.Message.find("TableValues.txt.bak"), std::string::npos) << save.Message;
    EXPECT_EQ(text::ReadWholeFile(dir / "TableValues.txt.bak"), original);
    EXPECT_EQ(text::ReadWholeFile(file), "656\r\n");

    // A Ctrl+Z with nothing after it loses nothing.
    WriteBytes(file, "656\r\n\x1a");
    // The earlier .bak is removed so that the check below sees only what this save does.
    std::filesystem::remove(dir / "TableValues.txt.bak");
    ASSERT_TRUE(LoadLineTable(file, table, sep).Ok);
    EXPECT_EQ(SaveLineTable(file, table), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "TableValues.txt.bak"));
}

TEST(LineTableFile, GoodLoadWritesNoBackup) {
    TempDir dir;
    WriteBytes(dir / "TableValues.txt", "656\r\n");
    LineTable table;
    char sep = '.';
    ASSERT_TRUE(LoadLineTable(dir / "TableValues.txt", table, sep).Ok);
    SaveLineTable(dir / "TableValues.txt", table);
    EXPECT_FALSE(std::filesystem::exists(dir / "TableValues.txt.bak"));
}

// The text has kMaxLineTableLines + 1 lines of "500". Parsing stops at the bound, reports it, and
// marks the table as not fully read.
TEST(LineTableFile, LinesBeyondTheBoundAreRefusedAfterTheFirstOnes) {
    std::string text;
    for (int i = 0; i <= kMaxLineTableLines; ++i) {
        text += "500\r\n";
    }
    LineTable table;
    char sep = ',';
    const LineTableLoad load = ParseLineTableText(text, table, sep);
    EXPECT_FALSE(load.Ok);
    EXPECT_EQ(load.LinesRead, kMaxLineTableLines);
    EXPECT_EQ(load.Message, "В файле больше 100000 строк; прочитаны первые 100000");
    EXPECT_TRUE(table.SourceReadFailed);

    // The bound itself still reads whole.
    text.resize(text.size() - 5);
    EXPECT_TRUE(ParseLineTableText(text, table, sep).Ok);
    // RowCount includes row 0, which comes before the first value, so it is the bound plus one.
    EXPECT_EQ(table.RowCount(), kMaxLineTableLines + 1);
}

// Saving into a folder that does not exist throws Error.
TEST(LineTableFile, UnwritableTargetThrows) {
    TempDir dir;
    LineTable none;
    EXPECT_THROW(SaveLineTable(dir / "no-such-folder" / "TableValues.txt", none), Error);
}

// The key pressed, the selection's left column, whether the key is passed on, and the row keys
// afterwards.
struct KeyCase {
    char Key;
    int SelectionLeftColumn;
    bool Passes;
    std::vector<std::string> KeysAfter;
};

class LineTableKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LineTableKeyTest, FiltersAndActs) {
    const KeyCase& c = GetParam();
    LineTable table;
    table.Assign({{"1", "656"}, {"5", "486"}, {"9", "434"}});
    EXPECT_EQ(LineTableKeyPress(table, c.Key, 2, c.SelectionLeftColumn), c.Passes);
    std::vector<std::string> keys;
    for (int r = 1; r < table.RowCount(); ++r)
        keys.push_back(table.Key(r));
    EXPECT_EQ(keys, c.KeysAfter);
}

const std::vector<std::string> kUntouched{"1", "5", "9"};

// Digits, point and comma pass and leave the keys alone; letters, minus, exponent letters and
// space are refused. Backspace with the selection in column 0 deletes row 2 (key "5"), while in
// column 1 it only passes. Enter renumbers the keys to 1..3.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineTableKeyTest,
    ::testing::Values(KeyCase{'0', 1, true, kUntouched}, KeyCase{'7', 1, true, kUntouched},
                      KeyCase{'.', 1, true, kUntouched}, KeyCase{',', 1, true, kUntouched},
                      KeyCase{'a', 1, false, kUntouched}, KeyCase{'-', 1, false, kUntouched},
                      KeyCase{'e', 1, false, kUntouched}, KeyCase{'E', 1, false, kUntouched},
                      KeyCase{' ', 1, false, kUntouched},
                      KeyCase{kKeyBackspace, 1, true, kUntouched},
                      KeyCase{kKeyBackspace, 0, true, {"1", "9"}},
                      KeyCase{kKeyEnter, 1, true, {"1", "2", "3"}}));

// InsertRowBefore(2) adds a blank row 2; inserting before it again fails because that row has no
// line number. AppendRowAfterLast succeeds once, then fails while the last row is blank.
// DeleteRowIfEmpty removes blank row 4 but not row 1, which holds a value. After RenumberLines,
// "486" sits in row 3 with key "3". Three deletions leave only the blank row, and reading row 2
// then throws.
TEST(LineTableEdit, InsertAppendDeleteFollowTheEditorRules) {
    LineTable table;
    table.Assign({{"1", "656"}, {"2", "486"}});
    EXPECT_TRUE(table.InsertRowBefore(2));
    EXPECT_EQ(table.RowCount(), 4);
    EXPECT_EQ(table.Value(2), "");
    EXPECT_FALSE(table.InsertRowBefore(2)); // the new row has no line number yet
    EXPECT_TRUE(table.AppendRowAfterLast());
    EXPECT_FALSE(table.AppendRowAfterLast());
    EXPECT_TRUE(table.DeleteRowIfEmpty(4));
    EXPECT_FALSE(table.DeleteRowIfEmpty(1));
    table.RenumberLines();
    EXPECT_EQ(table.Key(3), "3");
    EXPECT_EQ(table.Value(3), "486");
    table.DeleteRow(1);
    table.DeleteRow(1);
    table.DeleteRow(1);
    EXPECT_EQ(table.RowCount(), 2); // the blank row remains
    EXPECT_THROW(table.Value(2), Error);
}

// SetKey refuses a key another row already holds and leaves the old key in place, but accepts a
// new key or the row's own current key.
TEST(LineTableEdit, KeysStayUnique) {
    LineTable table;
    table.Assign({{"1", "656"}, {"2", "486"}});
    EXPECT_FALSE(table.SetKey(2, "1"));
    EXPECT_EQ(table.Key(2), "2");
    EXPECT_TRUE(table.SetKey(2, "7"));
    EXPECT_TRUE(table.SetKey(1, "1"));
}

} // namespace
} // namespace kestrane
