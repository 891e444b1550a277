// The I-V file operations on disk: titles and names from file names, the filtered file,
// processed files, and the export into a chosen folder.
#include "error.h"
#include "iv/iv_files.h"
#include "support/scripted_prompts.h"
#include "workspace/iv_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace kestrane::iv;

namespace {

// Each test gets its own folder in the system temp folder, named by process id and test name, so
// tests do not see each other's files. The folder is removed both before and after the test.
class IVFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestrane_iv_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears whatever an earlier interrupted run with the same name left
        // behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes in binary so that "\r\n" reaches the disk unchanged, and returns the full path for
    // the calls under test.
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reads the whole file in binary, so the expected texts below compare line endings byte for
    // byte.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        // Sorting makes the comparison independent of the order in which the directory lists its
        // entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// The CH1 minimum, 0.5, is at t 1 and the maximum, 3, is at t 4. The sweep kept from it is t 1 and
// t 2, two samples.
const char* const kRaw = "TIME,CH1,CH2\r\n0,2,9\r\n1,0.5,1\r\n2,1,2\r\n3,1.5,3\r\n4,3,4\r\n";

TEST_F(IVFiles, TitlesAndFilteredNamesFollowTheFileName) {
    struct Case {
        const char *file, *title, *filtered;
    };
    // The title drops only a ".csv" ending, in any case ("probe7.txt" stays whole). The filtered
    // name drops the last extension in these cases, except ".1", which stays: "run.csv.bak" gives
    // "run.csv - filtered.csv", while "run.1" keeps its full name.
    const Case cases[] = {{"probe7.CSV", "probe7", "probe7 - filtered.csv"},
                          {"probe7.csv", "probe7", "probe7 - filtered.csv"},
                          {"probe7.txt", "probe7.txt", "probe7 - filtered.csv"},
                          {"run.csv.bak", "run.csv", "run.csv - filtered.csv"},
                          {"зонд.csv", "зонд", "зонд - filtered.csv"},
                          // No extension: nothing is cut, so the two stay apart.
                          {"probe_1", "probe_1", "probe_1 - filtered.csv"},
                          {"probe_2", "probe_2", "probe_2 - filtered.csv"},
                          {"run.1", "run.1", "run.1 - filtered.csv"},
                          {"sweep.dat2", "sweep.dat2", "sweep - filtered.csv"}};
    for (const Case& c : cases) {
        kestrane::fit::SeriesModel chart;
        ProcessRawFile(chart, Write(c.file, kRaw), '.');
        ASSERT_EQ(chart.Count(), 1U) << c.file;
        EXPECT_EQ(chart.Items[0].Title, c.title);
        EXPECT_EQ(FilteredFileName(dir_ / c.file), dir_ / c.filtered);
        // Samples from the minimum (t 1) to two before the maximum (t 4): t 1 and 2, by CH1.
        EXPECT_EQ(Read(dir_ / c.filtered), "CH1,CH2\r\n"
                                           " 5.00000000000000E-0001, 1.00000000000000E+0000\r\n"
                                           " 1.00000000000000E+0000, 2.00000000000000E+0000\r\n")
            << c.file;
    }
}

TEST_F(IVFiles, UnreadableRawFileChangesNothing) {
    struct Case {
        const char* name;
        const char* bytes; // nullptr: no file
        char separator;
        const char* message;
    };
    // A null bytes field means no file is written. A null message marks the folder case, which is
    // handled apart.
    const Case cases[] = {
        {"missing.csv", nullptr, '.', "Файл не найден!"},
        {"header.csv", "TIME,CH1,CH2\r\n", '.', "Файл \"header.csv\", нет строк данных"},
        {"comma.csv", kRaw, ',',
         "Файл \"comma.csv\", строка 3: '0.5' is not a valid floating point value"},
        {"gap.csv", "TIME,CH1,CH2\r\n0,2,9\r\n\r\n1,0.5,1\r\n", '.',
         "Файл \"gap.csv\", строка 3: '' is not a valid floating point value"},
        {"binary.csv",
         "TIME,CH1,CH2\r\n0,2,9\r\n\x01\x02PK0123456789012345678901234567890123456789,1,1\r\n", '.',
         "Файл \"binary.csv\", строка 3: '\\x01\\x02PK012345678901234567890123456789012345…' "
         "is not a valid floating point value"},
        // Decimal commas make four fields of three: blamed where they start, not where the
        // sweep does.
        {"decimal_comma.csv",
         "TIME,CH1,CH2\r\n0,3,1,5\r\n1,0,2,5\r\n2,1,3,5\r\n3,2,4,5\r\n4,9,5,5\r\n", '.',
         "Файл \"decimal_comma.csv\", строка 2: '1,5' is not a valid floating point value (в "
         "строке больше трёх полей: десятичная запятая?)"},
        {"folder", nullptr, '.', nullptr}};
    // The folder case has no bytes and no message in the table, so it creates a directory and
    // checks its own message.
    for (const Case& c : cases) {
        if (c.message == nullptr) {
            // A folder given as the record is called what it is.
            kestrane::fit::SeriesModel chart;
            fs::create_directory(dir_ / c.name);
            try {
                ProcessRawFile(chart, dir_ / c.name, c.separator);
                FAIL() << c.name;
            } catch (const kestrane::Error& e) {
                EXPECT_STREQ(e.what(), "Файл \"folder\", это папка, а не файл");
            }
            continue;
        }
        kestrane::fit::SeriesModel chart;
        const fs::path path = c.bytes ? Write(c.name, c.bytes) : dir_ / c.name;
        try {
            ProcessRawFile(chart, path, c.separator);
            FAIL() << c.name;
        } catch (const kestrane::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Any failure leaves the chart empty and writes no filtered file.
        EXPECT_TRUE(chart.Empty());
        EXPECT_FALSE(fs::exists(FilteredFileName(path))) << c.name;
    }
}

TEST_F(IVFiles, TrailingEmptyLinesAreNoFault) {
    // Blank lines at the end, CRLF or LF, are dropped. A blank line in the middle is an error, as
    // the "gap" case above shows.
    for (const char* tail : {"\r\n", "\r\n\r\n", "\n\n\n"}) {
        kestrane::fit::SeriesModel chart;
        ProcessRawFile(chart, Write("probe.csv", std::string(kRaw) + tail), '.');
        ASSERT_EQ(chart.Count(), 1U);
        // Two points: the same rising sweep of kRaw as in the first test.
        EXPECT_EQ(chart.Items[0].Points.size(), 2U);
        // Opening a processed file appends to the chart, so the count grows to 2.
        OpenProcessedFile(chart, Write("p.csv", std::string("CH1,CH2\r\n1,2\r\n") + tail), '.');
        ASSERT_EQ(chart.Count(), 2U);
        EXPECT_EQ(chart.Items[1].Points.size(), 1U);
    }
}

TEST_F(IVFiles, OpensProcessedFilesAndRefusesBadOnes) {
    kestrane::fit::SeriesModel chart;
    // The title keeps " - filtered" and drops only ".csv". The rows arrive as X 2 then X 1, but
    // Points[0] holds Y 0.1, so the points end up ordered by X.
    OpenProcessedFile(chart, Write("a - filtered.csv", "CH1,CH2\r\n2,1\r\n1,0.1\r\n"), '.');
    ASSERT_EQ(chart.Count(), 1U);
    EXPECT_EQ(chart.Items[0].Title, "a - filtered");
    ASSERT_EQ(chart.Items[0].Points.size(), 2U);
    // The read value equals 0.1 as a float widened to double, so the file's numbers pass through
    // float precision.
    EXPECT_EQ(chart.Items[0].Points[0].Y, static_cast<double>(0.1F));
    try {
        OpenProcessedFile(chart, dir_ / "none.csv", '.');
        FAIL();
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(), "Файл не найден!");
    }
    try {
        OpenProcessedFile(chart, Write("bad.csv", "h\r\n1,2\r\nx,3\r\n"), '.');
        FAIL();
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(),
                     "Файл \"bad.csv\", строка 3: 'x' is not a valid floating point value");
    }
    // Both failures leave the chart with its one earlier curve.
    EXPECT_EQ(chart.Count(), 1U);
}

