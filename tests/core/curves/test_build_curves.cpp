// BuildCurves on the curves window's chart model.
#include "curves/temperature_curves.h"

#include "error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// Fills `count` rows with k, S and F(K) in field order. Row r has K = 1.5 + r, so k = 2K. For
// example, row 19 gives k = 41, S = 1 and F(K) = 200. `ResetToZeros` runs first so `Edit` has rows
// to write into.
CoefficientTable UnitTable(int count) {
    // Z = 1 at every row (k equals the row's 2K), so y is 0 and x is F(K) = 10 · (r + 1).
    CoefficientTable table;
    table.ResetToZeros(count);
    for (int r = 0; r < count; ++r) {
        table.Rows.Edit(static_cast<std::size_t>(r)) = {2 * (1.5 + r), 1, 10.0 * (r + 1)};
    }
    return table;
}

// Builds one entry with `count` points at 400, 401, … nm, all of the same intensity, on
// consecutive line rows starting at `firstRow`.
CurvePeaks Entry(const std::string& title, Color color, int firstRow, int count,
                 double intensity = 1) {
    CurvePeaks peaks;
    peaks.Title = title;
    peaks.Color = color;
    for (int i = 0; i < count; ++i) {
        peaks.Points.push_back({400.0 + i, intensity, firstRow + i});
    }
    return peaks;
}

// The chart starts with a Line series and a FastLine series, so a test can tell that `BuildCurves`
// replaced them and did not append.
fit::SeriesModel ChartWithOldSeries() {
    fit::SeriesModel chart;
    chart.Append(fit::Series{"old", 5, 0, fit::SeriesKind::Line, true, 1, {{1, 1}}});
    chart.Append(fit::Series{"fit", 5, 12, fit::SeriesKind::FastLine, true, 1, {{1, 1}}});
    return chart;
}

TEST(BuildCurves, OneCurvePerEntryReplacingEverything) {
    fit::SeriesModel chart = ChartWithOldSeries();
    const std::vector<CurvePeaks> table = {
        Entry("a", 0x0000FF, 1, 30), Entry("b", 0x00FF00, 20, 10), Entry("none", 0xFF0000, 1, 0),
        Entry("beyond", 0x123456, 30, 5)};
    // With 24 coefficient rows, "a" (rows 1–30) keeps rows 1–24, "b" (rows 20–29) keeps 20–24, and
    // "beyond" (rows 30–34) keeps none. Every entry still gets its own series.
    ASSERT_TRUE(BuildCurves(chart, table, UnitTable(24), 1.5F));
    ASSERT_EQ(chart.Count(), 4U);
    const std::vector<std::size_t> counts = {24, 5, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        const fit::Series& s = chart.Items[i];
        EXPECT_EQ(s.Title, table[i].Title);
        EXPECT_EQ(s.Color, table[i].Color);
        EXPECT_EQ(s.Kind, fit::SeriesKind::Line);
        EXPECT_EQ(s.Points.size(), counts[i]) << s.Title;
    }
    EXPECT_EQ(chart.Items[1].Points.front().X, 200); // line row 20 uses coefficient row 19
    EXPECT_EQ(chart.Items[1].Points.back().X, 240);
    EXPECT_EQ(chart.Items[0].Points[5].Y, 0);
}

TEST(BuildCurves, EmptyPeakTableEmptiesChartAndReportsIt) {
    fit::SeriesModel chart = ChartWithOldSeries();
    // An empty table returns false and also clears the old series.
    EXPECT_FALSE(BuildCurves(chart, {}, UnitTable(24), 1.5F));
    EXPECT_TRUE(chart.Empty());
    EXPECT_STREQ(kNoPeakDataText, "Отсутствуют данные пиков");
}

// Long tables are built on two threads: the first failing entry in table order still decides
// what stays, even when a later one fails too.
TEST(BuildCurves, FailingPointKeepsEarlierCurvesAndDropsCurrent) {
    struct Case {
        std::size_t entries, failing, alsoFailing;
    };
    // In the first case one entry fails. In the second the earlier failure (170) also comes first
    // in the table. In the third the `alsoFailing` index (30) is the first in table order.
    for (const Case& c : {Case{3, 1, 1}, Case{300, 170, 250}, Case{300, 260, 30}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, failing at " +
                     std::to_string(c.failing));
        const std::size_t first = std::min(c.failing, c.alsoFailing);
        fit::SeriesModel chart = ChartWithOldSeries();
        CoefficientTable coefficients = UnitTable(24);
        // S = 0 at row 4 divides by zero there. Failing entries start at row 1, so their rows 1–5
        // reach it; "ok" entries start at row 5 and never do.
        coefficients.Rows.Edit(3).S = 0; // line row 4
        std::vector<CurvePeaks> table;
        for (std::size_t i = 0; i < c.entries; ++i) {
            const bool fails = i == c.failing || i == c.alsoFailing;
            table.push_back(Entry(fails ? "fails " + std::to_string(i) : "ok",
                                  static_cast<Color>(i + 1), fails ? 1 : 5, 5));
        }
        try {
            BuildCurves(chart, table, coefficients, 1.5F);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Floating point division by zero (линия 4, спектр "
                                             "\"fails " +
                                                 std::to_string(first) + "\")");
        }
        // Exactly the curves before the first failure remain. The old series are gone, and nothing
        // from the failing entry or any later one is kept.
        ASSERT_EQ(chart.Count(), first);
        for (std::size_t i = 0; i < first; ++i) {
            EXPECT_EQ(chart.Items[i].Title, "ok");
            EXPECT_EQ(chart.Items[i].Color, static_cast<Color>(i + 1));
        }
    }
}

} // namespace
} // namespace kestrane
