// The search of every line in every spectrum gives the same marks on one thread or two.
#include "error.h"
#include "text/number_format.h"
#include "workspace/peak_commands.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrane {
namespace {

struct RandomCase {
    int Spectra;
    int Points;
    int Lines;
    double Tolerance;
    unsigned Seed;
};

// Uneven steps, repeated wavelengths, plateaus, values at and below the floor, and now and
// then points without a wavelength at the end, as containers give.
Spectrum RandomSpectrum(int id, int points, std::mt19937& rng) {
    std::uniform_real_distribution<double> step(0.0, 0.02);
    std::uniform_int_distribution<int> level(-60, 60);
    std::bernoulli_distribution repeat(0.1);
    std::bernoulli_distribution nanTail(0.2);
    Spectrum s;
    s.Id = id * 3 + 1;
    s.Title = std::to_string(id);
    double x = 400.0;
    double y = 0;
    for (int i = 0; i < points; ++i) {
        x += step(rng);
        if (!repeat(rng))
            y = level(rng);
        s.Points.push_back({x, y});
    }
    if (nanTail(rng))
        for (int i = 0; i < 3; ++i)
            s.Points.push_back({std::nan(""), 5.0});
    return s;
}

Workspace RandomWorkspace(const RandomCase& c) {
    std::mt19937 rng(c.Seed);
    Workspace ws;
    ws.PeakTolerance = c.Tolerance;
    // Lines from below the spectra to beyond their end.
    std::uniform_real_distribution<double> wavelength(395.0, 400.0 + c.Points * 0.012);
    std::vector<LineTableRow> rows;
    for (int k = 0; k < c.Lines; ++k)
        rows.push_back({std::to_string(k + 1), text::FormatShortest(wavelength(rng), '.')});
    ws.Lines.Assign(rows);
    ws.LineRange = {1, c.Lines};
    for (int s = 0; s < c.Spectra; ++s)
        ws.Spectra.push_back(RandomSpectrum(s, c.Points, rng));
    return ws;
}

void ExpectSameResult(const Workspace& a, const Workspace& b) {
    ASSERT_EQ(a.PeakMarks.size(), b.PeakMarks.size());
    for (std::size_t s = 0; s < a.PeakMarks.size(); ++s) {
        EXPECT_EQ(a.PeakMarks[s].SpectrumId, b.PeakMarks[s].SpectrumId);
        EXPECT_EQ(a.PeakMarks[s].MarkedPoints, b.PeakMarks[s].MarkedPoints);
        EXPECT_EQ(a.PeakMarks[s].MarkedRows, b.PeakMarks[s].MarkedRows);
    }
    ASSERT_EQ(a.PeakTable.size(), b.PeakTable.size());
    for (std::size_t s = 0; s < a.PeakTable.size(); ++s) {
        EXPECT_EQ(a.PeakTable[s].Title, b.PeakTable[s].Title);
        ASSERT_EQ(a.PeakTable[s].Points.size(), b.PeakTable[s].Points.size());
        for (std::size_t j = 0; j < a.PeakTable[s].Points.size(); ++j) {
            EXPECT_EQ(a.PeakTable[s].Points[j].X, b.PeakTable[s].Points[j].X);
            EXPECT_EQ(a.PeakTable[s].Points[j].Y, b.PeakTable[s].Points[j].Y);
            EXPECT_EQ(a.PeakTable[s].Points[j].LineRow, b.PeakTable[s].Points[j].LineRow);
        }
    }
}

class TwoThreadSearch : public ::testing::TestWithParam<RandomCase> {};

TEST_P(TwoThreadSearch, GivesTheSerialMarksAndTable) {
    Workspace serial = RandomWorkspace(GetParam());
    Workspace two = RandomWorkspace(GetParam());
    Workspace automatic = RandomWorkspace(GetParam());
    SearchPeaks(serial, SearchThreads::Serial);
    SearchPeaks(two, SearchThreads::Two);
    SearchPeaks(automatic);
    ASSERT_EQ(serial.PeakMarks.size(), static_cast<std::size_t>(GetParam().Spectra));
    std::size_t marks = 0;
    for (const SpectrumMarks& m : serial.PeakMarks)
        marks += m.MarkedPoints.size();
    if (GetParam().Spectra > 0 && GetParam().Tolerance > 0) {
        EXPECT_GT(marks, 0U); // the data must give the comparison something to compare
    }
    ExpectSameResult(serial, two);
    ExpectSameResult(serial, automatic);
}

INSTANTIATE_TEST_SUITE_P(
    RandomData, TwoThreadSearch,
    ::testing::Values(RandomCase{0, 100, 10, 0.075, 1},    // no spectra
                      RandomCase{1, 2000, 1, 0.075, 2},    // fewer searches than threads
                      RandomCase{1, 5000, 300, 0.05, 3},   // one spectrum, many chunks
                      RandomCase{3, 3000, 17, 0.075, 4},   // a chunk and one line more
                      RandomCase{7, 1500, 40, 0.3, 5},     // wide windows
                      RandomCase{5, 800, 33, 0.0, 6},      // no window holds a point
                      RandomCase{2, 120'000, 64, 0.075, 7} // above the two-thread threshold
                      ));

TEST(TwoThreadSearch, BadWavelengthLeavesTheSameState) {
    for (const SearchThreads threads : {SearchThreads::Serial, SearchThreads::Two}) {
        Workspace ws = RandomWorkspace({4, 1000, 40, 0.075, 9});
        ws.Lines.SetValue(23, "4l0");
        ws.PeakMarks.push_back({});
        ws.PeakTable.push_back({});
        EXPECT_THROW(SearchPeaks(ws, threads), Error);
        EXPECT_TRUE(ws.PeakMarks.empty());
        EXPECT_EQ(ws.PeakTable.size(), 1U);
    }
}

} // namespace
} // namespace kestrane
