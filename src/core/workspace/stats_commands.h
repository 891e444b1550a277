// The statistics grid's commands over the workspace, for the grid widget to call.
#pragma once

#include <string>

namespace kestrane {

class Workspace;
class Prompts;

// After the chooser closed: on OK a derived column defined by ChooserResult is appended and
// the grid recomputed; otherwise "Ввод отменен".
void AddStatsColumn(Workspace& ws, Prompts& prompts, bool chooserAccepted);
// "Обновить".
void RefreshStats(Workspace& ws);
// "Сортировать".
void SortStats(Workspace& ws);
// "Удалить выделение" with `row` the top row of the selection.
void DeleteStatsSelection(Workspace& ws, int row);
// A line picked in the input row's list, and the list left with it picked (a new input row and
// a recomputation): PickStatsLine and CommitStatsLine on the workspace's grid.
bool PickStatsLine(Workspace& ws, const std::string& entry);
bool CommitStatsLine(Workspace& ws, const std::string& entry);

} // namespace kestrane
