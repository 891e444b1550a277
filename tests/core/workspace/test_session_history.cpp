// Undo and redo through the session runner: for every command family, undo gives back the
// session as it was, redo the session as the command left it, and a new command forgets redo.
#include "curves/coefficient_table.h"
#include "error.h"
#include "peaks/line_table.h"
#include "spectra/container_stamp.h"
#include "workspace/command_table.h"
#include "workspace/session_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane {
namespace {

// Writes the point count, a colon, then each point as "X,Y;" and a newline, so two lists that
// differ only in length or order give different text; the stream's precision, set by the caller,
// decides how many digits each coordinate keeps.
template <class Points> void PutPoints(std::ostream& o, const Points& points) {
    o << points.size() << ':';
    for (const auto& p : points) {
        o << p.X << ',' << p.Y << ';';
    }
    o << '\n';
}

// Every field a chart shows of each series goes into the text, with Kind cast to int so the enum
// prints as a number.
void PutSeries(std::ostream& o, const fit::SeriesModel& model) {
    for (const fit::Series& s : model.Items) {
        o << s.Title << '|' << s.Color << '|' << s.Tag << '|' << static_cast<int>(s.Kind) << '|'
          << s.Visible << '|' << s.PenWidth << '|';
        PutPoints(o, s.Points);
    }
}

// Everything the windows show of a session, as text to compare.
std::string Observable(const Session& s) {
    // Each part the windows show is written in a fixed order, so two sessions compare equal
    // exactly when these strings are equal.
    std::ostringstream o;
    // Seventeen significant digits let any double print distinctly, so a change in the last bits
    // of a value still makes the text differ.
    o.precision(17);
    const Workspace& w = s.Main;
    for (const Spectrum& sp : w.Spectra) {
        o << sp.Id << '|' << sp.Title << '|' << sp.Color << '|' << sp.Shown << '|';
        PutPoints(o, sp.Points);
    }
    // The next spectrum id is part of the state, so an undo that left it advanced would show as a
    // difference.
    o << "next " << w.NextSpectrumId << " tol " << w.PeakTolerance << " range "
      << w.LineRange.FirstLineRow << '-' << w.LineRange.LastLineRow << '\n';
    for (const SpectrumMarks& m : w.PeakMarks) {
        o << "marks " << m.SpectrumId;
        // The marks are written as row@point pairs taken at the same index of MarkedRows and
        // MarkedPoints.
        for (std::size_t i = 0; i < m.MarkedPoints.size(); ++i) {
            o << ' ' << m.MarkedRows[i] << '@' << m.MarkedPoints[i];
        }
        o << '\n';
    }
    for (const CurvePeaks& c : w.PeakTable) {
        o << "peaks " << c.Title << '|' << c.Color << '|';
        for (const PeakPoint& p : c.Points) {
            o << p.X << ',' << p.Y << ',' << p.LineRow << ';';
        }
        o << '\n';
    }
    // The line table is compared through the same text it is saved as.
    o << LineTableFileText(w.Lines);
    // The statistics grid goes row by row with tab-separated cells, and its derived lines follow,
    // so both its values and their order count.
    for (int r = 0; r < w.Stats.RowCount(); ++r) {
        for (const std::string& cell : w.Stats.RowCells(r)) {
            o << cell << '\t';
        }
        o << '\n';
    }
    for (const std::string& d : w.Stats.Derived) {
        o << "derived " << d << '\n';
    }
    o << FormatCoefficients(s.Coefficients.Table());
    PutSeries(o, s.Curves);
    o << "groups " << s.CurvesState.ColdGroup.From << '-' << s.CurvesState.ColdGroup.To << ' '
      << s.CurvesState.HotGroup.From << '-' << s.CurvesState.HotGroup.To << '\n';
    // Band fits are only written when the session has them.
    if (s.BandFits) {
        for (const bands::BandFitResult& r : *s.BandFits) {
            o << "band fit " << r.Title << '|' << r.Band << '|' << r.Trot.Value << '|' << r.Problem
              << '\n';
        }
    }
    PutSeries(o, s.IV);
    // The I-V view state goes in as well, with the processing stage cast to int.
    o << "iv " << s.IVState.ProcessedShown << ' ' << int(s.IVState.ProcessingStage) << ' '
      << s.IVState.ShowCutoffs << ' ' << s.IVState.LeftCutoff << ' ' << s.IVState.RightCutoff
      << '\n';
    return o.str();
}

// A runner over a private copy of the examples.
class History : public ::testing::Test {
protected:
    // Each test gets its own folder named after its suite, its test and the process id. Characters
    // other than letters and digits become '_', since parameterised names hold '/', which would
    // otherwise open subfolders; for example a suite "Commands/UndoEveryFamily" gives
    // "Commands_UndoEveryFamily".
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        dir = fs::temp_directory_path() /
              ("kestrane_undo_" + name + "_" + std::to_string(::getpid()));
        // Leftovers from an earlier run of the same name are removed before the examples are
        // copied in.
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
        for (const auto& entry : fs::directory_iterator(KESTRANE_EXAMPLES)) {
            fs::copy_file(entry.path(), dir / entry.path().filename());
        }
        // The workspace's random source gets a fixed seed, so every run of a case starts from the
        // same session.
        runner.State().Main.SeedRandom(1);
        // The session's working folder is the private copy, so the commands work on that copy.
        runner.State().Folder = dir;
    }
    void TearDown() override { fs::remove_all(dir); }

