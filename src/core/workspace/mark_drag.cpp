// The walk rule of a dragged peak mark.
#include "workspace/mark_drag.h"

#include "workspace/workspace.h"

#include <algorithm>

namespace kestrane {

std::size_t WalkMark(const std::vector<SpectrumPoint>& points, std::size_t n, double x) {
    if (points.empty()) {
        return 0;
    }
    n = std::min(n, points.size() - 1);
    if (points[n].X < x) {
        while (n + 1 < points.size() && points[n].X < x) {
            ++n;
        }
    } else {
        while (n > 0 && points[n].X > x) {
            --n;
        }
    }
    return n;
}

bool MoveHeldMark(Workspace& ws, MarkDrag& drag, double x) {
    if (!drag.Active || drag.SpectrumIndex < 0 || drag.PointIndex < 0 ||
        static_cast<std::size_t>(drag.SpectrumIndex) >= ws.Spectra.size()) {
        return false;
    }
    const Spectrum& s = ws.Spectra[static_cast<std::size_t>(drag.SpectrumIndex)];
    if (s.Points.empty()) {
        return false;
    }
    auto entry = std::find_if(ws.PeakMarks.begin(), ws.PeakMarks.end(),
                              [&](const SpectrumMarks& m) { return m.SpectrumId == s.Id; });
    if (entry == ws.PeakMarks.end()) {
        return false;
    }
    auto& marked = entry->MarkedPoints;
    auto place = std::find(marked.begin(), marked.end(), static_cast<std::size_t>(drag.PointIndex));
    if (place == marked.end()) {
        return false;
    }
    const std::size_t n = WalkMark(s.Points, *place, x);
    *place = n;
    drag.PointIndex = static_cast<int>(n);
    return true;
}

} // namespace kestrane
