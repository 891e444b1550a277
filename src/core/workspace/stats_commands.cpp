// The statistics grid's commands.
#include "workspace/stats_commands.h"

#include "peaks/stats_compute.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

namespace kestrane {

void AddStatsColumn(Workspace& ws, Prompts& prompts, bool chooserAccepted) {
    // A cancelled chooser adds nothing and leaves ChooserResult and the grid as they were.
    if (!chooserAccepted) {
        prompts.Information("Ввод отменен");
        return;
    }
    AddDerivedColumn(ws.Stats, ws.PeakTable, ws.ChooserResult, ws.WorkspaceDecimalSeparator);
}

void RefreshStats(Workspace& ws) {
    RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
}

void SortStats(Workspace& ws) {
    // Always sorts by column 0.
    SortStatsRows(ws.Stats, 0);
}

void DeleteStatsSelection(Workspace& ws, int row) {
    ws.Stats.DeleteRow(row);
}

bool PickLineInStats(Workspace& ws, const std::string& entry) {
    // Whatever the stats layer returns is passed on.
    return PickStatsLine(ws.Stats, ws.PeakTable, entry);
}

bool CommitLineInStats(Workspace& ws, const std::string& entry) {
    // Unlike picking, committing needs the decimal separator.
    return CommitStatsLine(ws.Stats, ws.PeakTable, entry, ws.WorkspaceDecimalSeparator);
}

} // namespace kestrane