    // "@name" stands for the example file of that name.
    std::vector<std::string> Words(std::vector<std::string> words) const {
        // The words are taken by value, so only the copy is rewritten; for example "@band_1.txt"
        // becomes the full path of band_1.txt in the test folder.
        for (std::string& w : words) {
            if (w.starts_with('@')) {
                w = (dir / w.substr(1)).string();
            }
        }
        return words;
    }
    void Run(const std::string& id, const std::vector<std::string>& args = {}) {
        runner.Run(id, Words(args), out);
    }
    // Runs the script lines, "@" names included.
    void RunAll(std::string_view script) {
        // ReadScriptLines splits each line into quoted or plain words; the first word is the
        // command id and the rest its arguments, which then pass through the "@" rewrite in Run.
        for (const ScriptLine& line : ReadScriptLines(script)) {
            Run(line.Words[0], {line.Words.begin() + 1, line.Words.end()});
        }
    }
    const Session& S() const { return runner.State(); }

    fs::path dir;
    SessionRunner runner;
    QuietOutput out;
};

// Loads the line table and the coefficients, then opens one band spectrum and adds a second, so
// the session holds two spectra.
constexpr const char* kBand = "lines @TableValues.txt\ncoeffs @Coeffs.txt\n"
                              "open @band_1.txt\nadd @band_2.txt\n";
constexpr const char* kSearched = "search\n";
constexpr const char* kStats = "stats-pick 3\nstats-pick 5\n";
constexpr const char* kCurves = "curves\n";

// One command under test: the script that builds the session first, then the command's id and its
// arguments.
struct UndoCase {
    const char* name;
    std::string setup; // script lines
    const char* id;
    std::vector<std::string> args;
};

class UndoEveryFamily : public History, public ::testing::WithParamInterface<UndoCase> {};

