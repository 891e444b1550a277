/*
 * Exercises the open and add commands against real files in a temporary folder. The fixture writes
 * small spectrum files and queues dialog answers in ScriptedPrompts. Each test then runs a command
 * and checks the workspace, the status text and the messages and dialogs the prompts recorded. One
 * SpectrumFileDialog is shared by every command call in a test, so a choice made in one call shows
 * up in the next dialog. Reader failures surface as kestrane::Error, whose text ends with the
 * chosen file and the reader that was tried.
 */
#include "app/support/scripted_prompts.h"
#include "error.h"
#include "workspace/open_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class OpenCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed with the current test's name, so each test
        // writes into its own folder and its files cannot clash with another test's.
        dir_ =
            fs::temp_directory_path() /
            ("kestrane_open_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // create_directories also makes any missing parent folders and does nothing if the folder
        // already exists.
        fs::create_directories(dir_);
    }
    // remove_all deletes the folder with every file the test wrote, so no file carries over into
    // the next test.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        // Binary mode writes the "\r\n" line ends byte for byte, so the readers get CRLF text
        // exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string Spectrum(const std::string& name) {
        // Three valid points with CRLF line ends, so every load of one of these files adds exactly
        // one spectrum.
        return Write(name, "400.0 10\r\n400.5 30\r\n401.0 20\r\n");
    }

    fs::path dir_;
    kestrane::Workspace ws_;
    ScriptedPrompts prompts_;
    kestrane::SpectrumFileDialog dialog_;
    // Starts as the status text for zero spectra; the commands rewrite it with the new count after
    // they load.
    std::string status_ = "Спектров загружено: 0";
};

TEST_F(OpenCommands, CancelShowsNoFileChosenAndChangesNothing) {
    ws_.Spectra.resize(2);
    ws_.NextSpectrumId = 2;
    ws_.PeakMarks.push_back({{1}, {1}, 0});
    status_ = "Спектров загружено: 2";
    using Command =
        void (*)(kestrane::Workspace&, kestrane::Prompts&, kestrane::SpectrumFileDialog&,
                 std::string&, const kestrane::OpenHooks&);
    // Both commands share one signature, so the same cancel checks run on each. The hooks are
    // passed as {} because a call through a plain function pointer cannot use the default argument
    // that the direct calls below rely on.
    for (Command command :
         {Command(&kestrane::OpenSpectrumFile), Command(&kestrane::AddSpectrumFile)}) {
        // A nullopt answer plays the user cancelling the dialog.
        prompts_.OpenAnswers.push_back(std::nullopt);
        command(ws_, prompts_, dialog_, status_, {});
        EXPECT_EQ(prompts_.Messages.back(), "Файл не выбран!");
        EXPECT_EQ(ws_.Spectra.size(), 2U);
        EXPECT_EQ(ws_.PeakMarks.size(), 1U);
        EXPECT_EQ(status_, "Спектров загружено: 2");
    }
}

TEST_F(OpenCommands, DialogHasItsSettingsAndKeepsTheLastChoice) {
    const std::string path = Spectrum("a.txt");
    // Open takes the first answer, a.txt with type 1. Add takes the nullopt and cancels, but its
    // dialog is still recorded.
    prompts_.OpenAnswers.push_back(kestrane::FileChoice{path, 1});
    prompts_.OpenAnswers.push_back(std::nullopt);
    kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_);
    kestrane::AddSpectrumFile(ws_, prompts_, dialog_, status_);
    ASSERT_EQ(prompts_.OpenDialogs.size(), 2U);
    const auto& first = prompts_.OpenDialogs[0];
    EXPECT_EQ(first.Title, "Выберите файл спектра");
    // The two types the dialog always had come first, so the first stays the default; the
    // spectrometer files and all files follow.
    EXPECT_TRUE(first.Filter.starts_with(
        "Текстовые файлы (*.txt)|*.txt|Файлы спектра (*.spectrs)|*.spectrs|Файлы спектрометров ("))
        << first.Filter;
    EXPECT_TRUE(first.Filter.ends_with("|Все файлы (*)|*")) << first.Filter;
    EXPECT_EQ(first.DefaultExt, "*.txt");
    EXPECT_EQ(first.FileName, "");
    // Index 1 selects the first type in the filter string, the text files.
    EXPECT_EQ(first.FilterIndex, 1);
    // The second dialog opens on the path picked in the first, so the dialog object keeps the last
    // choice between commands.
    EXPECT_EQ(prompts_.OpenDialogs[1].FileName, path);
}

