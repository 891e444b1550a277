// The probe-analysis commands on a session: the smoothing window reaches the derivatives, the
// energy zero reaches "Развернуть", the settings refuse what cannot work, and the parameter
// rows of the example sweeps give back the temperature they were made with (2 eV).
#include "error.h"
#include "iv/probe_table.h"
#include "text/atomic_file.h"
#include "workspace/command_table.h"
#include "workspace/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane {
namespace {

class RecordingOutput : public CommandOutput {
public:
    std::vector<std::string> Results, Notes;
    void Status(const std::string&) override {}
    void Result(const std::string& text) override { Results.push_back(text); }
    void Note(const std::string& text) override { Notes.push_back(text); }
};

std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, by);) {
        fields.push_back(f);
    }
    return fields;
}

class ProbeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("kestrane_probe_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sweeps");
        for (const char* name : {"probe_1.csv", "probe_2.csv"}) {
            fs::copy_file(fs::path(KESTRANE_EXAMPLES) / name, dir / "sweeps" / name);
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Run(std::string_view id, const std::vector<std::string>& args = {}) {
        RunCommand(session, MakeCall(id, args), out);
    }
    // The column named `name` of the tab-separated rows printed last, one value per curve.
    std::vector<double> Column(const std::string& name) const {
        const std::vector<std::string> header = Split(out.Results.at(0), '\t');
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << name;
        std::vector<double> values;
        for (std::size_t i = 1; i < out.Results.size(); ++i) {
            values.push_back(std::stod(Split(out.Results[i], '\t').at(at - header.begin())));
        }
        return values;
    }

    fs::path dir;
    Session session;
    RecordingOutput out;
};

TEST_F(ProbeCommands, WindowReachesTheDerivativesAndAShortCurveNamesTheLargestWindow) {
    Run("iv-process", {Path("sweeps/probe_1.csv")});
    const fit::SeriesModel raw = session.IV;
    Run("iv-diff2");
    const std::vector<fit::SeriesPoint> wide = session.IV.Items.at(0).Points;

    session.IV = raw;
    session.IVState = {};
    Run("iv-window", {"101", "2"});
    EXPECT_EQ(session.Probe.Smoothing.Window, 101);
    EXPECT_EQ(session.Probe.Smoothing.PolynomialOrder, 2);
    Run("iv-diff2");
    const std::vector<fit::SeriesPoint>& narrow = session.IV.Items.at(0).Points;
    ASSERT_EQ(narrow.size(), wide.size());
    double largestChange = 0;
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        largestChange = std::max(largestChange, std::abs(narrow[i].Y - wide[i].Y));
    }
    EXPECT_GT(largestChange, 0);

    session.IV = raw;
    session.IVState = {};
    const std::size_t points = raw.Items.at(0).Points.size();
    Run("iv-window", {std::to_string(points + 100), "3"});
    try {
        Run("iv-diff1");
        FAIL() << "a window longer than the curve was used";
    } catch (const Error& e) {
        const std::string largest =
            points % 2 == 1 ? std::to_string(points) : std::to_string(points - 1);
        EXPECT_NE(std::string(e.what()).find(largest), std::string::npos) << e.what();
    }
    // The refused command left the chart alone.
    EXPECT_EQ(session.IV.Items.at(0).Points.size(), points);
}

TEST_F(ProbeCommands, SettingsRefuseWhatCannotWorkAndKeepTheirValue) {
    struct Case {
        const char* id;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"iv-window", {"3", "3"}},
        {"iv-window", {"500", "0"}},
        {"iv-window", {"500", "6"}},
        {"iv-energy-zero", {"Vp"}},
        {"iv-energy-zero", {""}},
        {"probe-area", {"0"}},
        {"probe-area", {"-1e-6"}},
        {"gas", {"Ar", "0"}},
        {"gas", {"", "40"}},
        {"iv-te-range", {"2", "2"}},
        {"iv-params-files", {Path("out.csv"), Path("nowhere")}},
    };
    for (const Case& c : cases) {
        const Session before = session;
        EXPECT_THROW(Run(c.id, c.args), Error) << c.id;
        EXPECT_EQ(session.Probe.Smoothing.Window, before.Probe.Smoothing.Window) << c.id;
        EXPECT_EQ(session.Probe.ProbeArea, before.Probe.ProbeArea) << c.id;
        EXPECT_EQ(session.Probe.IonMass, before.Probe.IonMass) << c.id;
        EXPECT_EQ(session.IVEnergyZero, before.IVEnergyZero) << c.id;
        EXPECT_FALSE(session.Probe.TeFitRange.has_value()) << c.id;
    }
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