// Each case runs its setup, snapshots the session, runs the command once and then checks undo,
// redo and the forgetting of redo against those snapshots.
TEST_P(UndoEveryFamily, UndoRestoresRedoRepeatsNewCommandForgetsRedo) {
    const UndoCase& c = GetParam();
    RunAll(c.setup);
    std::vector<std::string> args = c.args;
    // A move-mark needs marks that exist, so its arguments come from the session after the setup:
    // spectrum 1, the row of the third mark, and that mark's point plus 3 (a mark at point 120
    // moves to 123).
    if (std::string_view(c.id) == "move-mark") {
        const SpectrumMarks& m = S().Main.PeakMarks.at(0);
        args = {"1", std::to_string(m.MarkedRows.at(2)), std::to_string(m.MarkedPoints.at(2) + 3)};
    }
    const std::string before = Observable(S());
    const std::size_t steps = runner.History().UndoSteps();
    Run(c.id, args);
    const std::string after = Observable(S());
    // A command that changed nothing would make every later comparison pass trivially, so such a
    // case fails here.
    ASSERT_NE(after, before) << "the case does not change the session";
    // The command must add exactly one undo step, not zero and not several.
    ASSERT_EQ(runner.History().UndoSteps(), steps + 1);

    ASSERT_TRUE(runner.Undo(out));
    EXPECT_EQ(Observable(S()), before);
    ASSERT_TRUE(runner.Redo(out));
    EXPECT_EQ(Observable(S()), after);
    // Redo took the only step that was undone, so nothing is left to redo.
    EXPECT_FALSE(runner.CanRedo());

    ASSERT_TRUE(runner.Undo(out));
    EXPECT_TRUE(runner.CanRedo());
    // Any new command after an undo drops the redo step, and Redo then reports false instead of
    // throwing.
    Run("tolerance", {"0.05"});
    EXPECT_FALSE(runner.CanRedo());
    EXPECT_FALSE(runner.Redo(out));
    // This undo takes back only the tolerance command, which ran from the state before the case's
    // command, so the session is the first snapshot again.
    ASSERT_TRUE(runner.Undo(out));
    EXPECT_EQ(Observable(S()), before);
}

// Setup scripts build on each other: the band files, then a search, then either two statistics
// picks or the temperature curves.
const std::string kB = kBand;
const std::string kBS = kB + kSearched;
const std::string kBSS = kBS + kStats;
const std::string kBC = kBS + kCurves;
const std::string kIV = "iv-process @probe_1.csv\n";

