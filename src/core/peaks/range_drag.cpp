// The range drag as a small state machine over the workspace's active line range.
#include "peaks/range_drag.h"

#include "peaks/line_table.h"

#include <algorithm>

namespace kestrane {
namespace {

// Boundary 0 selects FirstLineRow; any other value, 2 included, selects LastLineRow.
int& DraggedBoundary(const RangeDragState& drag, ActiveLineRange& range) {
    return drag.Boundary == 0 ? range.FirstLineRow : range.LastLineRow;
}

// Puts the dragged boundary back at the row it had when pressed and clears the state; with
// Boundary 2 there is nothing to restore.
void Cancel(RangeDragState& drag, ActiveLineRange& range) {
    if (drag.Boundary == 0 || drag.Boundary == 1)
        DraggedBoundary(drag, range) = drag.SavedRow;
    drag = RangeDragState{};
}

bool IsDataRow(int row, int rowCount) {
    return row >= 1 && row < rowCount;
}

} // namespace

bool RangeDragPress(RangeDragState& drag, const ActiveLineRange& range, int row) {
    if (row != range.FirstLineRow && row != range.LastLineRow)
        return false;
    // When both boundaries sit on the same row, the press drags FirstLineRow. SavedRow keeps the
    // starting row for Cancel.
    drag = {true, row == range.FirstLineRow ? 0 : 1, row};
    return true;
}

void RangeDragMove(RangeDragState& drag, ActiveLineRange& range, int row, int rowCount) {
    if (!drag.Active)
        return;
    if (IsDataRow(row, rowCount))
        DraggedBoundary(drag, range) = row;
    else
        Cancel(drag, range);
}

bool RangeDragRelease(RangeDragState& drag, ActiveLineRange& range, int row, int rowCount) {
    if (!drag.Active)
        return false;
    drag.Active = false;
    // A drag that ends with both boundaries on one row is undone, and so is a release off the data
    // rows.
    if (IsDataRow(row, rowCount) && range.FirstLineRow != range.LastLineRow) {
        DraggedBoundary(drag, range) = row;
        // FirstLineRow is overwritten before the max is taken, so both values are read from this
        // copy. A boundary dragged past the other is swapped: first 5, last 9, first dragged to 12
        // gives 9 … 12.
        const ActiveLineRange moved = range;
        range.FirstLineRow = std::min(moved.FirstLineRow, moved.LastLineRow);
        range.LastLineRow = std::max(moved.FirstLineRow, moved.LastLineRow);
        drag = RangeDragState{};
        return true;
    }
    Cancel(drag, range);
    return false;
}

void RangeDragLeave(RangeDragState& drag, ActiveLineRange& range) {
    if (drag.Active)
        Cancel(drag, range);
}

bool IsRangeBoundaryRow(const ActiveLineRange& range, int row) {
    return row == range.FirstLineRow || row == range.LastLineRow;
}

} // namespace kestrane
