// The temperatures of the cold and hot groups, the lines left out of the fits, and the
// results table as text and CSV.
#include "curves/temperature_results.h"

#include "curves/curves_chart_operations.h"
#include "curves/temperature_curves.h"
#include "fit/line_fit.h"
#include "physics/constants.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// K of line row 1. Row r, counted from 0, has K = kFirstK + r, so 2K runs from 3 at row 0 to 25 at
// row 11. The same value goes to ComputeTemperatures and BoltzmannPoints, to match the 2K the
// synthetic curve builds in.
constexpr float kFirstK = 1.5F;

// k = S = 1 and F(K) = 10 · row²: rows 0 … 4 at `cold` kelvin, rows 5 … 11 at `hot`, joined
// at row 5. Line rows run from 1.
CoefficientTable Coefficients(int count) {
    CoefficientTable table;
    table.ResetToZeros(count);
    for (int r = 0; r < count; ++r) {
        // Row r gets F = 10·(r+1)². That gives 10 … 250 for rows 0 … 4 and 360 … 1440 for rows 5 …
        // 11.
        table.Rows.Edit(static_cast<std::size_t>(r)) = {1, 1, 10.0 * (r + 1) * (r + 1)};
    }
    return table;
}

// I = Z · 2K so that Z = exp(−F c₂ / T).
CurvePeaks TwoTemperatureCurve(const CoefficientTable& table, double cold, double hot,
                               const std::string& title) {
    CurvePeaks peaks;
    peaks.Title = title;
    // This is F(K) of row 5, which is 360. The hot branch starts from the cold line's value here,
    // so ln Z stays continuous and only its slope changes, from −c₂/cold to −c₂/hot.
    const double joinF = table.Rows[5].FK;
    for (int r = 0; r < table.CoefficientCount(); ++r) {
        const double F = table.Rows[static_cast<std::size_t>(r)].FK;
        // Rows 0 … 4 lie on a line through the origin in F. Rows 5 … 11 add (F − 360)·(−c₂/hot) to
        // the cold value at 360, so a straight fit over either group alone gives back the
        // temperature it was built with.
        const double lnZ = r < 5 ? -F * physics::kSecondRadiationConstant / cold
                                 : -joinF * physics::kSecondRadiationConstant / cold -
                                       (F - joinF) * physics::kSecondRadiationConstant / hot;
        // For example, row 0 gives 2·1.5 = 3 and row 5 gives 2·6.5 = 13.
        const double twoK = 2 * (kFirstK + r);
        peaks.Points.push_back({0, std::exp(lnZ) * twoK * 1000, r + 1});
    }
    return peaks;
}

// Both ends are included, and positions along the curve here equal line rows. So the cold group
// holds rows 0 … 4 (5 points) and the hot group rows 5 … 11 (7 points), splitting the curve at its
// join.
TemperatureSettings Groups() {
    TemperatureSettings s;
    s.ColdGroup = {1, 5};
    s.HotGroup = {6, 12};
    return s;
}

TEST(TemperatureResults, BothGroupsOfEveryCurve) {
    const CoefficientTable table = Coefficients(12);
    const std::vector<CurvePeaks> peakTable = {TwoTemperatureCurve(table, 400, 1200, "a"),
                                               TwoTemperatureCurve(table, 600, 3000, "b")};
    const auto rows = ComputeTemperatures(peakTable, table, kFirstK, Groups());
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].Title, "b");
    // Index counts spectra from 1 in their input order.
    EXPECT_EQ(rows[1].Index, 2);
    EXPECT_NEAR(rows[0].Cold.Value, 400, 400 * 1e-5);
    EXPECT_NEAR(rows[0].Hot.Value, 1200, 1200 * 1e-5);
    EXPECT_NEAR(rows[1].Cold.Value, 600, 600 * 1e-5);
    EXPECT_NEAR(rows[1].Hot.Value, 3000, 3000 * 1e-5);
    EXPECT_EQ(rows[0].Cold.Fit.Points, 5);
    EXPECT_EQ(rows[0].Hot.Fit.Points, 7);
    // These are the F(K) ends of rows 6 and 12: 10·6² = 360 and 10·12² = 1440.
    EXPECT_EQ(rows[0].Hot.Fit.FromX, 360);
    EXPECT_EQ(rows[0].Hot.Fit.ToX, 1440);
}

