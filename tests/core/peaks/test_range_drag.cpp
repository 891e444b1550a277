// Dragging the boundaries of the active line range.
#include "error.h"
#include "peaks/range_drag.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

// A move to this row stands for the mouse leaving the table, as in MoveOffTableCancels.
constexpr int kRows = 6; // title row and lines 1 … 5
constexpr int kNoRow = -1;

struct DragCase {
    const char* Name;
    ActiveLineRange Start;
    int PressRow;
    std::vector<int> MoveRows;
    int ReleaseRow; // kLeave: the mouse leaves the table instead
    bool Search;
    ActiveLineRange End;
};

// Set apart from kNoRow and from every table row so that it only selects the leave path.
constexpr int kLeave = -100;

class RangeDragTest : public ::testing::TestWithParam<DragCase> {};

// Press, then each move, then release or leave. Only a release can ask for a search.
TEST_P(RangeDragTest, EndsInTheExpectedRange) {
    const DragCase& c = GetParam();
    ActiveLineRange range = c.Start;
    RangeDragState drag;
    RangeDragPress(drag, range, c.PressRow);
    for (int row : c.MoveRows)
        RangeDragMove(drag, range, row, kRows);
    bool search = false;
    if (c.ReleaseRow == kLeave)
        RangeDragLeave(drag, range);
    else
        search = RangeDragRelease(drag, range, c.ReleaseRow, kRows);
    EXPECT_EQ(search, c.Search);
    EXPECT_EQ(range.FirstLineRow, c.End.FirstLineRow);
    EXPECT_EQ(range.LastLineRow, c.End.LastLineRow);
    // However the drag ended, the state must be back at these resting values.
    EXPECT_FALSE(drag.Active);
    EXPECT_EQ(drag.Boundary, 2);
    EXPECT_EQ(drag.SavedRow, -1);
}

// In FirstBelowLastSwaps, {1, 3} pressed at 1 and dragged to 4 leaves first 4 and last 3, which
// the release orders into {3, 4}.
INSTANTIATE_TEST_SUITE_P(
    Drags, RangeDragTest,
    ::testing::Values(DragCase{"MoveLastDown", {1, 3}, 3, {4, 5}, 5, true, {1, 5}},
                      DragCase{"FirstBelowLastSwaps", {1, 3}, 1, {2, 3, 4}, 4, true, {3, 4}},
                      DragCase{"OntoOtherBoundaryRestores", {2, 4}, 4, {3, 2}, 2, false, {2, 4}},
                      DragCase{"ClickWithoutMoveSearches", {2, 4}, 2, {}, 2, true, {2, 4}},
                      DragCase{"ReleaseOnTitleRowRestores", {2, 4}, 4, {5}, 0, false, {2, 4}},
                      DragCase{"MoveOffTableCancels", {2, 4}, 2, {1, kNoRow}, 3, false, {2, 4}},
                      DragCase{"LeaveRestores", {2, 4}, 2, {1}, kLeave, false, {2, 4}},
                      DragCase{"PressOffBoundaryDoesNothing", {2, 4}, 3, {5}, 5, false, {2, 4}},
                      DragCase{
                          "SingleRowRangeNeverSearchesInPlace", {1, 1}, 1, {}, 1, false, {1, 1}},
                      DragCase{"SingleRowRangeDraggedOpen", {1, 1}, 1, {2}, 2, true, {1, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

// When both boundaries share a row, the press takes the first and saves its row, 3.
TEST(RangeDrag, PressOnSharedRowDragsTheFirstBoundary) {
    ActiveLineRange range{3, 3};
    RangeDragState drag;
    ASSERT_TRUE(RangeDragPress(drag, range, 3));
    EXPECT_EQ(drag.Boundary, 0);
    EXPECT_EQ(drag.SavedRow, 3);
    RangeDragMove(drag, range, 5, kRows);
    EXPECT_EQ(range.FirstLineRow, 5); // the boundaries may cross while dragging
    EXPECT_EQ(range.LastLineRow, 3);
    // The release orders the crossed pair, so {5, 3} ends as {3, 5}.
    EXPECT_TRUE(RangeDragRelease(drag, range, 5, kRows));
    EXPECT_EQ(range.FirstLineRow, 3);
    EXPECT_EQ(range.LastLineRow, 5);
}

// Only the first and the last row of the range take a press, and never a row between them.
TEST(RangeDrag, BoundaryCellsAreTheTwoRangeRows) {
    const ActiveLineRange range{2, 4};
    EXPECT_TRUE(IsRangeBoundaryRow(range, 2));
    EXPECT_FALSE(IsRangeBoundaryRow(range, 3));
    EXPECT_TRUE(IsRangeBoundaryRow(range, 4));
}

} // namespace
} // namespace kestrane
