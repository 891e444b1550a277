// The temperature commands over a session of the examples: the lines left out of the fits hold
// through a rebuild, the peak intensity rule feeds the peak table and leaves today's bytes by
// default, and the results and series tables match the chart.
#include "curves/temperature_results.h"
#include "error.h"
#include "text/number_format.h"
#include "workspace/command_table.h"
#include "workspace/session.h"
#include "workspace/temperature_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane {
namespace {

// Output keeps one entry per Result call, which the results tests count and join back into a
// table; statuses and notes are dropped.
class Output : public CommandOutput {
public:
    std::vector<std::string> Results;
    void Status(const std::string&) override {}
    void Result(const std::string& text) override { Results.push_back(text); }
    void Note(const std::string&) override {}
};

// Bytes reads a whole file, so exports can be compared byte for byte.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TemperatureCommands : public ::testing::Test {
protected:
    // SetUp builds a fresh folder for each test and process, copies every example file into it,
    // then loads the line table, the coefficients and a tolerance of 0.02, so every test starts
    // from the same session.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("kestrane_temps_") + info->name() + "_" + std::to_string(::getpid()));
        // copy_file fails on a file that already exists, so a folder left from an earlier run
        // under the same name is removed first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(KESTRANE_EXAMPLES)) {
            fs::copy_file(entry.path(), dir / entry.path().filename());
        }
        // A fixed seed keeps the random parts of the session the same on every run.
        session.Main.SeedRandom(1);
        session.Folder = dir;
        Run("lines", {Path("TableValues.txt")});
        Run("coeffs", {Path("Coeffs.txt")});
        Run("tolerance", {"0.02"});
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Run calls RunCommand directly on the session, with no undo history kept.
    void Run(std::string_view id, const std::vector<std::string>& args = {}) {
        RunCommand(session, MakeCall(id, args), out);
    }
    // Only FastLine series, the fit lines, are kept, in chart order; the other items are the
    // curves themselves.
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const fit::Series& s : session.Curves.Items) {
            if (s.Kind == fit::SeriesKind::FastLine) {
                titles.push_back(s.Title);
            }
        }
        return titles;
    }
    // Three text spectra, peaks, curves and the standard fits.
    void Fitted() {
        // The order matters: curves are built from the peaks that search finds, and the fits from
        // the curves.
        Run("open", {Path("band_1.txt")});
        Run("add", {Path("band_2.txt")});
        Run("add", {Path("band_3.txt")});
        Run("search");
        Run("curves");
        Run("fit-standard");
    }

    fs::path dir;
    Session session;
    Output out;
};

TEST_F(TemperatureCommands, ExclusionChangesFitsAndSurvivesARebuild) {
    Fitted();
    const std::vector<std::string> before = Titles();
    // One row per spectrum, three here.
    const std::vector<SpectrumTemperatures> all = SessionTemperatures(session);
    ASSERT_EQ(all.size(), 3U);
    // LineOf maps a point of a curve to its row in the line table; that row must be positive
    // before it is excluded.
    const int line = session.CurvesSelection.LineOf(0, 2); // the third point: cold group
    ASSERT_GT(line, 0);

    // The exclusion is made by line table row, so it reaches every spectrum that has that line.
    Run("exclude", {std::to_string(line)});
    const std::vector<std::string> excluded = Titles();
    ASSERT_EQ(excluded.size(), before.size());
    const std::vector<SpectrumTemperatures> fewer = SessionTemperatures(session);
    // Titles hold two fits per spectrum, cold at 2 * i and hot at 2 * i + 1: only the cold title
    // changes, and the cold fit has one point fewer.
    for (std::size_t i = 0; i < fewer.size(); ++i) {
        EXPECT_NE(excluded[2 * i], before[2 * i]) << "the cold fit ignores the exclusion";
        EXPECT_EQ(excluded[2 * i + 1], before[2 * i + 1]) << "the hot fit changed";
        EXPECT_EQ(fewer[i].Cold.Fit.Points, all[i].Cold.Fit.Points - 1);
        EXPECT_EQ(fewer[i].Hot.Fit.Points, all[i].Hot.Fit.Points);
        // The chart's fit and the results' fit are the same line.
        const std::string inverseA =
            "1/A= " + text::FormatGeneral(fewer[i].Cold.InverseA, 4, '.') + " ";
        EXPECT_NE(excluded[2 * i].find(inverseA), std::string::npos) << excluded[2 * i];
    }

    // A new search and new curves keep the choice.
    Run("search");
    Run("curves");
    Run("fit-standard");
    EXPECT_EQ(Titles(), excluded);
    EXPECT_EQ(SessionTemperatures(session)[0].Cold.LeftOutLines, std::vector<int>{line});

    // Including the row again brings back the titles from before the exclusion.
    Run("include", {std::to_string(line)});
    EXPECT_EQ(Titles(), before);
}