// The name generator uses each case's name as its test name, so each name must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Commands, UndoEveryFamily,
    ::testing::Values(
        // working files and spectra
        UndoCase{"Lines", "", "lines", {"@TableValues.txt"}},
        UndoCase{"Coeffs", "", "coeffs", {"@Coeffs.txt"}},
        UndoCase{"LineKey", kB, "line-key", {"ctrl-delete", "3", "1"}},
        UndoCase{"CoeffSet", kB, "coeff-set", {"3", "1", "0.25"}},
        UndoCase{"Open", kBSS, "open", {"@band_3.txt"}},
        UndoCase{"OpenContainer", kBS, "open-spectrs", {"@band.spectrs"}},
        UndoCase{"Add", kBS, "add", {"@band_3.txt"}},
        UndoCase{"AddContainer", kB, "add-spectrs", {"@band.spectrs"}},
        UndoCase{"Clear", kBS, "clear", {}}, UndoCase{"Reset", kBSS, "reset", {}},
        UndoCase{"RemoveSpectrum", kBS, "remove-spectrum", {"1"}},
        // peaks
        UndoCase{"Tolerance", kBS, "tolerance", {"0.02"}}, UndoCase{"Search", kB, "search", {}},
        UndoCase{"Range", kBS, "range", {"10", "2"}}, UndoCase{"MoveMark", kBS, "move-mark", {}},
        // statistics
        UndoCase{"StatsPick", kBS, "stats-pick", {"3"}},
        UndoCase{"StatsRatio", kBSS, "stats-ratio", {"1", "1", "2"}},
        UndoCase{"StatsAverage", kBSS, "stats-average", {}},
        UndoCase{"StatsSort", kBS + "stats-pick 5\nstats-pick 3\n", "stats-sort", {}},
        UndoCase{"StatsDelete", kBSS, "stats-delete", {"1"}},
        UndoCase{"StatsRefresh", kBSS + "move-mark 1 3 100\n", "stats-refresh", {}},
        // temperature curves
        UndoCase{"Curves", kBS, "curves", {}}, UndoCase{"FitStandard", kBC, "fit-standard", {}},
        UndoCase{"FitHot", kBC, "fit-hot", {}}, UndoCase{"FitVisible", kBC, "fit-visible", {}},
        UndoCase{"FitClear", kBC + "fit-visible\n", "fit-clear", {}},
        UndoCase{"Groups", kBC, "groups", {"2", "8", "9", "20"}},
        // molecular bands
        UndoCase{"BandLines", kBS, "band-lines", {"N2PBX(0-0)", "389.5", "391.1", "0.0025"}},
        UndoCase{"BandFit", kB, "band-fit", {"N2PBX", "389.5", "391.1"}},
        // I-V
        UndoCase{"IvProcess", kIV, "iv-process", {"@probe_2.csv"}},
        UndoCase{"IvProcessOpen", kIV, "iv-process-open", {"@probe_2.csv"}},
        UndoCase{"IvAdd", kIV, "iv-add", {"@probe_1 - filtered.csv"}},
        UndoCase{
            "IvOpen", kIV + "iv-process @probe_2.csv\n", "iv-open", {"@probe_1 - filtered.csv"}},
        UndoCase{"IvFit", kIV, "iv-fit", {}}, UndoCase{"IvDiff1", kIV, "iv-diff1", {}},
        UndoCase{"IvDiff2", kIV, "iv-diff2", {}},
        UndoCase{"IvMirror", kIV + "iv-diff2\n", "iv-mirror", {}},
        UndoCase{"IvCompare", kIV + "iv-diff2\niv-mirror\n", "iv-compare", {}},
        UndoCase{"IvTrim", kIV, "iv-trim", {"1", "12"}}, UndoCase{"IvClear", kIV, "iv-clear", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Exports, the working files and the ranges dialog's rejection change nothing: they leave no
// undo step and keep what could be redone.
TEST_F(History, CommandsThatKeepTheSessionLeaveNoStep) {
    // The setup ends with an undo, so a redo step exists; the loop checks that no command in it
    // removes that step.
    RunAll(kBSS + "curves\niv-process @probe_1.csv\nsearch\nundo\n");
    const std::string state = Observable(S());
    const std::size_t steps = runner.History().UndoSteps();
    std::size_t kept = 0;
    // Walks the command table and runs every command that is not marked as changing the session,
    // apart from undo and redo.
    for (const CommandDef& c : Commands()) {
        if (c.ChangesSession || c.Id == "undo" || c.Id == "redo") {
            continue;
        }
        std::vector<std::string> args;
        for (const CommandArg& a : c.Args) {
            // Arguments are made from their names: DIR gets the output folder, SOURCE... gets one
            // example sweep, and any other argument gets a file in the output folder named after
            // the command.
            if (a.Name == "DIR") {
                args.push_back((dir / "out").string());
            } else if (a.Name == "SOURCE...") {
                args.push_back((dir / "probe_1.csv").string());
            } else {
                args.push_back((dir / "out" / ("x_" + std::string(c.Id))).string());
            }
        }
        ASSERT_NO_THROW(Run(std::string(c.Id), args)) << c.Id;
        EXPECT_EQ(Observable(S()), state) << c.Id;
        ++kept;
    }
    // At least eight commands must have run, so the check does not pass on an empty selection.
    EXPECT_GE(kept, 8U);
    EXPECT_EQ(runner.History().UndoSteps(), steps);
    EXPECT_TRUE(runner.CanRedo());
}

// Undo must bring back everything a reset cleared, with the spectra, peaks, statistics, curves and
// fit all loaded before.
TEST_F(History, UndoOfOpenAndResetGivesBackTheWholeSession) {
    RunAll(kBSS + kCurves + "fit-standard\n");
    const std::string loaded = Observable(S());
    Run("reset");
    Run("open", {"@band_3.txt"});
    EXPECT_EQ(S().Main.Spectra.size(), 1U);
    Run("undo");
    Run("undo");
    EXPECT_EQ(Observable(S()), loaded);
    // After two undos the next redo is the reset itself.
    EXPECT_EQ(runner.History().RedoLabel(), "reset");
}

// A refused command leaves no step: the undo after it takes back the command before it.
TEST_F(History, ARefusedCommandTakesNoStepAndUndoWithNothingFails) {
    // With an empty history the runner's Undo returns false, while the "undo" and "redo" commands
    // throw.
    EXPECT_FALSE(runner.Undo(out));
    EXPECT_THROW(Run("undo"), Error);
    EXPECT_THROW(Run("redo"), Error);
    RunAll(kBand);
    const std::string opened = Observable(S());
    Run("search");
    const std::string state = Observable(S());
    const std::size_t steps = runner.History().UndoSteps();
    // The session holds two spectra, so spectrum 9 names none and the command is refused.
    EXPECT_THROW(Run("remove-spectrum", {"9"}), Error);
    EXPECT_EQ(Observable(S()), state);
    EXPECT_EQ(runner.History().UndoSteps(), steps);
    // The last step is still the search, so the next undo takes it back.
    EXPECT_EQ(runner.History().UndoLabel(), "search");
    Run("undo");
    EXPECT_EQ(Observable(S()), opened);
}

// A line-table key that would change nothing (Escape on a filled row, Insert before an empty
// one) and a word that names no key are refused: no step.
TEST_F(History, LineKeysThatChangeNothingAreRefused) {
    RunAll(kBand);
    const std::size_t steps = runner.History().UndoSteps();
    // Row 2's wavelength is kept to see it move down after the insert and come back after the
    // escape.
    const std::string wavelength = S().Main.Lines.Value(2);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"escape", "2", "1"}, {"tab", "2", "1"}, {"enter", "2", "1"}}) {
        EXPECT_THROW(Run("line-key", words), Refusal) << words[0];
    }
    EXPECT_EQ(runner.History().UndoSteps(), steps);
    // An insert at row 2 puts an empty row there and pushes the wavelength to row 3.
    Run("line-key", {"insert", "2", "2"});
    EXPECT_EQ(S().Main.Lines.Value(2), "");
    EXPECT_EQ(S().Main.Lines.Value(3), wavelength);
    // A second insert at the same place would be before the empty row, so it is refused.
    EXPECT_THROW(Run("line-key", {"insert", "2", "2"}), Refusal);
    // Escape on the empty row removes it, so the wavelength is back in row 2; the insert and the
    // escape add one step each.
    Run("line-key", {"escape", "2", "2"});
    EXPECT_EQ(S().Main.Lines.Value(2), wavelength);
    EXPECT_EQ(runner.History().UndoSteps(), steps + 2);
}

