// kestrane-batch end to end on the example band: the exports are the files the windows write
// for the same commands, and the fit titles give back the temperatures the spectra were made
// with.
#include "batch_runner.h"

#include "curves/band_model.h"
#include "curves/coefficient_table.h"
#include "curves/curves_commands.h"
#include "curves/curves_export.h"
#include "curves/temperature_curves.h"
#include "peaks/exports.h"
#include "peaks/line_table.h"
#include "peaks/stats_compute.h"
#include "spectra/spectrs_reader.h"
#include "spectra/text_spectrum.h"
#include "text/cp1251.h"
#include "workspace/peak_commands.h"
#include "workspace/spectrum_loading.h"
#include "workspace/stats_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

// The command words of one batch run, each command followed by its arguments. Reference below
// repeats the same steps through the core, so a change here needs the same change there. For
// example, "stats-ratio 1.5 1 2" is the derived column "1.5*[1]/[2]".
const std::vector<std::string> kSession = {"tolerance",
                                           "0.02",
                                           "open",
                                           "band_1.txt",
                                           "add",
                                           "band_2.txt",
                                           "add",
                                           "band_3.txt",
                                           "add",
                                           "band.spectrs",
                                           "search",
                                           "stats-pick",
                                           "3",
                                           "stats-pick",
                                           "12",
                                           "stats-ratio",
                                           "1.5",
                                           "1",
                                           "2",
                                           "stats-average",
                                           "export-peaks",
                                           "Peaks.txt",
                                           "export-peaks-origin",
                                           "PeaksForOrigin.txt",
                                           "export-stats",
                                           "Stats.txt",
                                           "curves",
                                           "fit-standard",
                                           "export-curves",
                                           "Curves.txt"};

// The temperatures the examples were made with, in the order the session loads them.
struct Expected {
    // Checked against the fit titled "I" of each spectrum.
    double Cold;
    // Checked against the fit titled "II" of each spectrum.
    double Hot;
};
// Five entries: the three band_N.txt files, then the two columns band.spectrs brings.
// FitTitlesGiveBackTheTemperatures reads entry i/2 for printed title i, two titles per spectrum.
const Expected kTemperatures[] = {{300, 2000}, {400, 2500}, {500, 3000}, {350, 2200}, {450, 2800}};

// The session runs once for the whole suite, and every TEST_F here reads the same folder_ and
// result_. A test that needs its own run makes its own ScratchFolder.
class BatchSpectra : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("LC_ALL", "C", 1);
        folder_ = new ScratchFolder();
        // Run finishes before any test body starts. Tests that need a successful run check
        // result_->Exit first.
        result_ = new BatchResult(folder_->Run(kSession));
    }
    static void TearDownTestSuite() {
        // Deleted in the reverse order of creation: the result first, then the folder it was run
        // in.
        delete result_;
        delete folder_;
    }
    static ScratchFolder* folder_;
    static BatchResult* result_;
};
// Null until SetUpTestSuite, and again only after the suite has ended.
ScratchFolder* BatchSpectra::folder_ = nullptr;
BatchResult* BatchSpectra::result_ = nullptr;

// The same commands through the core, in the order the main window's handlers run them.
struct Reference {
    // Holds the workspace as it stands after the last stats step. The exports and fit titles are
    // compared against it.
    Workspace ws;
    fit::SeriesModel curves;
    explicit Reference(const fs::path& dir) {
        // Reads the line table from the same scratch folder the batch run used.
        LoadLineTable(dir / "TableValues.txt", ws);
        // Set before any spectrum is loaded, as "tolerance 0.02" comes first in kSession.
        ws.PeakTolerance = 0.02;
        // Stands for "open": the workspace starts empty before the first spectrum.
        ResetAll(ws);
        EXPECT_TRUE(LoadTextSpectrum(ws, dir / "band_1.txt"));
        for (const char* file : {"band_2.txt", "band_3.txt"}) {
            // Each "add" clears the peak marks before the next spectrum is loaded. The container
            // load below gets the same step.
            ClearPeakMarks(ws);
            EXPECT_TRUE(LoadTextSpectrum(ws, dir / file));
        }
        ClearPeakMarks(ws);
        // One call brings two spectra, taking the count from 3 to 5.
        LoadContainerSpectra(ws, dir / "band.spectrs");
        SearchPeaks(ws);
        EXPECT_TRUE(CommitLineInStats(ws, "3"));
        EXPECT_TRUE(CommitLineInStats(ws, "12"));
        // Both derived columns are built with '.' as the decimal separator.
        AddDerivedColumn(ws.Stats, ws.PeakTable, "1.5*[1]/[2]", '.');
        AddDerivedColumn(ws.Stats, ws.PeakTable, "Average", '.');
        CoefficientTable table;
        EXPECT_TRUE(LoadCoefficients(dir / "Coeffs.txt", table));
        // The curves come from the peak table and Coeffs.txt. ws.FirstK is passed through as the
        // workspace holds it.
        EXPECT_TRUE(BuildCurves(curves, ws.PeakTable, table, ws.FirstK));
        // An empty Problem means the standard processing, run with a default window state, went
        // through.
        EXPECT_TRUE(StandardProcessing(curves, CurvesWindowState{}, '.').Problem.empty());
    }
};