TEST_F(TemperatureCommands, LinesMustBeRowsOfTheLineTable) {
    Fitted();
    // MakeCall checks the arguments alone: none, or one that is not a number, is a usage error
    // before anything runs.
    EXPECT_THROW(MakeCall("exclude", {}), CommandUsageError);
    EXPECT_THROW(MakeCall("exclude", {"3", "x"}), CommandUsageError);
    // Row 0 and row 100000 are not rows of the line table, so these fail when run.
    EXPECT_THROW(Run("exclude", {"3", "0"}), Error);
    EXPECT_THROW(Run("include", {"100000"}), Error);
    Run("exclude", {"3", "5", "7"});
    // Several rows go in one call and are kept as a set.
    EXPECT_EQ(session.CurvesSelection.Excluded.Lines, (std::set<int>{3, 5, 7}));
}

TEST_F(TemperatureCommands, PeakIntensityRuleFeedsThePeakTableAndDefaultKeepsBytes) {
    Run("open", {Path("band_1.txt")});
    Run("search");
    // plain.txt is exported under the default rule; the last step compares against it.
    Run("export-peaks", {Path("plain.txt")});
    // The table is copied before the rule changes, for a point-by-point comparison.
    const std::vector<CurvePeaks> highest = session.Main.PeakTable;

    // Changing the rule measures the peaks already found at once: the same X and line rows, with
    // other Y values.
    Run("peak-intensity", {"baseline"});
    ASSERT_EQ(session.Main.PeakTable.size(), 1U);
    ASSERT_EQ(session.Main.PeakTable[0].Points.size(), highest[0].Points.size());
    // The same peaks (the marks stay), measured otherwise.
    std::size_t changed = 0;
    for (std::size_t j = 0; j < highest[0].Points.size(); ++j) {
        EXPECT_EQ(session.Main.PeakTable[0].Points[j].X, highest[0].Points[j].X);
        EXPECT_EQ(session.Main.PeakTable[0].Points[j].LineRow, highest[0].Points[j].LineRow);
        changed += session.Main.PeakTable[0].Points[j].Y != highest[0].Points[j].Y ? 1 : 0;
    }
    EXPECT_GT(changed, 0U) << "the baseline changed nothing";
    Run("export-peaks", {Path("baseline.txt")});
    EXPECT_NE(Bytes(dir / "baseline.txt"), Bytes(dir / "plain.txt"));

    Run("peak-intensity", {"area"});
    Run("export-peaks", {Path("area.txt")});
    EXPECT_NE(Bytes(dir / "area.txt"), Bytes(dir / "baseline.txt"));

    // A new search measures by the rule too.
    Run("search");
    Run("export-peaks", {Path("area2.txt")});
    EXPECT_EQ(Bytes(dir / "area2.txt"), Bytes(dir / "area.txt"));

    // Going back to highest gives plain.txt's bytes again, and highest is the rule the session
    // keeps.
    Run("peak-intensity", {"highest"});
    Run("export-peaks", {Path("again.txt")});
    EXPECT_EQ(Bytes(dir / "again.txt"), Bytes(dir / "plain.txt"));
    // An unknown rule name throws and leaves the rule unchanged.
    EXPECT_THROW(Run("peak-intensity", {"median"}), Error);
    EXPECT_EQ(session.Main.PeakIntensity.Rule, PeakIntensityRule::HighestSample);
}