TEST_F(IVFiles, CancelledFolderWritesNothing) {
    // No folder is queued in prompts.Folders here, unlike the next test, so the folder choice
    // comes back empty.
    kestrane::testing::ScriptedPrompts prompts;
    kestrane::fit::SeriesModel chart;
    chart.Append(IVCurve{.Title = "a", .Points = {{1, 2}}});
    EXPECT_FALSE(SaveSeriesAsCSV(chart, "_CH", prompts));
    EXPECT_EQ(prompts.FolderCaptions,
              std::vector<std::string>{"Выберите папку для сохранения данных"});
    EXPECT_EQ(prompts.Informations, std::vector<std::string>{"Путь сохранения не выбран!"});
    EXPECT_TRUE(Files().empty());
}

TEST_F(IVFiles, ExportsEveryCurveInsideTheFolderUnderDistinctNames) {
    kestrane::testing::ScriptedPrompts prompts;
    prompts.Folders.push_back(dir_.string());
    kestrane::fit::SeriesModel chart;
    // These titles cover a repeated title, parent-folder and separator characters, a tab, and a
    // title that clashes with a generated name.
    const char* titles[] = {"probe7", "probe7", "../up", "a/b\\c", "tab\there", "probe7 (2)"};
    double y = 0;
    for (const char* t : titles) {
        chart.Append(IVCurve{.Title = t, .Points = {{0.1, y}, {2, -1}}});
        y += 1;
    }
    EXPECT_TRUE(SaveSeriesAsCSV(chart, "_SVD", prompts));
    EXPECT_TRUE(prompts.Informations.empty());
    // The second "probe7" takes "probe7 (2)". The curve actually titled "probe7 (2)" then clashes
    // and becomes "probe7 (2) (2)". "../up" keeps its dots but loses the slash, so the file stays
    // inside the folder.
    EXPECT_EQ(Files(), (std::vector<std::string>{".._up_SVD.csv", "a_b_c_SVD.csv",
                                                 "probe7 (2) (2)_SVD.csv", "probe7 (2)_SVD.csv",
                                                 "probe7_SVD.csv", "tab_here_SVD.csv"}));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "up_SVD.csv"));
    // The export has no header. 0.1 comes out as 1.00000001490116E-0001, the float value widened.
    // Each number has 14 decimals and a four-digit exponent, a space or '-' comes before each
    // number, and every line ends in CRLF.
    EXPECT_EQ(Read(dir_ / "probe7_SVD.csv"), " 1.00000001490116E-0001, 0.00000000000000E+0000\r\n"
                                             " 2.00000000000000E+0000,-1.00000000000000E+0000\r\n");
    // This file starts with Y 1, which belongs to the second curve, so the "(2)" suffix went to
    // the second "probe7" and not to the curve titled "probe7 (2)".
    EXPECT_EQ(Read(dir_ / "probe7 (2)_SVD.csv").substr(0, 47),
              " 1.00000001490116E-0001, 1.00000000000000E+0000");
}