// A row that keeps its work up to the error (the open's reset here) leaves a step that undoes
// all of it.
TEST_F(History, AHalfDoneOpenIsOneUndoAway) {
    RunAll(kBS);
    const std::string state = Observable(S());
    // Binary mode keeps the "\r\n" ends as written; the second line's "abc" is no number, so
    // reading it fails after the open has already reset the session.
    std::ofstream(dir / "bad.txt", std::ios::binary) << "400.0 10\r\n400.5 abc\r\n";
    EXPECT_THROW(Run("open-txt", {"@bad.txt"}), Error);
    EXPECT_TRUE(S().Main.Spectra.empty());
    // The step is labelled with the command and its full path, as the open was given it.
    EXPECT_EQ(runner.History().UndoLabel(), "open-txt " + (dir / "bad.txt").string());
    Run("undo");
    EXPECT_EQ(Observable(S()), state);
}

// A history limited to three steps keeps only the steps of the last three commands, so undoing
// everything gives the state after the second: tolerance 0.02, not the starting value.
TEST_F(History, TheOldestStepsGoBeyondTheLimit) {
    SessionRunner small(3);
    for (const char* t : {"0.01", "0.02", "0.03", "0.04", "0.05"}) {
        small.Run("tolerance", {t}, out);
    }
    EXPECT_EQ(small.History().UndoSteps(), 3U);
    while (small.Undo(out)) {
    }
    EXPECT_DOUBLE_EQ(small.State().Main.PeakTolerance, 0.02);
    // A history made without a limit takes kUndoLimit.
    EXPECT_EQ(SessionHistory().Limit(), kUndoLimit);
}

// A step keeps the points of the spectra and curves it did not change shared with the session.
TEST_F(History, StepsShareThePointsTheCommandLeftAlone) {
    // SharesWith checks that two point lists use the same storage, not just equal values.
    RunAll(kBS + kIV);
    const Session before = S();
    Run("tolerance", {"0.02"});
    Run("iv-diff1");
    // Neither the tolerance nor the derivative touched spectrum 0, so the session still shares its
    // points with the copy made before both.
    EXPECT_TRUE(S().Main.Spectra[0].Points.SharesWith(before.Main.Spectra[0].Points));
    Run("undo");
    Run("undo");
    // After both undos the restored spectra and I-V curve use the same storage as before, not new
    // copies.
    EXPECT_TRUE(S().Main.Spectra[1].Points.SharesWith(before.Main.Spectra[1].Points));
    EXPECT_TRUE(S().IV.Items[0].Points.SharesWith(before.IV.Items[0].Points));
}

