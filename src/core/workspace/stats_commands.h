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
// PickLineInStats / CommitLineInStats with the picked entry.
bool PickLineInStats(Workspace& ws, const std::string& entry);
bool CommitLineInStats(Workspace& ws, const std::string& entry);

} // namespace kestrane
