// "Curves.txt" bytes and the export command's dialog paths.
#include "curves/curves_export.h"

#include "curves/curves_chart_operations.h"
#include "text/atomic_file.h"
#include "workspace/curves_window_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using fit::Series;
using fit::SeriesKind;
using fit::SeriesModel;

// A plain curve with no title or colour. Only its kind and points matter to the export.
Series Curve(std::vector<fit::SeriesPoint> points) {
    Series s;
    s.Kind = SeriesKind::Line;
    s.Points = std::move(points);
    return s;
}

// A fit line, which the export leaves out whatever its tag.
Series FitLine(int tag) {
    Series s;
    s.Kind = SeriesKind::FastLine;
    s.Tag = tag;
    s.Points = {{1, 1}, {2, 2}};
    return s;
}

// The header is F(K) plus one LnZ column per curve, each right-aligned to width 11. X is printed
// with two decimals to width 5, and each y with four decimals to width 10. The second row shows
// −0.00005 printing as −0.0001.
TEST(FormatCurvesExport, TwoCurves) {
    SeriesModel chart;
    chart.Append(Curve({{7.2, 3.912023006}, {22.5, -1.23456}}));
    chart.Append(Curve({{7.2, 10}, {22.5, -0.00005}}));
    EXPECT_EQ(FormatCurvesExport(chart), "F(K)\t       LnZ1\t       LnZ2\r\n"
                                         " 7.20\t    3.9120\t   10.0000\r\n"
                                         "22.50\t   -1.2346\t   -0.0001\r\n");
}

// Columns are numbered by chart position, counting fit lines, so curves at positions 1, 3 and 5
// become LnZ1, LnZ3 and LnZ5. Values wider than their field are printed whole rather than cut.
TEST(FormatCurvesExport, FitLinesLeftOutAndNumberingByChartPosition) {
    SeriesModel chart;
    chart.Append(Curve({{1234.567, 1}}));
    chart.Append(FitLine(12));
    chart.Append(Curve({{1, 2}}));
    chart.Append(FitLine(3));
    chart.Append(Curve({{1, 123456.78912}}));
    EXPECT_EQ(FormatCurvesExport(chart), "F(K)\t       LnZ1\t       LnZ3\t       LnZ5\r\n"
                                         "1234.57\t    1.0000\t    2.0000\t123456.7891\r\n");
}

// The row count follows the first series. A shorter curve fills its missing rows with "--"
// right-aligned to width 10, and a longer curve's extra points are dropped.
TEST(FormatCurvesExport, ShorterCurveGetsDashes) {
    SeriesModel chart;
    chart.Append(Curve({{1, 1}, {2, 2}, {3, 3}}));
    chart.Append(Curve({{1, 5}}));
    chart.Append(Curve({{1, 6}, {2, 7}, {3, 8}, {4, 9}})); // its fourth point has no row
    EXPECT_EQ(FormatCurvesExport(chart), "F(K)\t       LnZ1\t       LnZ2\t       LnZ3\r\n"
                                         " 1.00\t    1.0000\t    5.0000\t    6.0000\r\n"
                                         " 2.00\t    2.0000\t        --\t    7.0000\r\n"
                                         " 3.00\t    3.0000\t        --\t    8.0000\r\n");
}

TEST(FormatCurvesExport, AfterStandardProcessingAndRemovalOfFirstCurve) {
    SeriesModel chart;
    for (int c = 0; c < 3; ++c) {
        std::vector<fit::SeriesPoint> points;
        for (int n = 1; n <= 23; ++n) {
            points.push_back({10.0 * n, 100.0 - n * (c + 1)});
        }
        chart.Append(Curve(points));
    }
    chart.Items[0].Points.Edit()[0].X = 5; // the x column comes from the first series
    StandardProcessing(chart, CurvesWindowState{}, '.');
    ASSERT_EQ(chart.Count(), 9U);
    std::string text = FormatCurvesExport(chart);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "F(K)\t       LnZ1\t       LnZ2\t       LnZ3");
    EXPECT_EQ(text.substr(text.find("\r\n") + 2, 5), " 5.00");
    RemoveSeries(chart, 0);
    text = FormatCurvesExport(chart);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "F(K)\t       LnZ1\t       LnZ2");
    EXPECT_EQ(text.substr(text.find("\r\n") + 2, 5), "10.00");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
}

// Each save dialog spec and each message text is recorded. SaveFile returns the preset answer,
// where nullopt acts as a cancel, and every other prompt returns nullopt.
class ScriptedPrompts : public Prompts {
public:
    std::optional<FileChoice> answer;
    std::vector<FileDialogSpec> dialogs;
    std::vector<std::string> informations;

    void Message(MessageKind, const std::string& text) override { informations.push_back(text); }
    std::optional<std::string> InputQuery(const std::string&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> OpenFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<FileChoice> SaveFile(const FileDialogSpec& dialog) override {
        dialogs.push_back(dialog);
        return answer;
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
};

TEST(ExportCurves, DialogCancelAndWrite) {
    ScriptedPrompts prompts;
    // With no series at all, the export returns false before opening any dialog or showing a
    // message.
    EXPECT_FALSE(ExportCurves(SeriesModel{}, prompts)); // no series: nothing at all
    EXPECT_TRUE(prompts.dialogs.empty());
    EXPECT_TRUE(prompts.informations.empty());

    SeriesModel chart;
    chart.Append(Curve({{1, 2}}));
    // A cancelled dialog returns false and shows exactly one message.
    EXPECT_FALSE(ExportCurves(chart, prompts));
    ASSERT_EQ(prompts.dialogs.size(), 1U);
    EXPECT_EQ(prompts.dialogs[0].Title, "Сохранить пики как");
    EXPECT_EQ(prompts.dialogs[0].Filter, "Text Files (*.txt)|*.txt");
    EXPECT_EQ(prompts.dialogs[0].DefaultExt, "*.txt");
    EXPECT_EQ(prompts.dialogs[0].FileName, "Curves.txt");
    EXPECT_EQ(prompts.informations, std::vector<std::string>{"Сохранение не произведено!"});

    const auto dir = std::filesystem::temp_directory_path() / "kestrane_curves_export";
    std::filesystem::create_directories(dir);
    // Once a path is chosen, the export writes exactly FormatCurvesExport's bytes there and
    // returns true.
    prompts.answer = FileChoice{(dir / "Curves.txt").string(), 1};
    EXPECT_TRUE(ExportCurves(chart, prompts));
    EXPECT_EQ(text::ReadWholeFile(dir / "Curves.txt"), FormatCurvesExport(chart));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kestrane
