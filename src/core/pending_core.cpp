// Temporary weak stand-ins for the peak commands, whose real definitions are being written on
// another branch; the real ones override these and this file goes once they are on main.
#include "peaks/peak_commands.h"
#include "workspace/workspace.h"

#define KESTRANE_PENDING __attribute__((weak))

namespace kestrane {

KESTRANE_PENDING void SearchPeaks(Workspace&) {}
KESTRANE_PENDING void RebuildPeakTable(Workspace&) {}
KESTRANE_PENDING void ClearPeakMarks(Workspace& ws) {
    ws.PeakMarks.clear();
}
KESTRANE_PENDING void ClearPeakTable(Workspace& ws) {
    ws.PeakTable.clear();
}
KESTRANE_PENDING void ClearSpectra(Workspace& ws) {
    ws.Spectra.clear();
    ws.NextSpectrumId = 0;
    ws.PeakMarks.clear();
}
KESTRANE_PENDING void ResetAll(Workspace& ws) {
    ClearSpectra(ws);
    ws.PeakTable.clear();
}
KESTRANE_PENDING void ChangeTolerance(Workspace&, Prompts&) {}

} // namespace kestrane