TEST_F(TemperatureCommands, ResultsAndSeriesFilesAndRows) {
    Fitted();
    out.Results.clear();
    // The CSV must equal FormatTemperatureCsv over the same rows, and the printed table equal
    // FormatTemperatureTable.
    Run("results", {Path("t.csv")});
    const std::vector<SpectrumTemperatures> rows = SessionTemperatures(session);
    EXPECT_EQ(Bytes(dir / "t.csv"), FormatTemperatureCsv(rows));
    // A header and a row per curve and group.
    ASSERT_EQ(out.Results.size(), 1U + 2 * 3);
    // Each row starts with the spectrum title, up to the first tab.
    EXPECT_EQ(out.Results[1].substr(0, out.Results[1].find('\t')), rows[0].Title);
    std::string table;
    // Each printed line is joined with a trailing "\n", the last too, to match the formatted
    // table.
    for (const std::string& r : out.Results) {
        table += r + "\n";
    }
    EXPECT_EQ(table, FormatTemperatureTable(rows));

    out.Results.clear();
    Run("temperature-series", {Path("s.csv")});
    EXPECT_EQ(Bytes(dir / "s.csv"), FormatTemperatureSeriesCsv(SessionTemperatureSeries(session)));
    // The series prints a header and one row per spectrum: 1 + 3.
    EXPECT_EQ(out.Results.size(), 1U + 3);
}

// The results describe the fits the chart shows, not the default groups behind them.
TEST_F(TemperatureCommands, ResultsFollowTheFitsOnTheChart) {
    Fitted();
    // After fit-clear, fit-visible draws one line per curve over all its points: cold is valid
    // with as many points as the curve, and hot is marked not processed.
    Run("fit-clear");
    Run("fit-visible");
    const std::vector<std::string> titles = Titles();
    std::vector<SpectrumTemperatures> rows = SessionTemperatures(session);
    ASSERT_EQ(rows.size(), titles.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i].Cold.Valid) << rows[i].Cold.Problem;
        EXPECT_EQ(rows[i].Cold.Fit.Points, static_cast<int>(session.Curves.Items[i].Points.size()));
        const std::string inverseA =
            "1/A= " + text::FormatGeneral(rows[i].Cold.InverseA, 4, '.') + " ";
        EXPECT_NE(titles[i].find(inverseA), std::string::npos) << titles[i];
        EXPECT_EQ(rows[i].Hot.Problem, kGroupNotProcessedText);
    }
    Run("fit-clear");
    // fit-hot alone fits the hot group, so cold is the group not processed.
    Run("fit-hot");
    rows = SessionTemperatures(session);
    EXPECT_EQ(rows[0].Cold.Problem, kGroupNotProcessedText);
    EXPECT_TRUE(rows[0].Hot.Valid);
    // With the standard fits, or none, both groups as set.
    Run("fit-standard");
    rows = SessionTemperatures(session);
    EXPECT_TRUE(rows[0].Cold.Valid && rows[0].Hot.Valid);
}

// A group left with one point gets no line and no title; the results say why.
TEST_F(TemperatureCommands, AGroupOfOnePointGetsNoFit) {
    Fitted();
    // The number of curves is every chart item minus the fit lines.
    const std::size_t curves = session.Curves.Items.size() - Titles().size();
    std::vector<std::string> lines;
    // The rows of points 0 to 7 of the first curve are excluded: eight rows.
    for (std::size_t point = 0; point + 1 < 9; ++point) {
        lines.push_back(std::to_string(session.CurvesSelection.LineOf(0, point)));
    }
    out.Results.clear();
    Run("exclude", lines);
    Run("fit-standard");
    // The first curve's cold group keeps one point: only its hot line is drawn.
    std::size_t cold = 0;
    for (const std::string& title : Titles()) {
        // Titles starting "I :" are counted as cold fits; the rest, one per curve, are hot.
        cold += title.starts_with("I :") ? 1 : 0;
        EXPECT_EQ(title.find("1/A= -"), std::string::npos) << title;
    }
    EXPECT_LT(cold, curves);
    EXPECT_EQ(Titles().size() - cold, curves);
    const std::vector<SpectrumTemperatures> rows = SessionTemperatures(session);
    // The one-point group is invalid and says kTooFewPointsText, while hot still fits.
    EXPECT_FALSE(rows[0].Cold.Valid);
    EXPECT_EQ(rows[0].Cold.Problem, kTooFewPointsText);
    EXPECT_TRUE(rows[0].Hot.Valid);
}