// Checks the status lines printed for tolerance, open and the adds. out[2] is left unchecked.
TEST_F(BatchSpectra, SessionSucceedsWithStatusTexts) {
    ASSERT_EQ(result_->Exit, 0) << result_->Err;
    const std::vector<std::string> out = Lines(result_->Out);
    // Five lines are needed before out[4] can be indexed.
    ASSERT_GE(out.size(), 5U);
    EXPECT_EQ(out[0], "Погрешность: 0.02");
    EXPECT_EQ(out[1], "Спектров загружено: 1");
    EXPECT_EQ(out[3], "Спектров загружено: 3");
    EXPECT_EQ(out[4], "Спектров загружено: 5"); // the container brings two columns
}

TEST_F(BatchSpectra, ExportsAreTheFilesTheWindowsWrite) {
    ASSERT_EQ(result_->Exit, 0) << result_->Err;
    // Built after the batch run, from the same folder, so both read identical inputs.
    const Reference ref(folder_->Path());
    // The core writes UTF-8 text. The batch files are compared after converting it to CP1251, byte
    // for byte.
    const std::map<std::string, std::string> expected = {
        {"Peaks.txt", text::Utf8ToCp1251(PeaksFileText(ref.ws.PeakTable))},
        {"PeaksForOrigin.txt", text::Utf8ToCp1251(PeaksForOriginFileText(ref.ws.PeakTable))},
        {"Stats.txt", text::Utf8ToCp1251(StatsFileText(ref.ws.Stats))},
        {"Curves.txt", text::Utf8ToCp1251(FormatCurvesExport(ref.curves))},
    };
    for (const auto& [name, bytes] : expected) {
        // The file name goes into the failure message so a mismatch names its export.
        EXPECT_EQ(ReadBytes(*folder_ / name), bytes) << name;
    }
    // The statistics: two line rows, five spectra, the ratio and the average.
    const std::string stats = ReadBytes(*folder_ / "Stats.txt");
    // In CP1251 each Cyrillic letter is one byte: space, N, space, five letters and a tab make 9
    // bytes.
    EXPECT_EQ(stats.substr(0, 9), text::Utf8ToCp1251(" N линии\t"));
    EXPECT_NE(stats.find("1.5*[1]/[2]\t Average\r\n3\t"), std::string::npos);
}

// Reads only files on disk: band_1.txt and TableValues.txt from the folder, and Peaks.txt from the
// shared run.
TEST_F(BatchSpectra, PeaksAreTheLineSamplesOfTheSpectrum) {
    // Lines lie on samples and stand far above the noise, so each peak is the sample at the
    // line's wavelength: read both from the text files themselves.
    std::map<std::string, std::string> sample;
    {
        const std::string spectrum = ReadBytes(*folder_ / "band_1.txt");
        for (const std::string& line : Lines(spectrum)) {
            // Rows of band_1.txt are "x<TAB>y", and Lines leaves a trailing '\r' on each.
            const auto tab = line.find('\t');
            // The length drops the tab and that '\r'. For "320.000\t15.5\r": size 13, tab 7,
            // substr(8, 4) gives "15.5". The keys stay as the file writes them.
            sample[line.substr(0, tab)] = line.substr(tab + 1, line.size() - tab - 2);
        }
    }
    const std::vector<std::string> wavelengths = Lines(ReadBytes(*folder_ / "TableValues.txt"));
    const std::vector<std::string> peaks = Lines(ReadBytes(*folder_ / "Peaks.txt"));
    // Peaks.txt has a title line before the peaks, so it must be longer than the wavelength list.
    ASSERT_GT(peaks.size(), wavelengths.size());
    // The title line is the spectrum's file name between dashes. It ends in two backslashes and
    // the '\r' Lines leaves.
    EXPECT_EQ(peaks[0], "//--------------------band_1.txt--------------------\\\\\r");
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        const double lambda = std::stod(wavelengths[i]);
        char key[32];
        // Three decimals, so the key must match the text of the spectrum file. The ASSERT below
        // stops the test if it does not.
        std::snprintf(key, sizeof key, "%.3f", lambda);
        ASSERT_TRUE(sample.count(key)) << key;
        // i + 1 skips the title line. Peak i must sit at wavelength i of the table.
        const std::string& row = peaks[i + 1];
        const double peakX = std::stod(row.substr(0, row.find('\t')));
        const double peakY = std::stod(row.substr(row.find('\t') + 1));
        EXPECT_NEAR(peakX, lambda, 0.005) << i;
        EXPECT_NEAR(peakY, std::stod(sample[key]), 0.006) << i;
    }
}

