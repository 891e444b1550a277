// Choosing the active line range by dragging one of its two boundary rows in the line table.
#pragma once

namespace kestrane {

struct ActiveLineRange;

struct RangeDragState {
    bool Active = false;
    int Boundary = 2; // 0: FirstLineRow is dragged, 1: LastLineRow, 2: none
    int SavedRow = -1;
};

// `row` is the table row under the mouse; anything outside 1 … rowCount − 1 (the title row
// included) counts as no row.

// Left button pressed: starts a drag when `row` is a boundary row. Returns whether it did.
bool RangeDragPress(RangeDragState& drag, const ActiveLineRange& range, int row);
// While dragging: the boundary follows the mouse; off the data rows the drag is cancelled.
void RangeDragMove(RangeDragState& drag, ActiveLineRange& range, int row, int rowCount);
// Returns true when the peak search must run over the new range.
bool RangeDragRelease(RangeDragState& drag, ActiveLineRange& range, int row, int rowCount);
// The mouse left the table: a drag in progress is cancelled.
void RangeDragLeave(RangeDragState& drag, ActiveLineRange& range);

// Whether the line number cell of `row` is drawn as a boundary (gray, white text).
bool IsRangeBoundaryRow(const ActiveLineRange& range, int row);

} // namespace kestrane
