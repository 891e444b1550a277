// The walk rule of a dragged peak mark.
#include "workspace/mark_drag.h"

#include "error.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <utility>

namespace kestrane {

// Clamps n to the last point, then steps one point at a time towards x and stops at the first
// point that meets the test. Example: X = {1, 2, 3, 4}, n = 0, x = 2.5 walks right to n = 2 (X =
// 3); from n = 3 it walks left to n = 1 (X = 2). An empty list gives 0.
std::size_t WalkMark(const std::vector<SpectrumPoint>& points, std::size_t n, double x) {
    if (points.empty()) {
        return 0;
    }
    // A start past the end begins at the last point instead of reading out of range.
    n = std::min(n, points.size() - 1);
    // A point exactly at x takes the else branch, whose loop does not run, so the mark stays put.
    if (points[n].X < x) {
        while (n + 1 < points.size() && points[n].X < x) {
            ++n;
        }
    } else {
        // The n > 0 test keeps the unsigned index from wrapping below zero.
        while (n > 0 && points[n].X > x) {
            --n;
        }
    }
    return n;
}

// Any failed lookup (inactive drag, bad index, no marks entry, or the held point not among the
// marks) returns false before anything is written.
bool MoveHeldMark(Workspace& ws, MarkDrag& drag, double x) {
    if (!drag.Active || drag.SpectrumIndex < 0 || drag.PointIndex < 0 ||
        static_cast<std::size_t>(drag.SpectrumIndex) >= ws.Spectra.size()) {
        return false;
    }
    // std::as_const selects the const overload, so only the Edit() calls below go through the
    // writing access.
    const Spectrum& s = std::as_const(ws.Spectra)[static_cast<std::size_t>(drag.SpectrumIndex)];
    if (s.Points.empty()) {
        return false;
    }
    auto entry = std::find_if(ws.PeakMarks.begin(), ws.PeakMarks.end(),
                              [&](const SpectrumMarks& m) { return m.SpectrumId == s.Id; });
    if (entry == ws.PeakMarks.end()) {
        return false;
    }
    const auto& marked = entry->MarkedPoints;
    // Only the first mark on the held point is found, so when two marks share a point the earlier
    // one moves.
    auto place = std::find(marked.begin(), marked.end(), static_cast<std::size_t>(drag.PointIndex));
    if (place == marked.end()) {
        return false;
    }
    // Positions, not pointers: the edit below copies what another copy still shares.
    const auto spectrum = static_cast<std::size_t>(entry - ws.PeakMarks.begin());
    const auto at = static_cast<std::size_t>(place - marked.begin());
    const std::size_t n = WalkMark(s.Points, *place, x);
    ws.PeakMarks.Edit()[spectrum].MarkedPoints.Edit()[at] = n;
    // The drag follows the mark, so the next MoveHeldMark and HeldMarkRow look for it at its new
    // point.
    drag.PointIndex = static_cast<int>(n);
    return true;
}

// The row is paired with the held point by position in MarkedPoints; -1 when the drag is invalid,
// no entry matches, or MarkedRows is too short.
int HeldMarkRow(const Workspace& ws, const MarkDrag& drag) {
    if (!drag.Active || drag.SpectrumIndex < 0 || drag.PointIndex < 0 ||
        static_cast<std::size_t>(drag.SpectrumIndex) >= ws.Spectra.size()) {
        return -1;
    }
    const int id = ws.Spectra[static_cast<std::size_t>(drag.SpectrumIndex)].Id;
    // The loop returns from the first entry whose id matches, so later entries with the same id
    // are never read.
    for (const SpectrumMarks& m : ws.PeakMarks) {
        if (m.SpectrumId != id) {
            continue;
        }
        const auto place = std::find(m.MarkedPoints.begin(), m.MarkedPoints.end(),
                                     static_cast<std::size_t>(drag.PointIndex));
        const auto i = static_cast<std::size_t>(place - m.MarkedPoints.begin());
        return i < m.MarkedRows.size() ? m.MarkedRows[i] : -1;
    }
    return -1;
}

// Position, mark and point are checked in that order, each by throwing, before the single write at
// the end. Example: lineRow 5 at index 1 of MarkedRows and point 10 store 9 in MarkedPoints[1].
void PlaceMark(Workspace& ws, int position, int lineRow, int point) {
    const int count = static_cast<int>(ws.Spectra.size());
    if (position < 1 || position > count) {
        throw Error(count == 0 ? std::string("спектров нет")
                               : "спектры пронумерованы от 1 до " + std::to_string(count));
    }
    const Spectrum& s = std::as_const(ws.Spectra)[static_cast<std::size_t>(position - 1)];
    auto entry = std::find_if(ws.PeakMarks.begin(), ws.PeakMarks.end(),
                              [&](const SpectrumMarks& m) { return m.SpectrumId == s.Id; });
    std::size_t mark = 0;
    bool found = false;
    if (entry != ws.PeakMarks.end()) {
        const auto& rows = entry->MarkedRows;
        mark =
            static_cast<std::size_t>(std::find(rows.begin(), rows.end(), lineRow) - rows.begin());
        // The index must fall inside both lists, so the write below stays within MarkedPoints.
        found = mark < rows.size() && mark < entry->MarkedPoints.size();
    }
    if (!found) {
        throw Error("у спектра " + std::to_string(position) + " нет метки линии " +
                    std::to_string(lineRow));
    }
    // Point is counted from 1, so point 1 is stored as index 0.
    if (point < 1 || static_cast<std::size_t>(point) > s.Points.size()) {
        throw Error("точки спектра " + std::to_string(position) + ": от 1 до " +
                    std::to_string(s.Points.size()));
    }
    // Found implies the entry exists, so this offset points at a real entry.
    const auto spectrum = static_cast<std::size_t>(entry - ws.PeakMarks.begin());
    ws.PeakMarks.Edit()[spectrum].MarkedPoints.Edit()[mark] = static_cast<std::size_t>(point - 1);
}

} // namespace kestrane
