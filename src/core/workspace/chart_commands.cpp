// Mark texts and spectrum removal for the spectra chart.
#include "workspace/chart_commands.h"

#include "text/number_format.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <unordered_set>

namespace kestrane {

// An index past the last point gives an empty label rather than reading outside the points. The
// value is formatted with the workspace's decimal separator.
std::string MarkedPointText(const Workspace& ws, const Spectrum& s, std::size_t i) {
    if (i >= s.Points.size()) {
        return {};
    }
    return text::FormatRoundedOrGeneral(s.Points.Point(i).Y, ws.WorkspaceDecimalSeparator);
}

std::string MarkText(const Workspace& ws, const Spectrum& s, std::size_t i) {
    // Every PeakMarks entry of this spectrum is searched, not just the first; point i is labelled
    // when any of them lists it.
    for (const SpectrumMarks& m : ws.PeakMarks) {
        if (m.SpectrumId == s.Id &&
            std::find(m.MarkedPoints.begin(), m.MarkedPoints.end(), i) != m.MarkedPoints.end()) {
            return MarkedPointText(ws, s, i);
        }
    }
    return {};
}

// Removes the spectrum at this position along with its first PeakMarks entry, found by id. The
// entry's place is taken as an offset so it can be applied to the vector that Edit returns.
void RemoveSpectrumAt(Workspace& ws, std::size_t position) {
    if (position >= ws.Spectra.size()) {
        return;
    }
    const int id = ws.Spectra[position].Id;
    auto entry = std::find_if(ws.PeakMarks.begin(), ws.PeakMarks.end(),
                              [&](const SpectrumMarks& m) { return m.SpectrumId == id; });
    if (entry != ws.PeakMarks.end()) {
        const std::ptrdiff_t at = entry - ws.PeakMarks.begin();
        std::vector<SpectrumMarks>& marks = ws.PeakMarks.Edit();
        marks.erase(marks.begin() + at);
    }
    ws.Spectra.erase(ws.Spectra.begin() + static_cast<std::ptrdiff_t>(position));
}

// An empty or out-of-range slice does nothing. The marks of the kept ids survive. The tail is
// erased before the head, so the positions still mean the original ones: of 5 spectra, keeping
// 1..2 erases 3..4, then 0.
void KeepSpectra(Workspace& ws, std::size_t first, std::size_t last) {
    if (first > last || last >= ws.Spectra.size()) {
        return;
    }
    std::unordered_set<int> kept;
    for (std::size_t i = first; i <= last; ++i) {
        kept.insert(ws.Spectra[i].Id);
    }
    std::vector<SpectrumMarks>& marks = ws.PeakMarks.Edit();
    std::erase_if(marks, [&](const SpectrumMarks& m) { return !kept.contains(m.SpectrumId); });
    ws.Spectra.erase(ws.Spectra.begin() + static_cast<std::ptrdiff_t>(last) + 1, ws.Spectra.end());
    ws.Spectra.erase(ws.Spectra.begin(), ws.Spectra.begin() + static_cast<std::ptrdiff_t>(first));
}

} // namespace kestrane