// A step shares the tables a command left alone as it shares the points: the marks and the peak
// table, the line table, the coefficients and their grid. A typed coefficient changes the
// session's row, never the step's.
TEST_F(History, StepsShareTheTablesTheCommandLeftAlone) {
    RunAll(std::string(kBand) + kSearched + kStats);
    const Session before = S();
    Run("stats-sort");
    // Equal addresses mean the sort left the marks, the peak table, the line rows and the
    // coefficient rows as the same objects in the copy and in the session.
    EXPECT_EQ(&S().Main.PeakMarks[0], &before.Main.PeakMarks[0]);
    EXPECT_EQ(&S().Main.PeakTable[0], &before.Main.PeakTable[0]);
    EXPECT_EQ(&S().Main.Lines.Row(1), &before.Main.Lines.Row(1));
    EXPECT_EQ(&S().Coefficients.Table().Rows[0], &before.Coefficients.Table().Rows[0]);
    EXPECT_EQ(&S().Coefficients.Cell(2, 1), &before.Coefficients.Cell(2, 1));

    const double S1 = before.Coefficients.Table().Rows[0].S;
    // The call writes 0.5 into the S of row 0; the earlier copy still has its own value, so the
    // write went to a new row held only by the session.
    Run("coeff-set", {"1", "2", "0.5"});
    EXPECT_EQ(S().Coefficients.Table().Rows[0].S, 0.5);
    EXPECT_EQ(before.Coefficients.Table().Rows[0].S, S1);
    Run("undo");
    // The undo returns the old value of S and leaves the coefficient grid as it was.
    EXPECT_EQ(S().Coefficients.Table().Rows[0].S, S1);
    EXPECT_EQ(S().Coefficients.Cell(2, 1), before.Coefficients.Cell(2, 1));
}

// The spectra list, the recording times and the statistics rows are shared with a step as well:
// a sort moves the grid's rows whole, and a command that only reads the spectra (a search)
// leaves the list shared. A write through the session's list never shows in the step.
TEST_F(History, StepsShareTheSpectraAndTheGridRows) {
    RunAll(std::string(kBand) + kSearched + kStats);
    // A stamp is set directly on the session before the copy, so the stamps map holds an entry to
    // share.
    runner.State().Main.Stamps[S().Main.Spectra[0].Id] = RecordingStamp{};
    const Session before = S();
    Run("stats-sort");
    Run("tolerance", {"0.02"});
    EXPECT_TRUE(S().Main.Spectra.SharesWith(before.Main.Spectra));
    EXPECT_TRUE(S().Main.Stamps.SharesWith(before.Main.Stamps));
    ASSERT_GE(S().Main.Stats.RowCount(), 3);
    // The sort kept the cells of the statistics grid in place instead of copying them, so the same
    // cell has the same address in both sessions.
    EXPECT_EQ(&S().Main.Stats.Cell(1, 0), &before.Main.Stats.Cell(1, 0));
    // Each line row after the sort is one of the rows before it, not a copy.
    for (int r = 1; r < S().Main.Stats.InputRow(); ++r) {
        bool shared = false;
        for (int q = 1; q < before.Main.Stats.InputRow(); ++q)
            shared |= &S().Main.Stats.Cell(0, r) == &before.Main.Stats.Cell(0, q);
        EXPECT_TRUE(shared) << "row " << r;
    }

    const std::string title = before.Main.Spectra[0].Title;
    // Writing a title through the session gives it its own list; the copy keeps the old list and
    // the old title.
    runner.State().Main.Spectra[0].Title = "changed";
    EXPECT_FALSE(S().Main.Spectra.SharesWith(before.Main.Spectra));
    EXPECT_EQ(before.Main.Spectra[0].Title, title);
    // A cell written in the session's grid does not reach the copy either.
    runner.State().Main.Stats.SetCell(1, 1, "x");
    EXPECT_NE(before.Main.Stats.Cell(1, 1), "x");
}

} // namespace
} // namespace kestrane
