// Holding and moving a peak mark on the spectra chart.
#pragma once

#include "spectra/spectrum.h"

#include <cstddef>
#include <vector>

namespace kestrane {

class Workspace;

struct MarkDrag {
    bool Active = false;
    int SpectrumIndex = -1; // position in the spectrum set
    int PointIndex = -1;
};

// The walk of a held mark: from point n towards wavelength x, to the first point at or right
// of x when moving right, else to the last point at or left of x. Stops at the end points.
std::size_t WalkMark(const std::vector<SpectrumPoint>& points, std::size_t n, double x);

// Moves the held mark towards x. The marks entry is looked up by the spectrum's id, the same
// way the labels are drawn, so a set whose marks list is out of step never moves another
// spectrum's mark. Returns whether a mark moved (or was re-placed on the same point).
bool MoveHeldMark(Workspace& ws, MarkDrag& drag, double x);

// The line-table row of the mark `drag` holds (the one MoveHeldMark moves); -1 for none.
int HeldMarkRow(const Workspace& ws, const MarkDrag& drag);

// Where a drag ends, as numbers: the mark that the spectrum at `position` (from 1) holds for
// line-table row `lineRow` moves to point `point` (from 1, in ascending wavelength). Throws
// kestrane::Error when there is no such spectrum, mark or point; nothing changes then.
void PlaceMark(Workspace& ws, int position, int lineRow, int point);

} // namespace kestrane