TEST(TemperatureResults, GroupsFitTheChartsOwnPoints) {
    // The group points are the points the standard processing fits, bit for bit, so the
    // table's temperature is the one the legend title's 1/A gives (the table's closed-form
    // line and the title's solver may part in the last bits, never further).
    const CoefficientTable table = Coefficients(12);
    CurvePeaks peaks = TwoTemperatureCurve(table, 400, 1200, "a");
    std::swap(peaks.Points[2], peaks.Points[7]); // peaks need not come in F(K) order
    fit::SeriesModel chart;
    // The chart built from the same peaks is the reference, so its points per range must equal
    // what GroupPoints gives, bit for bit.
    ASSERT_TRUE(BuildCurves(chart, {peaks}, table, kFirstK));
    const auto curve = BoltzmannPoints(peaks, table, kFirstK);
    // {3, 3} adds a one-point group beside the two real ones.
    for (const GroupRange g : {GroupRange{1, 5}, GroupRange{6, 12}, GroupRange{3, 3}}) {
        // The exclusion set is empty, so every point in the range is kept, just as the chart keeps
        // it.
        const fit::PointArray ours = GroupPoints(curve, g, {});
        const fit::PointArray chartPoints = fit::SeriesPointRange(chart.Items[0], g.From, g.To);
        ASSERT_EQ(ours.size(), chartPoints.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].X, chartPoints[i].X);
            EXPECT_EQ(ours[i].Y, chartPoints[i].Y);
        }
    }
    fit::FittedLine title;
    // This fits chart item 0 over positions 6 … 12, the hot group's span, with the chart's own
    // solver.
    ASSERT_TRUE(fit::FitSeriesRange(chart, 0, 6, 12, title));
    const auto rows = ComputeTemperatures({peaks}, table, kFirstK, Groups());
    // InverseA is checked as −1/slope, the reciprocal of the fitted line's negated slope.
    EXPECT_NEAR(rows[0].Hot.InverseA, -1 / title.Slope, 1e-12 * std::abs(1 / title.Slope));
    EXPECT_NEAR(rows[0].Hot.Fit.Intercept, title.Intercept, 1e-12 * std::abs(title.Intercept));
}

TEST(TemperatureResults, GroupOutsideTheCurve) {
    const CoefficientTable table = Coefficients(12);
    TemperatureSettings s = Groups();
    // Position 13 lies past the twelve points, so only the hot group fails and the cold group is
    // still computed.
    s.HotGroup = {6, 13};
    const auto rows =
        ComputeTemperatures({TwoTemperatureCurve(table, 400, 1200, "a")}, table, kFirstK, s);
    EXPECT_TRUE(rows[0].Cold.Valid);
    EXPECT_FALSE(rows[0].Hot.Valid);
    EXPECT_EQ(rows[0].Hot.Problem, kGroupOutsideCurveText);
}

TEST(TemperatureResults, ASpectrumWithoutLnZSpoilsOnlyItsOwnRow) {
    const CoefficientTable table = Coefficients(12);
    std::vector<CurvePeaks> peakTable = {TwoTemperatureCurve(table, 400, 1200, "a"),
                                         TwoTemperatureCurve(table, 600, 3000, "b")};
    // Point 7 is line row 8, which is in the hot group only. Yet the same message must appear on
    // both groups: a failed ln Z spoils the whole row of spectrum a, while spectrum b still gets
    // its temperatures.
    peakTable[0].Points[7].Y = -1; // a peak below the baseline
    const auto rows = ComputeTemperatures(peakTable, table, kFirstK, Groups());
    EXPECT_FALSE(rows[0].Cold.Valid);
    // The message names the line and the spectrum.
    const std::string problem = "Invalid floating point operation (линия " +
                                std::to_string(peakTable[0].Points[7].LineRow) + ", спектр \"a\")";
    EXPECT_EQ(rows[0].Cold.Problem, problem);
    EXPECT_EQ(rows[0].Hot.Problem, problem);
    // The title is still filled in for the spoiled row.
    EXPECT_EQ(rows[0].Title, "a");
    EXPECT_NEAR(rows[1].Cold.Value, 600, 600 * 1e-5);
}