TEST_F(BatchSpectra, FitTitlesGiveBackTheTemperatures) {
    ASSERT_EQ(result_->Exit, 0) << result_->Err;
    const Reference ref(folder_->Path());
    std::vector<std::string> printed;
    for (const std::string& line : Lines(result_->Out)) {
        // Only fit lines carry "y=-Ax+B". Status lines are dropped.
        if (line.find("y=-Ax+B") != std::string::npos) {
            printed.push_back(line);
        }
    }
    std::vector<std::string> windowTitles;
    for (const fit::Series& s : ref.curves.Items) {
        // Only the series standard processing tagged as fits give titles.
        if (s.Tag == kStandardFitTag) {
            windowTitles.push_back(s.Title);
        }
    }
    EXPECT_EQ(printed, windowTitles);
    // Two fits for each of the five spectra.
    ASSERT_EQ(printed.size(), 10U);
    // T = (1/A) · hc/k. The coefficient file keeps k to two decimals and F(K) to whole
    // numbers, and the spectra carry noise: 3 % covers both.
    const std::string marker = " : y=-Ax+B; 1/A= ";
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const std::size_t at = printed[i].find(marker);
        ASSERT_NE(at, std::string::npos) << printed[i];
        // The number after the marker is 1/A. Multiplying by kSecondRadiationConstant gives T in
        // the same units as kTemperatures.
        const double T =
            std::stod(printed[i].substr(at + marker.size())) * kSecondRadiationConstant;
        // Even i is the cold fit, odd i the hot. For example, i = 3 reads kTemperatures[1].Hot =
        // 2500 and expects the title "II".
        const Expected& e = kTemperatures[i / 2];
        const double truth = i % 2 == 0 ? e.Cold : e.Hot;
        EXPECT_EQ(printed[i].substr(0, at), i % 2 == 0 ? "I" : "II");
        // A ratio test, so the same 3 % holds at 300 K and at 3000 K.
        EXPECT_NEAR(T / truth, 1, 0.03) << printed[i];
    }
}

TEST_F(BatchSpectra, WorkingFilesAreReadButNeverWritten) {
    // A folder of its own, so this run cannot disturb the shared session's files.
    ScratchFolder clean;
    const std::string lines = ReadBytes(clean / "TableValues.txt");
    const std::string coeffs = ReadBytes(clean / "Coeffs.txt");
    // With -q the output holds only the fit line.
    const BatchResult r =
        clean.Run({"-q", "open", "band_1.txt", "search", "curves", "fit-visible"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // 24 lines from TableValues.txt, curves from Coeffs.txt: one whole-curve fit.
    EXPECT_EQ(Lines(r.Out).size(), 1U);
    // rfind at position 0 checks the prefix: a whole-curve fit carries no group label.
    EXPECT_EQ(r.Out.rfind("y=-Ax+B; 1/A= ", 0), 0U) << r.Out;
    // Both working files must come back byte-identical after the run.
    EXPECT_EQ(ReadBytes(clean / "TableValues.txt"), lines);
    EXPECT_EQ(ReadBytes(clean / "Coeffs.txt"), coeffs);
}

// "groups 1 8 12 24" sets the groups and "fit-hot" follows. With -q only fit lines are printed.
TEST_F(BatchSpectra, GroupsAndHotGroupFits) {
    ScratchFolder folder;
    const BatchResult r = folder.Run({"-q", "tolerance", "0.02", "open", "band_1.txt", "search",
                                      "curves", "groups", "1", "8", "12", "24", "fit-hot"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<std::string> out = Lines(r.Out);
    ASSERT_EQ(out.size(), 3U) << r.Out;
    EXPECT_EQ(out[0].rfind("I : ", 0), 0U);
    EXPECT_EQ(out[1].rfind("II : ", 0), 0U);
    EXPECT_EQ(out[2], out[1]); // the hot group alone gives the same line
}

TEST(BatchExamples, MakeExamplesRegeneratesTheCommittedSet) {
    // The run writes into this folder. Each example file found in KESTRANE_EXAMPLES is then looked
    // up in it.
    ScratchFolder fresh(false);
    const BatchResult r = fresh.Run({"-q", "make-examples", "."});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(KESTRANE_EXAMPLES)) {
        // The README is in the examples directory but is not written by make-examples.
        if (entry.path().filename() == "README.md") {
            continue;
        }
        ++files;
        EXPECT_EQ(ReadBytes(fresh / entry.path().filename().string()), ReadBytes(entry.path()))
            << entry.path();
    }
    // The file count guards against an example being left out of the loop's check.
    EXPECT_EQ(files, 8);
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(fresh.Path())) {
        total += entry.file_size();
    }
    // Sums the sizes of everything make-examples wrote. The total must stay under a million bytes.
    EXPECT_LT(total, 1'000'000U);
}

} // namespace
} // namespace kestrane::clitest
