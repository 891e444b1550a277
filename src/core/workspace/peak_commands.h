// The peak search and the commands that clear or reset the workspace.
#pragma once

#include "peaks/spectra_search.h"
#include "spectra/container_stamp.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrane {

class Workspace;
class Prompts;

// "Выделить максимумы": every active line in every spectrum; rebuilds PeakMarks and PeakTable
// and refreshes the statistics. `threads` only changes how long it takes.
void SearchPeaks(Workspace& ws, SearchThreads threads = SearchThreads::Auto);
// PeakTable from PeakMarks and the current spectra, each peak measured by ws.PeakIntensity.
void RebuildPeakTable(Workspace& ws);
// The recording time of each peak table entry's spectrum (nothing for text spectra).
std::vector<std::optional<RecordingStamp>> PeakTableStamps(const Workspace& ws);
void ClearPeakMarks(Workspace& ws);
void ClearPeakTable(Workspace& ws);
// "Очистить": spectra, ids, derived columns and marks.
void ClearSpectra(Workspace& ws);
// "Сбросить всё": everything but the line table and the tolerance.
void ResetAll(Workspace& ws);
// The refusal of a typed tolerance that is no number (shown cut to 40 characters).
std::string ToleranceNotANumberText(const std::string& typed);
// "Изменить погрешность пиков".
void ChangeTolerance(Workspace& ws, Prompts& prompts);

} // namespace kestrane