// A blended line 3 reads three times too bright in every spectrum.
std::vector<CurvePeaks> BlendedPeakTable(const CoefficientTable& table) {
    std::vector<CurvePeaks> peakTable = {TwoTemperatureCurve(table, 400, 1200, "a"),
                                         TwoTemperatureCurve(table, 500, 2000, "b")};
    for (CurvePeaks& p : peakTable) {
        // Point 2 is line row 3, which lies in the cold group only, so the blend can bend the cold
        // fit but not the hot one.
        p.Points[2].Y *= 3;
    }
    return peakTable;
}

TEST(LineExclusion, LeavesTheLineOutOfEverySpectrumAndBack) {
    const CoefficientTable table = Coefficients(12);
    const auto peakTable = BlendedPeakTable(table);
    TemperatureSettings s = Groups();
    const auto blended = ComputeTemperatures(peakTable, table, kFirstK, s);
    EXPECT_GT(std::abs(blended[0].Cold.Value - 400), 20);
    EXPECT_GT(blended[0].Cold.Sigma, 1);

    // Toggle returns true when it leaves the line out, and false when it brings the line back, as
    // the second call below shows.
    EXPECT_TRUE(s.Excluded.Toggle(3));
    const auto clean = ComputeTemperatures(peakTable, table, kFirstK, s);
    EXPECT_EQ(clean[0].Cold.LeftOutLines, std::vector<int>{3});
    EXPECT_TRUE(clean[0].Hot.LeftOutLines.empty());
    EXPECT_EQ(clean[0].Hot.GroupFrom, 6);
    EXPECT_EQ(clean[0].Hot.GroupTo, 12);
    for (const auto& [row, cold] : {std::pair{0, 400.0}, std::pair{1, 500.0}}) {
        // The four remaining points lie exactly on the built line, so the temperature comes back
        // and σ falls to about zero in both spectra.
        EXPECT_EQ(clean[row].Cold.Fit.Points, 4);
        EXPECT_NEAR(clean[row].Cold.Value, cold, cold * 1e-5);
        EXPECT_NEAR(clean[row].Cold.Sigma, 0, 1e-2);
        EXPECT_EQ(clean[row].Hot.Value, blended[row].Hot.Value); // line 3 is no hot line
    }

    EXPECT_FALSE(s.Excluded.Toggle(3));
    const auto again = ComputeTemperatures(peakTable, table, kFirstK, s);
    // Bringing the line back restores the blended result exactly, so an exclusion leaves nothing
    // behind.
    EXPECT_EQ(again[0].Cold.Value, blended[0].Cold.Value);
}

TEST(LineExclusion, SurvivesARebuildAndFollowsTheLineNotThePosition) {
    const CoefficientTable table = Coefficients(12);
    TemperatureSettings s = Groups();
    // The exclusion is set before either build and is keyed by line row, not by position.
    s.Excluded.Exclude(3);
    fit::SeriesModel chart;
    auto peakTable = BlendedPeakTable(table);
    ASSERT_TRUE(BuildCurves(chart, peakTable, table, kFirstK));
    const auto before = ComputeTemperatures(peakTable, table, kFirstK, s);

    // A new search: a third spectrum, and line 1 found in none, so line 3 is now point 2.
    peakTable.push_back(TwoTemperatureCurve(table, 700, 2500, "c"));
    peakTable.back().Points[2].Y *= 3;
    for (CurvePeaks& p : peakTable) {
        p.Points.erase(p.Points.begin());
    }
    ASSERT_TRUE(BuildCurves(chart, peakTable, table, kFirstK));
    s.ColdGroup = {1, 4};
    s.HotGroup = {5, 11};
    const auto after = ComputeTemperatures(peakTable, table, kFirstK, s);
    ASSERT_EQ(after.size(), 3U);
    for (const auto& [row, cold] :
         {std::pair{0, 400.0}, std::pair{1, 500.0}, std::pair{2, 700.0}}) {
        EXPECT_EQ(after[row].Cold.Fit.Points, 3) << row;
        EXPECT_NEAR(after[row].Cold.Value, cold, cold * 1e-5) << row;
    }
    EXPECT_NEAR(after[0].Hot.Value, before[0].Hot.Value, 1e-6);
    const auto curve = BoltzmannPoints(peakTable[0], table, kFirstK);
    EXPECT_EQ(curve[1].LineRow, 3);
    EXPECT_EQ(GroupPoints(curve, {1, 4}, s.Excluded).size(), 3U);
}

