#include "workspace/chart_commands.h"
#include "workspace/mark_drag.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

namespace {

using kestrane::MarkDrag;
using kestrane::SpectrumPoint;

std::vector<SpectrumPoint> Line(std::initializer_list<double> xs) {
    std::vector<SpectrumPoint> points;
    double y = 10;
    for (double x : xs) {
        points.push_back({x, y});
        y += 1.5;
    }
    return points;
}

struct WalkCase {
    std::size_t Start;
    double X;
    std::size_t Expected;
};

class WalkMarkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkMarkTest, MovesToTheNeighbourInTheDragDirection) {
    const auto points = Line({400.0, 400.5, 401.0, 401.0, 401.5, 402.0});
    const WalkCase& c = GetParam();
    EXPECT_EQ(kestrane::WalkMark(points, c.Start, c.X), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkMarkTest,
    ::testing::Values(WalkCase{1, 400.7, 2},   // right: first point at or right of x
                      WalkCase{4, 400.7, 1},   // left: last point at or left of x
                      WalkCase{1, 400.5, 1},   // on the point itself: stays
                      WalkCase{0, 401.0, 2},   // equal wavelengths: the first of them moving right
                      WalkCase{5, 401.0, 3},   // and the last of them moving left
                      WalkCase{2, 999.0, 5},   // beyond the last point: stops there
                      WalkCase{3, -5.0, 0},    // before the first point: stops there
                      WalkCase{9, 401.2, 3})); // an index past the end starts from the last

TEST(MoveHeldMark, UpdatesTheMarkOfTheHeldSpectrumOnly) {
    kestrane::Workspace ws;
    kestrane::Spectrum a;
    a.Id = 3;
    a.Points = Line({1, 2, 3, 4});
    kestrane::Spectrum b = a;
    b.Id = 7;
    ws.Spectra = {a, b};
    // The marks list is in a different order from the set: the id decides.
    ws.PeakMarks = {{{1, 2}, {1, 2}, 7}, {{1}, {1}, 3}};
    MarkDrag drag{true, 1, 2};
    EXPECT_TRUE(kestrane::MoveHeldMark(ws, drag, 3.6));
    EXPECT_EQ(drag.PointIndex, 3);
    EXPECT_EQ(ws.PeakMarks[0].MarkedPoints, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(ws.PeakMarks[1].MarkedPoints, (std::vector<std::size_t>{1}));
}

TEST(MoveHeldMark, RefusesWhatIsNotHeldOrNotMarked) {
    kestrane::Workspace ws;
    kestrane::Spectrum a;
    a.Id = 0;
    a.Points = Line({1, 2, 3});
    ws.Spectra = {a};
    ws.PeakMarks = {{{1}, {1}, 0}};
    const MarkDrag cases[] = {{false, 0, 1}, {true, 1, 1}, {true, -1, 1}, {true, 0, 2}};
    for (MarkDrag drag : cases) {
        EXPECT_FALSE(kestrane::MoveHeldMark(ws, drag, 2.9));
        EXPECT_EQ(ws.PeakMarks[0].MarkedPoints, (std::vector<std::size_t>{1}));
    }
}

TEST(MarkText, RoundsHalvesToEvenForMarkedPointsOnly) {
    kestrane::Workspace ws;
    kestrane::Spectrum s;
    s.Id = 4;
    s.Points = {{1, 12.5}, {2, 13.5}, {3, 99.0}, {4, 1234.49}};
    ws.Spectra = {s};
    ws.PeakMarks = {{{0, 1, 3}, {1, 2, 3}, 4}, {{2}, {1}, 5}};
    EXPECT_EQ(kestrane::MarkText(ws, s, 0), "12");
    EXPECT_EQ(kestrane::MarkText(ws, s, 1), "14");
    EXPECT_EQ(kestrane::MarkText(ws, s, 2), ""); // marked, but for another spectrum's id
    EXPECT_EQ(kestrane::MarkText(ws, s, 3), "1234");
    EXPECT_EQ(kestrane::MarkText(ws, s, 17), "");
}

TEST(RemoveSpectrumAt, DropsTheSpectrumAndItsFirstMarksEntry) {
    kestrane::Workspace ws;
    for (int id : {0, 1, 2}) {
        kestrane::Spectrum s;
        s.Id = id;
        ws.Spectra.push_back(s);
        ws.PeakMarks.push_back({{static_cast<std::size_t>(id)}, {1}, id});
    }
    ws.NextSpectrumId = 3;
    kestrane::RemoveSpectrumAt(ws, 1);
    ASSERT_EQ(ws.Spectra.size(), 2U);
    EXPECT_EQ(ws.Spectra[0].Id, 0);
    EXPECT_EQ(ws.Spectra[1].Id, 2);
    ASSERT_EQ(ws.PeakMarks.size(), 2U);
    EXPECT_EQ(ws.PeakMarks[0].SpectrumId, 0);
    EXPECT_EQ(ws.PeakMarks[1].SpectrumId, 2);
    EXPECT_EQ(ws.NextSpectrumId, 3);
    kestrane::RemoveSpectrumAt(ws, 5);
    EXPECT_EQ(ws.Spectra.size(), 2U);
}

} // namespace
