// The command table: every row runs headless on a session built from the examples, ids are
// looked up and never guessed, and the commands added for the batch tool do what their
// window does.
#include "curves/coefficient_table.h"
#include "curves/curves_chart_operations.h"
#include "error.h"
#include "peaks/line_table.h"
#include "support/nexus_fixture.h"
#include "workspace/command_table.h"
#include "workspace/session.h"
#include "workspace/session_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane {
namespace {

// Keeps each output channel in its own vector, so a test can check what a command reported and on
// which channel.
class RecordingOutput : public CommandOutput {
public:
    std::vector<std::string> Statuses, Results, Notes, Warnings;
    void Status(const std::string& text) override { Statuses.push_back(text); }
    void Result(const std::string& text) override { Results.push_back(text); }
    void Note(const std::string& text) override { Notes.push_back(text); }
    void Warning(const std::string& text) override { Warnings.push_back(text); }
};

// Reads in binary, so the bytes are compared exactly, "\r\n" included.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A session over a private copy of the examples.
class CommandTable : public ::testing::Test {
protected:
    // Every example file is copied into a fresh per-test directory named by test name and process
    // id, so the commands that write working files or exports never touch the examples. The
    // exports go into "out".
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("kestrane_table_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
        for (const auto& entry : fs::directory_iterator(KESTRANE_EXAMPLES)) {
            fs::copy_file(entry.path(), dir / entry.path().filename());
        }
        // A fixed seed makes any random step give the same result on every run.
        session.Main.SeedRandom(1);
        session.Folder = dir;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Through the runner, as the windows and the batch tool run them.
    void Run(std::string_view id, const std::vector<std::string>& args = {}) {
        // MakeCall checks the id and the arguments before anything runs and throws
        // CommandUsageError on an unknown id or a bad argument list. The runner then runs the call
        // against its session.
        runner.Run(MakeCall(id, args), out);
    }
    // Lines, coefficients, three text spectra and the container, peaks searched.
    void LoadBand() {
        // Leaves two spectra loaded, since "open" replaces what is loaded and "add" appends, with
        // peaks marked on both. The tests below rely on that count of two.
        Run("lines", {Path("TableValues.txt")});
        Run("coeffs", {Path("Coeffs.txt")});
        Run("open", {Path("band_1.txt")});
        Run("add", {Path("band_2.txt")});
        Run("search");
    }

    fs::path dir;
    SessionRunner runner;
    // Members are built in the order they are declared, so runner must stay declared above this
    // reference to its state.
    Session& session = runner.State();
    RecordingOutput out;
};

TEST_F(CommandTable, IdsAreUniqueAndEveryRowIsComplete) {
    std::set<std::string_view> ids;
    for (const CommandDef& c : Commands()) {
        // insert reports false for an id already seen, which flags a duplicate.
        EXPECT_TRUE(ids.insert(c.Id).second) << c.Id;
        EXPECT_NE(FindWindow(c.Window), nullptr) << c.Id;
        EXPECT_NE(c.Run, nullptr) << c.Id;
        EXPECT_FALSE(c.Help.empty()) << c.Id;
        // The example line must start with the command's own id, so it can be run as written.
        EXPECT_TRUE(c.Example.starts_with(c.Id)) << c.Id;
        // Lookup must return this very row, not just one with an equal id.
        EXPECT_EQ(FindCommand(c.Id), &c);
    }
    for (const ViewItemDef& v : ViewItems()) {
        EXPECT_NE(FindWindow(v.Window), nullptr) << v.ObjectName;
        // A display-only item never shares its window and object name with a command.
        EXPECT_TRUE(std::none_of(Commands().begin(), Commands().end(), [&](const CommandDef& c) {
            return c.Window == v.Window && c.ObjectName == v.ObjectName;
        })) << v.ObjectName;
    }
}

// Every placed item sits in a menu of its own window, once per place; a submenu opens from an
// item placed in its parent; items that need something are items a window runs by themselves.
TEST_F(CommandTable, EveryMenuItemHasItsMenuAndOneOrder) {
    std::map<std::pair<std::string_view, std::string_view>, std::set<int>> orders;
    // An item with no menu is shown nowhere, so it may carry neither a separator nor a need. A
    // placed item must find its menu in its window and appear there exactly once.
    const auto check = [&](std::string_view window, std::string_view name, const MenuPlace& place) {
        if (place.Menu.empty()) {
            EXPECT_TRUE(place.Separator.empty() && place.Needs == Need::Nothing) << name;
            return;
        }
        EXPECT_NE(FindMenu(window, place.Menu), nullptr) << name;
        const std::vector<MenuItem> items = MenuItems(window, place.Menu);
        EXPECT_EQ(std::count_if(items.begin(), items.end(),
                                [&](const MenuItem& i) { return i.ObjectName == name; }),
                  1)
            << name;
    };
    for (const CommandDef& c : Commands()) {
        check(c.Window, c.ObjectName, c.Place);
        if (c.Place.Needs != Need::Nothing) {
            // An item that is enabled only when something is present is run from the window
            // without arguments, so it must take none.
            EXPECT_TRUE(c.Args.empty()) << c.Id;
        }
    }
    for (const ViewItemDef& v : ViewItems()) {
        // A display-only item exists only to be shown, so it always has a menu.
        EXPECT_FALSE(v.Place.Menu.empty()) << v.ObjectName;
        check(v.Window, v.ObjectName, v.Place);
    }
    for (const MenuInfo& m : Menus()) {
        EXPECT_NE(FindWindow(m.Window), nullptr) << m.Key;
        EXPECT_EQ(FindMenu(m.Window, m.Key), &m) << m.Key;
        const std::vector<MenuItem> items = MenuItems(m.Window, m.Key);
        EXPECT_FALSE(items.empty()) << m.Key;
        std::set<int> seen;
        for (const MenuItem& i : items) {
            // Order decides where an item sits in its menu, so two items of one menu may never
            // share it.
            EXPECT_TRUE(seen.insert(i.Place.Order).second) << m.Key << " " << i.ObjectName;
        }
        // A submenu is reached through an item in its parent menu that bears the submenu's object
        // name.
        if (!m.Parent.empty()) {
            const std::vector<MenuItem> parent = MenuItems(m.Window, m.Parent);
            EXPECT_TRUE(std::any_of(parent.begin(), parent.end(), [&](const MenuItem& i) {
                return i.ObjectName == m.ObjectName;
            })) << m.Key;
        }
    }
}

TEST_F(CommandTable, MenuItemsComeInTheirOrderOnceForRowsThatShareThem) {
    const std::vector<MenuItem> file = MenuItems("main", "Af1");
    std::vector<std::string_view> names;
    for (const MenuItem& i : file) {
        names.push_back(i.ObjectName);
    }
    // Several rows can share one object name, but each name appears in the list once.
    EXPECT_EQ(names, (std::vector<std::string_view>{"N3", "N11", "N4", "Origin1", "N13",
                                                    "SaveScriptAction", "RunScriptAction", "N1"}));
    // The readers of "Открыть" share N3: the first row gives it.
    EXPECT_EQ(file[0].Row, FindCommand("open"));
    // N13 appears in the menu with no command row behind it, and its Row is null.
    EXPECT_EQ(file[4].Row, nullptr);
    // The separator named by an item's place goes before that item.
    EXPECT_EQ(file[5].Place.Separator, "ScriptSeparator");
    // MenuPath gives the menu titles that lead to a place, each followed by an arrow, and gives ""
    // for the other two places checked here.
    EXPECT_EQ(MenuPath("main", FindCommand("open-txt")->Place), "Файл → ");
    EXPECT_EQ(MenuPath("stats", FindCommand("stats-sort")->Place), "");
    EXPECT_EQ(MenuPath("main", FindCommand("lines")->Place), "");
}

TEST_F(CommandTable, AnItemNeedsItsCurvesOnTheChart) {
    Session s;
    EXPECT_TRUE(NeedMet(Need::Nothing, s));
    // A fresh session meets only Need::Nothing.
    EXPECT_FALSE(NeedMet(Need::Curves, s));
    EXPECT_FALSE(NeedMet(Need::ProbeCurves, s));
    s.IV.Items.emplace_back();
    // One probe curve meets ProbeCurves but not Curves, and each need looks at its own list.
    EXPECT_TRUE(NeedMet(Need::ProbeCurves, s));
    EXPECT_FALSE(NeedMet(Need::Curves, s));
    s.Curves.Items.emplace_back();
    EXPECT_TRUE(NeedMet(Need::Curves, s));
}

TEST_F(CommandTable, UnknownIdsAreRefused) {
    EXPECT_EQ(FindCommand("frobnicate"), nullptr);
    EXPECT_EQ(FindCommand(""), nullptr);
    // Ids are compared exactly, so a capitalised id is unknown.
    EXPECT_EQ(FindCommand("Open"), nullptr);
    try {
        MakeCall("frobnicate", {});
        FAIL() << "an unknown id made a call";
    } catch (const CommandUsageError& e) {
        EXPECT_STREQ(e.what(), "неизвестная команда 'frobnicate'");
    }
    // Both calls are refused while the call is being made: "range" lacks its second argument, and
    // "tolerance" is given a comma decimal, which it refuses.
    EXPECT_THROW(MakeCall("range", {"1"}), CommandUsageError);
    EXPECT_THROW(MakeCall("tolerance", {"0,02"}), CommandUsageError);
    // A default CommandCall names no command, and running it throws an Error.
    EXPECT_THROW(RunCommand(session, CommandCall{}, out), Error);
}

// Every command of the table runs on one session, in an order that gives each what it needs.
// A command added to the table without a step here fails the test.
TEST_F(CommandTable, EveryCommandRunsHeadless) {
    using Args = std::function<std::vector<std::string>()>;
    // Wraps a fixed list in a function, so fixed and computed steps share one type.
    const auto fixed = [](std::vector<std::string> a) { return [a] { return a; }; };
    const std::vector<std::pair<std::string, Args>> steps = {
        {"read-working-files", fixed({})},
        {"lines", fixed({Path("TableValues.txt")})},
        {"line-set", fixed({"3", "2", "390.88"})},
        {"coeffs", fixed({Path("Coeffs.txt")})},
        {"coeff-set", fixed({"3", "1", "0.25"})},
        {"open-txt", fixed({Path("band_1.txt")})},
        {"open-spectrs", fixed({Path("band.spectrs")})},
        {"open-table",
         [this] {
             // A semicolon-separated table with comma decimals, written just before "open-table"
             // reads it.
             std::ofstream(dir / "lamp.csv") << "нм;I1;I2\n400,5;1;2\n401,0;3;4\n";
             return std::vector<std::string>{Path("lamp.csv"), "3"};
         }},
        {"add-table", fixed({Path("lamp.csv"), "0"})},
        {"open-h5",
         [this] {
             testing::WriteNexusFile(dir / "run.h5", 2, 4);
             // "add-h5" below names the same dataset without the leading slash, so both spellings
             // of the path get run.
             return std::vector<std::string>{Path("run.h5"), "/entry/data/counts"};
         }},
        {"add-h5", fixed({Path("run.h5"), "entry/data/counts"})},
        {"open", fixed({Path("band_1.txt")})},
        {"add-txt", fixed({Path("band_2.txt")})},
        {"add-spectrs", fixed({Path("band.spectrs")})},
        {"add", fixed({Path("band_3.txt")})},
        {"export-h5", fixed({Path("out/spectra.h5")})},
        {"tolerance", fixed({"0.075"})},
        {"search", fixed({})},
        {"undo", fixed({})},
        {"redo", fixed({})},
        {"range", fixed({"24", "1"})},
        {"move-mark",
         [this] {
             // Argument lists for "move-mark" count points from 1 (see the test of that command),
             // so MarkedPoints.at(2) + 2 names the point just after the third mark of the first
             // spectrum. With a mark at 0-based point 10, the argument is "12", which is point 11.
             const SpectrumMarks& m = session.Main.PeakMarks.at(0);
             return std::vector<std::string>{"1", std::to_string(m.MarkedRows.at(2)),
                                             std::to_string(m.MarkedPoints.at(2) + 2)};
         }},
        {"remove-spectrum", fixed({"4"})},
        {"keep-spectra", fixed({"1", "3"})},
        {"stats-pick", fixed({"3"})},
        {"stats-ratio", fixed({"1", "1", "2"})},
        {"stats-average", fixed({})},
        {"stats-sort", fixed({})},
        {"stats-refresh", fixed({})},
        {"stats-delete", fixed({"1"})},
        {"export-peaks", fixed({Path("out/Peaks.txt")})},
        {"export-peaks-origin", fixed({Path("out/PeaksForOrigin.txt")})},
        {"export-stats", fixed({Path("out/Stats.txt")})},
        {"peak-intensity", fixed({"baseline"})},
        {"peak-intensity", fixed({"highest"})},
        {"curves", fixed({})},
        {"fit-standard", fixed({})},
        {"exclude", fixed({"4", "12"})},
        {"include", fixed({"4"})},
        {"remove-curve", fixed({"1"})},
        {"suggest-groups", fixed({})},
        {"results", fixed({Path("out/temperatures.csv")})},
        {"temperature-series", fixed({Path("out/series.csv")})},
        {"fit-hot", fixed({})},
        {"fit-visible", fixed({})},
        {"groups", fixed({"1", "9", "10", "23"})},
        {"groups-cancel", fixed({})},
        {"export-curves", fixed({Path("out/Curves.txt")})},
        {"fit-clear", fixed({})},
        {"iv-process", fixed({Path("probe_1.csv")})},
        {"iv-process-open", fixed({Path("probe_2.csv")})},
        {"iv-add", fixed({Path("probe_1 - filtered.csv")})},
        {"iv-open", fixed({Path("probe_2 - filtered.csv")})},
        {"iv-load-cancelled", fixed({"iv-add"})},
        {"probe-area", fixed({"2e-6"})},
        {"gas", fixed({"He", "4.0026"})},
        {"iv-te-range", fixed({"4", "0"})},
        {"iv-te-range-auto", fixed({})},
        {"iv-ion-model", fixed({"line"})},
        {"iv-current-scale", fixed({"0.001"})},
        {"iv-params", fixed({Path("out/params.csv")})},
        {"iv-params-files", fixed({Path("out/sweeps.csv"), Path("")})},
        {"iv-fit", fixed({})},
        {"iv-window", fixed({"500", "3"})},
        {"iv-diff1", fixed({})},
        {"iv-diff2", fixed({})},
        {"iv-energy-zero", fixed({"vp"})},
        {"iv-mirror", fixed({})},
        {"iv-compare", fixed({})},
        {"iv-trim", fixed({"1", "12"})},
        {"iv-save-ch", fixed({Path("out")})},
        {"iv-save-svd", fixed({Path("out")})},
        {"iv-clear", fixed({})},
        {"band-lines", fixed({"N2PBX(0-0)", "389.5", "391.1", "0.0025"})},
        {"band-populations", fixed({"free"})},
        {"band-fit", fixed({"N2PBX", "389.5", "391.1"})},
        {"band-results", fixed({Path("out/bands.csv")})},
        // Last: an empty line at the end would stop a search.
        {"line-key",
         [&] {
             // Computed when the step runs, from the row count the earlier steps left.
             return std::vector<std::string>{
                 "down", std::to_string(session.Main.Lines.RowCount() - 1), "2"};
         }},
        {"save-working-files", fixed({})},
        {"clear", fixed({})},
        {"reset", fixed({})},
    };
    std::set<std::string> ran;
    for (const auto& [id, args] : steps) {
        // A throwing step stops the loop here, so the steps after it are not run on a broken
        // session.
        ASSERT_NO_THROW(Run(id, args())) << id;
        // "peak-intensity" runs twice with different arguments, and the set keeps it once.
        ran.insert(id);
    }
    for (const CommandDef& c : Commands()) {
        // A command with no step leaves its id out of the set and fails here.
        EXPECT_EQ(ran.count(std::string(c.Id)), 1U) << c.Id << " has no headless step";
    }
    for (const char* file :
         {"out/Peaks.txt", "out/PeaksForOrigin.txt", "out/Stats.txt", "out/Curves.txt",
          "out/temperatures.csv", "out/series.csv", "probe_1 - filtered.csv", "out/params.csv",
          "out/sweeps.csv", "out/bands.csv"}) {
        // Each export or processing step must have left its file. "probe_1 - filtered.csv" is
        // written by "iv-process" into the copied examples.
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    }
}

// The rows of what the windows did by hand before: each refuses what the window refused, with
// the session left as it was.
TEST_F(CommandTable, WindowGesturesRefuseWhatTheWindowRefused) {
    LoadBand();
    Run("search");
    Run("curves");
    // A full copy taken before the refused calls, to which each is compared.
    const Session before = session;
    const struct {
        std::string Id;
        std::vector<std::string> Words;
        std::string Message;
    } cases[] = {
        {"line-set", {"2", "1", "1"}, "Номер линии 1 уже есть в таблице"},
        {"line-set", {"2", "3", "390"}, "ячейки таблицы линий: строки от 1 до"},
        {"line-set", {"0", "2", "390"}, "ячейки таблицы линий: строки от 1 до"},
        {"remove-curve", {"0"}, "кривые пронумерованы от 1 до 2"},
        {"remove-curve", {"3"}, "кривые пронумерованы от 1 до 2"},
        {"iv-load-cancelled", {"iv-trim"}, "загрузка ВАХ:"},
    };
    for (const auto& c : cases) {
        try {
            Run(c.Id, c.Words);
            ADD_FAILURE() << c.Id << " ran";
        } catch (const Error& e) {
            // Only the start is compared, since the rest of the message gives the range that
            // applies.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.Message)) << c.Id << ": " << e.what();
        }
        EXPECT_EQ(session.Main.Lines.RowCount(), before.Main.Lines.RowCount());
        EXPECT_EQ(session.Main.Lines.Key(2), before.Main.Lines.Key(2));
        EXPECT_EQ(session.Main.Lines.Value(2), before.Main.Lines.Value(2));
        EXPECT_EQ(session.Curves.Count(), before.Curves.Count());
    }
    // A valid edit of the same cell is taken, so the refusals above came from the values and not
    // from the cell.
    Run("line-set", {"2", "2", "390.5"});
    EXPECT_EQ(session.Main.Lines.Value(2), "390.5");
    Run("remove-curve", {"2"});
    EXPECT_EQ(session.Curves.Count(), before.Curves.Count() - 1);
}

TEST_F(CommandTable, RemoveSpectrumDropsItAndItsMarksOnly) {
    LoadBand();
    // Taken before the removal: once spectrum 1 is removed, this spectrum must be first, and its
    // marks must follow it.
    const int secondId = session.Main.Spectra[1].Id;
    const std::size_t peakRows = session.Main.PeakTable.size();
    Run("remove-spectrum", {"1"});
    ASSERT_EQ(session.Main.Spectra.size(), 1U);
    EXPECT_EQ(session.Main.Spectra[0].Id, secondId);
    ASSERT_EQ(session.Main.PeakMarks.size(), 1U);
    EXPECT_EQ(session.Main.PeakMarks[0].SpectrumId, secondId);
    // The peak table keeps its row count after the removal.
    EXPECT_EQ(session.Main.PeakTable.size(), peakRows);
    EXPECT_EQ(out.Statuses.back(), "Спектров загружено: 1");
}

TEST_F(CommandTable, KeepSpectraKeepsTheSliceAndItsMarksOnly) {
    LoadBand();
    Run("add", {Path("band_3.txt")});
    // A second search gives the third spectrum its marks, so three mark sets are there before the
    // slice.
    Run("search");
    ASSERT_EQ(session.Main.Spectra.size(), 3U);
    const int middleId = session.Main.Spectra[1].Id;
    const int lastId = session.Main.Spectra[2].Id;
    const std::size_t peakRows = session.Main.PeakTable.size();
    // Keeps spectra 2 through 3 inclusive, counted from 1, and drops their marks with the others.
    Run("keep-spectra", {"2", "3"});
    ASSERT_EQ(session.Main.Spectra.size(), 2U);
    EXPECT_EQ(session.Main.Spectra[0].Id, middleId);
    EXPECT_EQ(session.Main.Spectra[1].Id, lastId);
    ASSERT_EQ(session.Main.PeakMarks.size(), 2U);
    EXPECT_EQ(session.Main.PeakMarks[0].SpectrumId, middleId);
    EXPECT_EQ(session.Main.PeakMarks[1].SpectrumId, lastId);
    EXPECT_EQ(session.Main.PeakTable.size(), peakRows);
    EXPECT_EQ(out.Statuses.back(), "Спектров загружено: 2");
}

TEST_F(CommandTable, MoveMarkPlacesTheMarkAndRebuildsThePeakTable) {
    LoadBand();
    const SpectrumMarks marks = session.Main.PeakMarks[1];
    const SpectrumMarks other = session.Main.PeakMarks[0];
    const int line = marks.MarkedRows[4];
    // target is a 0-based point index three after the fifth mark of spectrum 2. The argument below
    // adds 1, since the command counts points from 1.
    const std::size_t target = marks.MarkedPoints[4] + 3;
    Run("move-mark", {"2", std::to_string(line), std::to_string(target + 1)});
    EXPECT_EQ(session.Main.PeakMarks[1].MarkedPoints[4], target);
    const auto& peaks = session.Main.PeakTable[1].Points;
    const auto peak = std::find_if(peaks.begin(), peaks.end(),
                                   [&](const PeakPoint& p) { return p.LineRow == line; });
    ASSERT_NE(peak, peaks.end());
    // The rebuilt peak of that line takes its X from the point the mark now sits on.
    EXPECT_EQ(peak->X, session.Main.Spectra[1].Points[target].X);
    // Moving a mark in one spectrum leaves the other spectrum's marks as they were.
    EXPECT_EQ(session.Main.PeakMarks[0].MarkedPoints, other.MarkedPoints);
}

struct RefusedCase {
    const char* name;
    const char* id;
    std::vector<std::string> args;
    const char* message;
};

class RefusedCommands : public CommandTable, public ::testing::WithParamInterface<RefusedCase> {};

// Out-of-range arguments stop the command with a message and change nothing.
TEST_P(RefusedCommands, LeaveTheSessionAlone) {
    LoadBand();
    const RefusedCase& c = GetParam();
    // Snapshots of the marks, the spectrum count and the stats row count, which each refused call
    // must leave unchanged.
    const auto marks = session.Main.PeakMarks[0].MarkedPoints;
    const std::size_t spectra = session.Main.Spectra.size();
    const int statsRows = session.Main.Stats.RowCount();
    try {
        Run(c.id, c.args);
        FAIL() << c.id << " ran";
    } catch (const Error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
    EXPECT_EQ(session.Main.PeakMarks[0].MarkedPoints, marks);
    EXPECT_EQ(session.Main.Spectra.size(), spectra);
    EXPECT_EQ(session.Main.Stats.RowCount(), statsRows);
}

// With two spectra loaded, any spectrum number outside 1 to 2 is refused. Row 0 of the stats table
// is refused, and so is column 0 of the coefficient values, which run from column 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommands,
    ::testing::Values(
        RefusedCase{"RemoveZero", "remove-spectrum", {"0"}, "спектры пронумерованы от 1 до 2"},
        RefusedCase{"RemovePastEnd", "remove-spectrum", {"3"}, "спектры пронумерованы от 1 до 2"},
        RefusedCase{"KeepBackwards", "keep-spectra", {"2", "1"}, "нужны номера спектров 1 ≤ FIRST"},
        RefusedCase{"KeepPastEnd", "keep-spectra", {"1", "3"}, "нужны номера спектров 1 ≤ FIRST"},
        RefusedCase{
            "MarkOfNoSpectrum", "move-mark", {"3", "1", "1"}, "спектры пронумерованы от 1 до 2"},
        RefusedCase{
            "MarkOfNoLine", "move-mark", {"1", "99", "1"}, "у спектра 1 нет метки линии 99"},
        RefusedCase{
            "MarkPastLastPoint", "move-mark", {"1", "1", "999999"}, "точки спектра 1: от 1 до "},
        RefusedCase{
            "StatsHeaderRow", "stats-delete", {"0"}, "строки таблицы статистики: от 1 до 1"},
        RefusedCase{"CoefficientKColumn",
                    "coeff-set",
                    {"1", "0", "2"},
                    "ячейки значений: строки от 1 до 24, столбцы от 1 до 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTable, CoefficientCellIsTakenOnCloseOrRefusedWhole) {
    Run("coeffs", {Path("Coeffs.txt")});
    const std::string before = FormatCoefficients(session.Coefficients.Table());
    // Arguments are row, then column, counted from 1. The test reads the cell back as Cell(1, 2),
    // and the row as Rows.at(1), since Rows counts from 0.
    Run("coeff-set", {"2", "1", "0.25"});
    EXPECT_EQ(session.Coefficients.Cell(1, 2), "0.25");
    EXPECT_EQ(session.Coefficients.Table().Rows.at(1).k, 0.25);
    const std::string applied = FormatCoefficients(session.Coefficients.Table());
    EXPECT_NE(applied, before);
    // A value that does not parse changes neither the cell nor the applied table.
    EXPECT_THROW(Run("coeff-set", {"3", "2", "abc"}), Error);
    EXPECT_EQ(FormatCoefficients(session.Coefficients.Table()), applied);
}

TEST_F(CommandTable, OpeningProcessedAndProcessingClearTheChartFirst) {
    // Processing writes "probe_1 - filtered.csv" beside the input, which "iv-add" and "iv-open"
    // read below.
    Run("iv-process", {Path("probe_1.csv")});
    Run("iv-process-open", {Path("probe_2.csv")});
    // "iv-process-open" cleared the first processed curve, so only probe_2 remains.
    ASSERT_EQ(session.IV.Count(), 1U);
    EXPECT_EQ(session.IV.Items[0].Title, "probe_2");
    Run("iv-add", {Path("probe_1 - filtered.csv")});
    ASSERT_EQ(session.IV.Count(), 2U);
    // "iv-open" clears the chart and then loads, while "iv-add" appends.
    Run("iv-open", {Path("probe_1 - filtered.csv")});
    ASSERT_EQ(session.IV.Count(), 1U);
    EXPECT_EQ(session.IV.Items[0].Title, "probe_1 - filtered");
}

TEST_F(CommandTable, RangesRejectionKeepsTheGroups) {
    LoadBand();
    Run("curves");
    Run("groups", {"2", "8", "9", "20"});
    // The groups as set, kept so the test can check that "groups-cancel" restores them.
    const CurvesWindowState state = session.CurvesState;
    const std::size_t series = session.Curves.Items.size();
    Run("groups-cancel");
    EXPECT_EQ(session.CurvesState.ColdGroup, state.ColdGroup);
    EXPECT_EQ(session.CurvesState.HotGroup, state.HotGroup);
    EXPECT_EQ(session.Curves.Items.size(), series);
    // Cancelling reports kRangesRejectedText as a note, not as a warning or an error.
    EXPECT_EQ(out.Notes.back(), kRangesRejectedText);
}

TEST_F(CommandTable, WorkingFilesAreWrittenAsAtExit) {
    Run("lines", {Path("TableValues.txt")});
    Run("coeffs", {Path("Coeffs.txt")});
    // The table is edited directly, not through a command, yet the save must still write the edit.
    session.Main.Lines.SetValue(2, "391.5");
    Run("coeff-set", {"1", "3", "9"});
    Run("save-working-files");
    EXPECT_EQ(Bytes(dir / "TableValues.txt"), LineTableFileText(session.Main.Lines));
    Session reread;
    // Reading the saved file into a new session must give the same coefficients, so the save wrote
    // all of them.
    reread.Coefficients.Create(dir / "Coeffs.txt", reread.Main.FirstK, '.');
    EXPECT_EQ(FormatCoefficients(reread.Coefficients.Table()),
              FormatCoefficients(session.Coefficients.Table()));
}

struct UnreadFileCase {
    const char* name;
    const char* command;
    std::string bytes;
    // Only the part after the file path and ": " is given here, and the test adds the prefix.
    const char* message; // after "<file>: "
};

class FailedWorkingFileRead : public CommandTable,
                              public ::testing::WithParamInterface<UnreadFileCase> {};

// A "lines" or "coeffs" that fails keeps the table read before, so the steps after it work.
TEST_P(FailedWorkingFileRead, KeepsTheOldTable) {
    const UnreadFileCase& c = GetParam();
    LoadBand();
    // A line range set before the failed read, which must survive it.
    Run("range", {"2", "20"});
    const std::string lines = LineTableFileText(session.Main.Lines);
    const std::string coefficients = FormatCoefficients(session.Coefficients.Table());
    const std::string cell = session.Coefficients.Cell(2, 3);
    const fs::path bad = dir / "bad.txt";
    // Binary, so the bytes reach the disk exactly as given.
    std::ofstream(bad, std::ios::binary) << c.bytes;
    try {
        Run(c.command, {bad.string()});
        FAIL() << c.command << " read it";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), bad.string() + ": " + c.message);
    }
    EXPECT_EQ(LineTableFileText(session.Main.Lines), lines);
    EXPECT_EQ(session.Main.LineRange.FirstLineRow, 2);
    EXPECT_EQ(session.Main.LineRange.LastLineRow, 20);
    EXPECT_EQ(FormatCoefficients(session.Coefficients.Table()), coefficients);
    EXPECT_EQ(session.Coefficients.Cell(2, 3), cell);
    // The save target stays the file read before, not the file that failed.
    EXPECT_EQ(session.Coefficients.Path(), dir / "Coeffs.txt");
    // The table read before still serves: it used to fail here with "'' is not a valid
    // floating point value" or "Invalid floating point operation".
    Run("search");
    Run("curves");
    EXPECT_FALSE(session.Curves.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedWorkingFileRead,
    ::testing::Values(
        UnreadFileCase{"LinesComma", "lines", "391\r\n391,5\r\n",
                       "Invalid numeric input (строка 2: \"391,5\")"},
        UnreadFileCase{"LinesUtf16", "lines",
                       std::string("\xFF\xFE"
                                   "3\0"
                                   "9\0",
                                   6),
                       "Файл не является текстовым: в нём есть нулевые байты (двоичный файл или "
                       "UTF-16)"},
        UnreadFileCase{"LinesWord", "lines", "lines\r\n",
                       "Invalid numeric input (строка 1: \"lines\")"},
        UnreadFileCase{"CoeffsComma", "coeffs", "2\r\n1 2,5 3\r\n",
                       "Invalid numeric input (строка 2: \"2,5\")"},
        UnreadFileCase{"CoeffsOfALineTable", "coeffs", "390.998\r\n",
                       "Invalid numeric input (строка 1: \"390.998\")"},
        UnreadFileCase{"CoeffsUtf16", "coeffs",
                       std::string("\xFF\xFE"
                                   "2\0",
                                   4),
                       "Файл не является текстовым: в нём есть нулевые байты (двоичный файл или "
                       "UTF-16)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A coefficient file that did not read is no save target; the notes name what was written.
TEST_F(CommandTable, AFailedCoefficientReadIsNoSaveTarget) {
    Run("lines", {Path("TableValues.txt")});
    Run("coeffs", {Path("Coeffs.txt")});
    const std::string lines = Bytes(dir / "TableValues.txt");
    // Reading the line table as a coefficient file fails, and the old coefficients and their path
    // remain.
    EXPECT_THROW(Run("coeffs", {Path("TableValues.txt")}), Error);
    // The edit goes into the coefficient table read before the failure.
    Run("coeff-set", {"1", "3", "9"});
    out.Notes.clear();
    Run("save-working-files");
    // The line table is written again with the same bytes, since nothing changed it.
    EXPECT_EQ(Bytes(dir / "TableValues.txt"), lines);
    EXPECT_EQ(Bytes(dir / "Coeffs.txt"), FormatCoefficients(session.Coefficients.Table()));
    // Exactly one note per file written, in this order, and none for the file that failed to read.
    EXPECT_EQ(out.Notes, (std::vector<std::string>{"записан файл " + Path("TableValues.txt"),
                                                   "записан файл " + Path("Coeffs.txt")}));
}

// "coeff-set 1 1 abc coeff-set 2 2 9.5" put 9.5 in only at the next good step, and the
// second step was blamed on "abc".
TEST_F(CommandTable, ACoefficientStepThatFailsLeavesNoTrace) {
    Run("coeffs", {Path("Coeffs.txt")});
    const std::string cell = session.Coefficients.Cell(1, 1);
    const double k = session.Coefficients.Table().Rows[0].k;
    try {
        Run("coeff-set", {"1", "1", "abc"});
        FAIL();
    } catch (const Error& e) {
        // The message names only the bad value, and nothing from the step is left for the next one
        // to pick up.
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    EXPECT_EQ(session.Coefficients.Cell(1, 1), cell);
    Run("coeff-set", {"2", "2", "9.5"});
    // The next step sets its own cell at once, while the earlier cell keeps its value.
    EXPECT_EQ(session.Coefficients.Table().Rows[1].S, 9.5);
    EXPECT_EQ(session.Coefficients.Table().Rows[0].k, k);
}

class RefusedTolerance : public CommandTable, public ::testing::WithParamInterface<const char*> {};

// The window refuses these with an error box; the command fails with its text.
TEST_P(RefusedTolerance, FailsWithTheWindowsMessage) {
    // A valid tolerance set first, to which each refused value must leave the session.
    Run("tolerance", {"0.02"});
    try {
        Run("tolerance", {GetParam()});
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Погрешность не изменена: она должна быть больше нуля");
    }
    EXPECT_EQ(session.Main.PeakTolerance, 0.02);
}

// "-0" is refused as well: zero counts as not above zero, whatever its sign.
INSTANTIATE_TEST_SUITE_P(Values, RefusedTolerance, ::testing::Values("0", "-1", "-0.5", "-0"));

TEST_F(CommandTable, OddFilesAreWarnedOf) {
    std::ofstream(dir / "spike.csv", std::ios::binary)
        << "T,CH1,CH2\r\n0,9,1\r\n1,0,2\r\n2,1,3\r\n";
    Run("iv-process", {Path("spike.csv")});
    ASSERT_EQ(out.Warnings.size(), 1U);
    EXPECT_NE(out.Warnings[0].find("восходящая ветвь CH1 не найдена"), std::string::npos);
    // Appends four stray bytes to the copied container, and the warning counts them.
    std::ofstream(dir / "band.spectrs", std::ios::binary | std::ios::app) << "tail";
    Run("add", {Path("band.spectrs")});
    ASSERT_EQ(out.Warnings.size(), 2U);
    EXPECT_NE(out.Warnings[1].find("байт: 4"), std::string::npos) << out.Warnings[1];
}

// Undo keeps sessions by value: a copy must not share what a command changes.
TEST_F(CommandTable, SessionCopiesAreIndependent) {
    // Undo stores sessions by value, so Session must stay copyable.
    static_assert(std::is_copy_constructible_v<Session> && std::is_copy_assignable_v<Session>);
    LoadBand();
    Run("curves");
    // After this copy, reset and refit may change only the live session, and kept must keep its
    // two spectra, two peak rows and two curves.
    const Session kept = session;
    Run("reset");
    Run("fit-visible");
    EXPECT_TRUE(session.Main.Spectra.empty());
    EXPECT_EQ(kept.Main.Spectra.size(), 2U);
    EXPECT_EQ(kept.Main.PeakTable.size(), 2U);
    EXPECT_EQ(kept.Curves.Items.size(), 2U);
    EXPECT_GT(session.Curves.Items.size(), kept.Curves.Items.size());
}

TEST_F(CommandTable, InformationBoxesBecomeNotes) {
    LoadBand();
    Run("export-peaks", {Path("out/Peaks.txt")});
    // Messages that the windows show in an information box reach a headless run as notes.
    EXPECT_EQ(out.Notes.back(), "записан файл " + Path("out/Peaks.txt"));
    Run("groups-cancel");
    EXPECT_EQ(out.Notes.back(), kRangesRejectedText);
}

} // namespace
} // namespace kestrane