// Characters below 0x20, 0x7f, '/' and '\' each become one '_' ("\r\n" gives two). Non-ASCII
// letters and other punctuation are kept.
TEST(SafeFileStem, ControlCharactersAndPathSeparatorsBecomeUnderscores) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"probe7", "probe7"},
        {"a/b\\c", "a_b_c"},
        {"tab\there", "tab_here"},
        {"del\x7fname", "del_name"},
        {"\x1f\x01", "__"},
        {"зонд ~!", "зонд ~!"},
        {"line\r\nbreak", "line__break"}};
    for (const auto& [title, stem] : cases) {
        EXPECT_EQ(SafeFileStem(title), stem) << title;
    }
}

struct SweepCase {
    const char* name;
    std::string text;
    // points is the expected size of the curve. warned says whether ProcessRawFile must return the
    // warning text.
    std::size_t points;
    bool warned;
};

// Reuses the IVFiles temp folder for each parameter case.
class RisingSweep : public IVFiles, public ::testing::WithParamInterface<SweepCase> {};

// A record without a rising sweep is read as it always was (an empty curve, a filtered
// file of the header alone) and said so.
TEST_P(RisingSweep, ARecordWithoutOneIsWarned) {
    const SweepCase& c = GetParam();
    kestrane::fit::SeriesModel chart;
    const fs::path raw = Write("probe.csv", c.text);
    // The warning is returned, not thrown. Even with a warning, the curve is appended and the
    // filtered file is written.
    const std::string warning = ProcessRawFile(chart, raw, '.');
    ASSERT_EQ(chart.Count(), 1U);
    EXPECT_EQ(chart.Items[0].Points.size(), c.points);
    EXPECT_TRUE(fs::exists(dir_ / "probe - filtered.csv"));
    if (c.warned) {
        EXPECT_EQ(warning, "Файл \"probe.csv\", восходящая ветвь CH1 не найдена: максимум CH1 "
                           "записан не позже минимума (точек на ветви: " +
                               std::to_string(c.points) + ")");
    } else {
        EXPECT_EQ(warning, "");
    }
}

// Sweep: minimum at t 1, maximum at t 4, so t 1 and t 2 are kept. SpikeFirst and Falling have
// their maximum before the minimum, so they keep 0 points. OneSample has its minimum at t 0 and
// maximum at t 2, so it keeps only t 0 and is still warned.
INSTANTIATE_TEST_SUITE_P(
    Records, RisingSweep,
    ::testing::Values(SweepCase{"Sweep", kRaw, 2, false},
                      // One spike first: the maximum comes before the minimum.
                      SweepCase{"SpikeFirst", "T,CH1,CH2\r\n0,9,1\r\n1,0,2\r\n2,1,3\r\n3,2,4\r\n",
                                0, true},
                      SweepCase{"Falling", "T,CH1,CH2\r\n0,3,1\r\n1,2,2\r\n2,1,3\r\n", 0, true},
                      SweepCase{"OneSample", "T,CH1,CH2\r\n0,0,1\r\n1,1,2\r\n2,2,3\r\n", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IVFiles, RawFileWithProgress) {
    std::string text = "TIME,CH1,CH2\r\n";
    // CH1 is i % 100000, so its minimum 0 is at i 0 and its maximum 99999 is at i 99999. From the
    // minimum to two before the maximum gives indices 0 to 99997: 99998 samples.
    for (int i = 0; i < 150000; ++i) {
        text += std::to_string(i) + "," + std::to_string(i % 100000) + ",1\r\n";
    }
    double last = 0;
    const RawSampleList sweep =
        ReadRawFile(Write("long.csv", text), '.', [&](double f) { last = f; });
    EXPECT_EQ(sweep.size(), 99998U);
    // The last progress value reported is exactly 1.
    EXPECT_EQ(last, 1.0);
}

} // namespace