TEST_F(ProbeCommands, ParameterRowsOfTheExampleSweepsGiveTheirTemperature) {
    Run("iv-process", {Path("sweeps/probe_1.csv")});
    Run("iv-process", {Path("sweeps/probe_2.csv")});
    Run("iv-params", {Path("params.csv")});
    ASSERT_EQ(out.Results.size(), 3U);
    for (double te : Column("Te (эВ)")) {
        EXPECT_NEAR(te, 2.0, 0.06);
    }
    for (double vp : Column("Vp (В)")) {
        EXPECT_NEAR(vp, 5.0, 0.05);
    }
    EXPECT_TRUE(fs::exists(dir / "params.csv"));

    // The settings reach the rows: a fixed range is the one fitted, the area scales ne.
    const double ne = Column("ne (м^-3)").at(0);
    out.Results.clear();
    Run("iv-te-range", {"3", "0"});
    Run("probe-area", {"2e-6"});
    Run("iv-params", {Path("params.csv")});
    EXPECT_EQ(Column("Te от (В)").at(0), 0);
    EXPECT_EQ(Column("Te до (В)").at(0), 3);
    EXPECT_NEAR(Column("ne (м^-3)").at(0), ne / 2, ne * 1e-5);
}

TEST_F(ProbeCommands, FolderOfSweepsGivesOneRowPerFile) {
    std::ofstream(dir / "sweeps" / "broken.csv") << "not a sweep\n";
    Run("iv-params-files", {Path("rows.csv"), Path("sweeps")});
    std::ifstream in(dir / "rows.csv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[1].rfind("broken,", 0), 0U) << lines[1];
    EXPECT_EQ(lines[2].rfind("probe_1,", 0), 0U) << lines[2];
    EXPECT_EQ(lines[3].rfind("probe_2,", 0), 0U) << lines[3];
    // The failure is told, and of the good rows only their flags: the example sweeps are
    // drawn in arbitrary units, so their Bohm ni and ne disagree.
    ASSERT_EQ(out.Notes.size(), 4U);
    EXPECT_EQ(out.Notes[0].rfind("broken: ", 0), 0U) << out.Notes[0];
    EXPECT_EQ(out.Notes[1], "probe_1: ne и ni различаются больше чем вдвое") << out.Notes[1];
}

// The files are shared between two threads: the table is still the one a loop over the files
// in order writes, byte for byte, failures in their places.
TEST_F(ProbeCommands, ManyFilesGiveTheRowsOfOneLoopInFileOrder) {
    fs::create_directories(dir / "many");
    for (int i = 0; i < 12; ++i) {
        const std::string name = "s" + std::to_string(10 + i) + ".csv";
        if (i % 5 == 2) {
            std::ofstream(dir / "many" / name) << "not a sweep\n";
        } else {
            fs::copy_file(dir / "sweeps" / (i % 2 == 0 ? "probe_1.csv" : "probe_2.csv"),
                          dir / "many" / name);
        }
    }
    const std::vector<fs::path> sources = {dir / "sweeps" / "probe_2.csv", dir / "many"};
    Run("iv-params-files", {Path("rows.csv"), sources[0].string(), sources[1].string()});
    iv::WriteProbeTableCsv(
        dir / "loop.csv",
        iv::AnalyseSweepFiles(sources, session.Probe, session.Main.WorkspaceDecimalSeparator));
    EXPECT_EQ(text::ReadWholeFile(dir / "rows.csv"), text::ReadWholeFile(dir / "loop.csv"));
    // Two failures, a flag note for each of the 11 good rows (their Bohm ni and ne disagree)
    // and the count.
    EXPECT_EQ(out.Notes.size(), 14U);
}

TEST_F(ProbeCommands, EnergyZeroAtThePlasmaPotentialMovesTheMirror) {
    Run("iv-process", {Path("sweeps/probe_1.csv")});
    Run("iv-params", {Path("params.csv")});
    const double vp = Column("Vp (В)").at(0);
    const double firstX = session.IV.Items.at(0).Points.front().X;
    Run("iv-diff2");
    Run("iv-energy-zero", {"vp"});
    Run("iv-mirror");
    // Mirrored X = zero - V: the largest is zero minus the sweep's first voltage.
    EXPECT_NEAR(session.IV.Items.at(0).Points.back().X + firstX, vp, 0.05);
}

} // namespace
} // namespace kestrane