TEST_F(OpenCommands, OpenResetsAndAddAppendsWithContinuingIds) {
    prompts_.OpenAnswers = {kestrane::FileChoice{Spectrum("a.txt"), 1},
                            kestrane::FileChoice{Spectrum("b.txt"), 1},
                            kestrane::FileChoice{Spectrum("c.txt"), 1}};
    // A stale mark that loading must clear.
    ws_.PeakMarks.push_back({{1}, {1}, 0});
    kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_);
    EXPECT_EQ(status_, "Спектров загружено: 1");
    kestrane::AddSpectrumFile(ws_, prompts_, dialog_, status_);
    EXPECT_EQ(status_, "Спектров загружено: 2");
    ASSERT_EQ(ws_.Spectra.size(), 2U);
    EXPECT_EQ(ws_.Spectra[0].Id, 0);
    EXPECT_EQ(ws_.Spectra[1].Id, 1);
    EXPECT_EQ(ws_.Spectra[1].Title, "b.txt");
    // The third answer goes to this Open: it drops both spectra and starts the ids again from 0.
    kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_);
    ASSERT_EQ(ws_.Spectra.size(), 1U);
    EXPECT_EQ(ws_.Spectra[0].Id, 0);
    EXPECT_TRUE(ws_.PeakMarks.empty());
    EXPECT_TRUE(prompts_.Messages.empty());
}

TEST_F(OpenCommands, AddSearchesPeaksOnlyWhenTheGridWasFilled) {
    prompts_.OpenAnswers = {kestrane::FileChoice{Spectrum("a.txt"), 1}};
    ws_.PeakMarks.push_back({{1}, {1}, 0});
    kestrane::AddSpectrumFile(ws_, prompts_, dialog_, status_);
    EXPECT_TRUE(ws_.PeakMarks.empty()); // cleared, and no search brought them back
    // The first line cell of the stats grid is empty, so Add has no filled grid to search peaks
    // for.
    EXPECT_EQ(ws_.Stats.Cell(1, 0), "");
}

TEST_F(OpenCommands, ReaderErrorsLeaveTheStatusAsTheCommandLeftIt) {
    // The second line has a non-numeric intensity, so the text reader fails on this file.
    const std::string bad = Write("bad.txt", "400.0 10\r\n400.5 abc\r\n");
    prompts_.OpenAnswers = {kestrane::FileChoice{Spectrum("good.txt"), 1},
                            kestrane::FileChoice{bad, 1}, kestrane::FileChoice{bad, 1}};
    kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_);
    ASSERT_EQ(status_, "Спектров загружено: 1");
    // The failed Add throws before the status is rewritten, so it still shows one spectrum.
    EXPECT_THROW(kestrane::AddSpectrumFile(ws_, prompts_, dialog_, status_), kestrane::Error);
    EXPECT_EQ(status_, "Спектров загружено: 1");
    // Open has already cleared the spectra and set the status to zero when the reader throws.
    EXPECT_THROW(kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_), kestrane::Error);
    EXPECT_EQ(status_, "Спектров загружено: 0");
    EXPECT_TRUE(ws_.Spectra.empty());
}

// A failed Add keeps the peak marks (the labels) and names the file and the reader tried.
TEST_F(OpenCommands, AFailedAddKeepsTheMarksAndNamesFileAndReader) {
    const std::string text = Spectrum("a.txt");
    const std::string bad = Write("bad.txt", "400.0 10\r\n400.5 abc\r\n");
    struct Case {
        std::string File;
        int Filter;
        std::string Reader;
    };
    // Type 2 forces the container reader onto a plain text file, and type 1 reads the broken text
    // file; both loads fail.
    for (const Case& c :
         {Case{text, 2, "контейнер спектров (.spectrs)"}, Case{bad, 1, "текстовый спектр"}}) {
        ws_.PeakMarks = {{{1}, {1}, 0}};
        prompts_.OpenAnswers = {kestrane::FileChoice{c.File, c.Filter}};
        try {
            kestrane::AddSpectrumFile(ws_, prompts_, dialog_, status_);
            ADD_FAILURE() << "added " << c.File;
        } catch (const kestrane::Error& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.ends_with("\nФайл: " + c.File + "\nЧтение: " + c.Reader))
                << message;
        }
        // The mark set before the call survives the failure.
        EXPECT_EQ(ws_.PeakMarks.size(), 1U) << c.File;
    }
}

TEST_F(OpenCommands, AMissingTextFileReadsNothingAndSaysNothing) {
    ws_.Spectra.resize(1);
    status_ = "Спектров загружено: 1";
    // gone.txt is never written, so this path names no file.
    prompts_.OpenAnswers = {kestrane::FileChoice{(dir_ / "gone.txt").string(), 1}};
    kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_);
    // Open still clears the earlier spectrum and sets the count to zero, but it shows no message
    // about the missing file.
    EXPECT_TRUE(ws_.Spectra.empty());
    EXPECT_EQ(status_, "Спектров загружено: 0");
    EXPECT_TRUE(prompts_.Messages.empty());
}

TEST_F(OpenCommands, TheTypeNotTheExtensionChoosesTheReader) {
    // The contents are valid text, but the name has the container's extension.
    const std::string text = Spectrum("looks.spectrs");
    prompts_.OpenAnswers = {kestrane::FileChoice{text, 1}, kestrane::FileChoice{text, 2}};
    kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_);
    EXPECT_EQ(ws_.Spectra.size(), 1U);
    // The same file with type 2 goes to the container reader, which rejects the text contents.
    EXPECT_THROW(kestrane::OpenSpectrumFile(ws_, prompts_, dialog_, status_), kestrane::Error);
}

} // namespace