// An unresolved line can measure 0 or less by the baseline and area rules: its point is left
// out and named; the highest sample keeps failing, now naming the line.
TEST_F(TemperatureCommands, NonPositiveIntensitiesByRule) {
    Run("open", {Path("band_1.txt")});
    Run("add", {Path("band_2.txt")});
    Run("search");
    Run("peak-intensity", {"area"});
    // Edit() gives the peak table for writing; the -1 stands for an area of 0 or less on one line.
    CurvePeaks& first = session.Main.PeakTable.Edit()[0];
    first.Points[3].Y = -1;
    const int line = first.Points[3].LineRow;
    const std::size_t points = first.Points.size();
    // Under the area rule the first curve drops that point and the second keeps all its points.
    Run("curves");
    ASSERT_EQ(session.Curves.Items.size(), 2U);
    EXPECT_EQ(session.Curves.Items[0].Points.size(), points - 1);
    EXPECT_EQ(session.Curves.Items[1].Points.size(), session.Main.PeakTable[1].Points.size());
    Run("fit-standard");
    const std::vector<SpectrumTemperatures> rows = SessionTemperatures(session);
    // Both groups of the first spectrum carry the note, the cold fit stays valid, and the CSV
    // prints it too.
    const std::string note = "без линий " + std::to_string(line) + ": интенсивность не больше 0";
    EXPECT_EQ(rows[0].Cold.Problem, note);
    EXPECT_EQ(rows[0].Hot.Problem, note);
    EXPECT_TRUE(rows[0].Cold.Valid);
    EXPECT_TRUE(rows[1].Cold.Problem.empty());
    Run("results", {Path("t.csv")});
    EXPECT_NE(Bytes(dir / "t.csv").find(note), std::string::npos);

    // The rule is set on the field, not by the command, so the table keeps its -1; building curves
    // under HighestSample then throws, naming the line and the spectrum.
    session.Main.PeakIntensity.Rule = PeakIntensityRule::HighestSample;
    try {
        Run("curves");
        // Reaching this line means the curves were built.
        FAIL() << "built";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid floating point operation (линия " +
                                             std::to_string(line) + ", спектр \"" + first.Title +
                                             "\")");
    }
}

TEST_F(TemperatureCommands, ContainerSpectraBringTheirRecordingTime) {
    // A container spectrum first, then a text spectrum, so the series has a row with a stamp and
    // one without.
    Run("open", {Path("band.spectrs")});
    Run("add", {Path("band_1.txt")});
    Run("search");
    Run("curves");
    const TemperatureSeries series = SessionTemperatureSeries(session);
    ASSERT_EQ(series.Rows.size(), session.Main.Spectra.size());
    EXPECT_TRUE(series.Rows.front().Stamp.has_value());
    EXPECT_FALSE(series.Rows.back().Stamp.has_value()); // the text spectrum has none
    // clear empties the stamps together with the spectra.
    Run("clear");
    EXPECT_TRUE(session.Main.Stamps.empty());
}

TEST_F(TemperatureCommands, SuggestedGroupsArePrintedAsTheGroupsStep) {
    Fitted();
    out.Results.clear();
    // suggest-groups prints one line in the form of the groups command, from SuggestGroupBreak
    // over the selected curves; hot starts right after cold ends.
    Run("suggest-groups");
    ASSERT_EQ(out.Results.size(), 1U);
    const GroupBreak split =
        SuggestGroupBreak(SelectionCurves(session.Curves, session.CurvesSelection));
    ASSERT_TRUE(split.Found);
    EXPECT_EQ(out.Results[0], "groups 1 " + std::to_string(split.Cold.To) + " " +
                                  std::to_string(split.Hot.From) + " " +
                                  std::to_string(split.Hot.To));
    EXPECT_EQ(split.Hot.From, split.Cold.To + 1);
}

TEST_F(TemperatureCommands, CommandsWithoutCurvesSayWhy) {
    // Without curves each command throws, and neither writes the file.
    for (const char* id : {"results", "temperature-series"}) {
        EXPECT_THROW(Run(id, {Path("x.csv")}), Error) << id;
    }
    EXPECT_THROW(Run("suggest-groups"), Error);
    EXPECT_FALSE(fs::exists(dir / "x.csv"));
}

} // namespace
} // namespace kestrane