TEST(LineExclusion, ResidualsShowTheLeftOutPointOffItsLine) {
    const CoefficientTable table = Coefficients(12);
    const auto peakTable = BlendedPeakTable(table);
    TemperatureSettings s = Groups();
    s.Excluded.Exclude(3);
    const auto curve = BoltzmannPoints(peakTable[0], table, kFirstK);
    const auto rows = ComputeTemperatures(peakTable, table, kFirstK, s);
    const auto residuals = GroupResiduals(curve, s.ColdGroup, s.Excluded, rows[0].Cold.Fit);
    ASSERT_EQ(residuals.size(), 5U);
    for (const GroupResidual& r : residuals) {
        if (r.LineRow == 3) {
            EXPECT_TRUE(r.Excluded);
            EXPECT_NEAR(r.Residual, std::log(3.0), 1e-5); // three times too bright
        } else {
            EXPECT_FALSE(r.Excluded);
            EXPECT_NEAR(r.Residual, 0, 1e-5);
        }
    }
    // A range past the last point, or a default fit, gives an empty list rather than a partial
    // one.
    EXPECT_TRUE(GroupResiduals(curve, {1, 13}, s.Excluded, rows[0].Cold.Fit).empty());
    EXPECT_TRUE(GroupResiduals(curve, s.ColdGroup, s.Excluded, {}).empty());
}

SpectrumTemperatures ExactRow() {
    SpectrumTemperatures s;
    s.Index = 1;
    s.Title = "N2+ 391, run \"A\"";
    // The fit has slope −1.5, intercept 1/6 and residuals −1/6, 1/3, −1/6, so one degree of
    // freedom remains and the slope error is √(1/12) ≈ 0.289. That gives T = c₂/1.5 ≈ 0.959, σ ≈
    // 0.18 and R² = 9/(2·42/9) ≈ 0.96429.
    s.Cold = FitTemperature({{0, 0}, {1, -1}, {2, -3}}); // the exact three-point case
    // The points lie exactly on slope −0.002, so T = c₂/0.002 ≈ 719.4, σ is 0 and R² is 1.
    s.Hot = FitTemperature({{0, 2}, {250, 1.5F}, {500, 1}, {1000, 0}});
    return s;
}

TEST(TemperatureTable, TabSeparatedRowsPerGroup) {
    SpectrumTemperatures bad;
    bad.Index = 2;
    bad.Title = "b";
    // The slope is +1.25 with R² ≈ 0.98684: a fit exists, but a slope that is not negative gives
    // no temperature.
    bad.Cold = FitTemperature({{0, 0}, {1, 1}, {2, 2.5F}});
    bad.Hot.Problem = kGroupOutsideCurveText;
    const std::string text = FormatTemperatureTable({ExactRow(), bad});
    // With one degree of freedom, the 95 % slope range −1.5 ± 12.71·0.289 crosses zero, so the
    // upper T is ∞ and the lower is c₂/5.17 ≈ 0.3. A problem text fills the T column: after a real
    // fit, R², the count and the F(K) range stay, while a group with only a problem shows blanks
    // and 0 points.
    EXPECT_EQ(text,
              "Спектр\tГруппа\tT, K\t±σ, K\t95 % интервал, K\tR²\tТочек\tF(K), см⁻¹\n"
              "N2+ 391, run \"A\"\tI\t0.96\t0.18\t0.3 … ∞\t0.96429\t3\t0.00 … 2.00\n"
              "N2+ 391, run \"A\"\tII\t719.4\t0.0\t719.4 … 719.4\t1.00000\t4\t0.00 … 1000.00\n"
              "b\tI\tнаклон не отрицателен\t\t\t0.98684\t3\t0.00 … 2.00\n"
              "b\tII\tгруппа вне точек кривой\t\t\t\t0\t\n");
}

