// Spectrometer files through "Открыть"/"Добавить" and the batch commands: spectra with their
// frame times, what the reader found as a note, and a refused file that leaves the session as
// it was.
#include "error.h"
#include "workspace/command_table.h"
#include "workspace/session.h"
#include "workspace/session_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane {
namespace {

// Notes keeps statuses and notes in call order, so a test can check the last status and how many
// notes one command gave; result lines are dropped.
class Notes : public CommandOutput {
public:
    std::vector<std::string> Statuses, Texts;
    void Status(const std::string& text) override { Statuses.push_back(text); }
    void Result(const std::string&) override {}
    void Note(const std::string& text) override { Texts.push_back(text); }
};

// Copy reads the sample spectrometer files from this folder and writes its copies elsewhere, so
// the samples themselves are never changed.
const fs::path kData = fs::path(KESTRANE_TEST_DATA) / "spectrometer";

class SpectrometerOpen : public ::testing::Test {
protected:
    // The folder name joins the test name and the process id, so each test and each process works
    // in a folder of its own.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("kestrane_spectrometer_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    // remove_all takes the folder and every copy or written file in it.
    void TearDown() override { fs::remove_all(dir); }

    // Copy reads the whole sample as bytes and writes it under a new name in the test folder,
    // returning the full path; with keep 400000 the copy holds only the first 400000 bytes.
    std::string Copy(const std::string& name, const std::string& as, std::size_t keep = 0) {
        std::ifstream in(kData / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        std::string bytes = s.str();
        // A keep of 0, the default, writes the file whole.
        if (keep > 0) {
            bytes.resize(keep);
        }
        std::ofstream(dir / as, std::ios::binary) << bytes;
        return (dir / as).string();
    }
    // Write uses binary mode, so "\r\n" line ends reach the reader as written.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Commands go through SessionRunner, whose History the refusal test counts undo steps in.
    void Run(std::string_view id, const std::vector<std::string>& args) {
        runner.Run(MakeCall(id, args), out);
    }

    fs::path dir;
    // The runner must be declared before session: members start in declaration order, and session
    // binds to the runner's state.
    SessionRunner runner;
    Session& session = runner.State();
    Notes out;
};

// The GUI records a dialog's answer as open-txt or open-spectrs: those read by content too,
// so a recorded session replays the same.
TEST_F(SpectrometerOpen, EveryOpenAndAddReadsTheFramesWithTheirTimes) {
    // The same SIF content, saved under a .txt name, is opened three ways; each open replaces the
    // spectra, so the count is 100 on every pass.
    for (const char* open : {"open", "open-txt", "open-spectrs"}) {
        // Notes are cleared on each pass so exactly one note per open is checked.
        out.Texts.clear();
        Run(open, {Copy("Andor_kinetic.sif", "kinetic.txt")});
        ASSERT_EQ(session.Main.Spectra.size(), 100U) << open;
        EXPECT_EQ(session.Main.Spectra[0].Id, 0);
        // Ids count from 0 and titles from 1: the hundredth frame has Id 99 and title "#100".
        EXPECT_EQ(session.Main.Spectra[99].Title, "kinetic.txt #100");
        EXPECT_EQ(session.Main.Stamps.size(), 100U);
        EXPECT_EQ(out.Statuses.back(), "Спектров загружено: 100");
        ASSERT_EQ(out.Texts.size(), 1U);
        EXPECT_NE(out.Texts[0].find("kinetic.txt: Andor SIF, 100 spectra; wavelengths from the "
                                    "header's polynomial of degree 3"),
                  std::string::npos)
            << out.Texts[0];
    }
    // "add" keeps the 100 frames and appends the Horiba file's 300, for 400; the new Ids go on
    // from 100.
    Run("add", {Copy("Horiba.txt", "Horiba.txt")});
    ASSERT_EQ(session.Main.Spectra.size(), 400U);
    EXPECT_EQ(session.Main.Spectra[100].Id, 100);
    // Stamps run alongside Spectra, so index 399 is the time of the last Horiba frame.
    EXPECT_EQ(session.Main.Stamps.at(399).IsoText(), "2025-07-02T10:34:23.999");
    // The RAW8 file brings one spectrum, 400 + 1 = 401.
    Run("add-spectrs", {Copy("avasoft8_demo.RAW8", "demo.raw8")});
    ASSERT_EQ(session.Main.Spectra.size(), 401U);
    // Ascending wavelengths, as every spectrum of the set.
    EXPECT_EQ(session.Main.Spectra.back().Points.front().X, 174.029F);
}

TEST_F(SpectrometerOpen, ARefusedFileLeavesTheSessionAsItWas) {
    // One spectrum and one peak mark are set up, so a refused command can be seen to neither
    // replace nor clear them.
    Run("open", {Copy("avasoft8_demo.RAW8", "demo.raw8")});
    session.Main.PeakMarks.push_back({{1}, {1}, 0});
    // Undo steps after the successful open, compared once both refused commands have run.
    const std::size_t steps = runner.History().UndoSteps();
    for (const char* command : {"open", "add"}) {
        try {
            // Cut to 400000 bytes, the file fails inside the frames; the error names the file and
            // the offset.
            Run(command, {Copy("Andor_kinetic.sif", "cut.sif", 400000)});
            // Reaching this line means the cut file was accepted.
            ADD_FAILURE() << command;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("cut.sif: Andor SIF, offset 400000: the file "
                                                 "ends inside the frames"),
                      std::string::npos)
                << e.what();
        }
        ASSERT_EQ(session.Main.Spectra.size(), 1U) << command;
        EXPECT_EQ(session.Main.Spectra[0].Title, "demo.raw8");
        EXPECT_EQ(session.Main.PeakMarks.size(), 1U) << command;
    }
    // Refused, they take no undo step: one undo takes back the open before them.
    EXPECT_EQ(runner.History().UndoSteps(), steps);
    // The undo takes back the first open and leaves no spectra.
    runner.Undo(out);
    EXPECT_TRUE(session.Main.Spectra.empty());
}

TEST_F(SpectrometerOpen, TextWithAHeaderIsReadAsDelimitedAndSaysHow) {
    // A header row, semicolons, comma decimal marks and CRLF line ends; the x values arrive out of
    // order, yet the first point is 400.0 because points are kept ascending.
    const std::string file = Write("lamp.csv", "Длина волны;Интенсивность\r\n400,5;10\r\n"
                                               "400,0;30\r\n401,0;20\r\n");
    Run("open", {file});
    ASSERT_EQ(session.Main.Spectra.size(), 1U);
    // The title joins the file name and the header of the value column.
    EXPECT_EQ(session.Main.Spectra[0].Title, "lamp.csv: Интенсивность");
    EXPECT_EQ(session.Main.Spectra[0].Points.size(), 3U);
    EXPECT_EQ(session.Main.Spectra[0].Points.front().X, 400.0F);
    ASSERT_EQ(out.Texts.size(), 1U);
    EXPECT_NE(out.Texts[0].find("separator semicolon, decimal mark \",\", 1 header lines"),
              std::string::npos);
    // Plain text stays the text reader's: no note, the same spectrum as ever.
    out.Texts.clear();
    // Space-separated numbers with no header give no note, and the title is the file name alone.
    Run("open", {Write("plain.txt", "400.0 10\r\n400.5 30\r\n")});
    EXPECT_TRUE(out.Texts.empty());
    EXPECT_EQ(session.Main.Spectra[0].Title, "plain.txt");
}

TEST_F(SpectrometerOpen, TableCommandsTakeTheChosenColumn) {
    // Four columns: nm, a, b and c.
    const std::string file = Write("run.csv", "nm,a,b,c\n500.0,1,2,3\n500.5,4,5,6\n");
    // Counting from 1 with nm as column 1, column 3 is b, so the second point's Y is 5.
    Run("open-table", {file, "3"});
    ASSERT_EQ(session.Main.Spectra.size(), 1U);
    EXPECT_EQ(session.Main.Spectra[0].Title, "run.csv: b");
    EXPECT_EQ(session.Main.Spectra[0].Points[1].Y, 5.0F);
    // Column 0 adds one spectrum per value column, three here, for four in all.
    Run("add-table", {file, "0"});
    EXPECT_EQ(session.Main.Spectra.size(), 4U);
    // A column past the last throws and adds nothing: the count stays 4.
    EXPECT_THROW(Run("add-table", {file, "7"}), Error);
    EXPECT_EQ(session.Main.Spectra.size(), 4U);
}

} // namespace
} // namespace kestrane