TEST(TemperatureTable, CsvOneRowPerSpectrumReadsBackExactly) {
    const SpectrumTemperatures row = ExactRow();
    const std::string csv = FormatTemperatureCsv({row});
    const std::string header =
        "number,spectrum,T_cold_K,sigma_cold_K,ci95_low_cold_K,ci95_high_cold_K,R2_cold,"
        "points_cold,FK_from_cold_cm-1,FK_to_cold_cm-1,slope_cold,slope_error_cold,problem_cold,"
        "T_hot_K,sigma_hot_K,ci95_low_hot_K,ci95_high_hot_K,R2_hot,points_hot,FK_from_hot_cm-1,"
        "FK_to_hot_cm-1,slope_hot,slope_error_hot,problem_hot\r\n";
    // The CSV uses CRLF line ends and 24 columns: number, title, then the same eleven columns for
    // each group.
    ASSERT_EQ(csv.substr(0, header.size()), header);
    const std::string line = csv.substr(header.size());
    // This is a starts-with check. The title, which holds a comma and quotes, is quoted with its
    // quotes doubled, and T_cold begins 0.959.
    ASSERT_EQ(line.rfind("1,\"N2+ 391, run \"\"A\"\"\",0.959", 0), 0U) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // The cold group's upper end is infinite: an empty field. Numbers read back exactly.
    const std::string cold = line.substr(line.find("\",") + 2);
    std::vector<std::string> fields;
    std::size_t at = 0;
    // It splits on ',' or '\r', and the final '\r' closes the last field, giving 22 fields from
    // T_cold to problem_hot.
    for (std::size_t comma; (comma = cold.find_first_of(",\r", at)) != std::string::npos;
         at = comma + 1) {
        fields.push_back(cold.substr(at, comma - at));
    }
    ASSERT_EQ(fields.size(), 22U);
    EXPECT_EQ(std::stod(fields[0]), row.Cold.Value);
    EXPECT_EQ(std::stod(fields[1]), row.Cold.Sigma);
    EXPECT_EQ(std::stod(fields[2]), row.Cold.Low);
    // The field indices are 3 for ci95_high_cold, 5 for points_cold, 10 for problem_cold, 11 for
    // T_hot and 16 for points_hot.
    EXPECT_EQ(fields[3], "");
    EXPECT_EQ(fields[5], "3");
    EXPECT_EQ(fields[10], "");
    EXPECT_EQ(std::stod(fields[11]), row.Hot.Value);
    EXPECT_EQ(fields[16], "4");
}

TEST(TemperatureTable, CsvIsWrittenWhole) {
    const auto dir = std::filesystem::temp_directory_path() / "kestrane_temperature_csv";
    std::filesystem::create_directories(dir);
    const auto path = dir / "T.csv";
    // The saved file must hold exactly the bytes the formatter produces.
    SaveTemperatureCsv(path, {ExactRow()});
    EXPECT_EQ(text::ReadWholeFile(path), FormatTemperatureCsv({ExactRow()}));
    // A parent directory that does not exist makes the save throw instead of writing part of a
    // file.
    EXPECT_THROW(SaveTemperatureCsv(dir / "missing" / "T.csv", {ExactRow()}), std::exception);
    std::filesystem::remove_all(dir);
}

TEST(TemperatureTable, NumberTextIgnoresTheLocaleAndDropsNegativeZero) {
    // −0.04 rounds to −0.0 at one decimal but prints as 0.0. 1234.56 prints with a point and no
    // grouping, whatever the locale.
    EXPECT_EQ(NumberText(-0.04, 1), "0.0");
    EXPECT_EQ(NumberText(1234.56, 1), "1234.6");
    // A negative digit count still prints 0.1 here.
    EXPECT_EQ(NumberText(0.1, -1), "0.1");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("plain"), "plain");
}

} // namespace
} // namespace kestrane
