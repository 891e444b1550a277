// The row run functions of the temperature curves window and its ranges dialog.
#include "workspace/rows.h"

#include "curves/temperature_curves.h"
#include "error.h"
#include "iv/iv_files.h"
#include "peaks/chooser.h"
#include "peaks/line_table.h"
#include "peaks/stats_compute.h"
#include "text/atomic_file.h"
#include "text/number_format.h"
#include "text/working_file.h"
#include "workspace/chart_commands.h"
#include "workspace/curves_window_commands.h"
#include "workspace/export_commands.h"
#include "workspace/iv_commands.h"
#include "workspace/mark_drag.h"
#include "workspace/peak_commands.h"
#include "workspace/row_checks.h"
#include "workspace/session_history.h"
#include "workspace/spectrum_loading.h"
#include "workspace/stats_commands.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace kestrane::commands {

namespace {

// Row run functions that act on the temperature curves chart in c.S.Curves. They build the curves
// from the main workspace's peak table, apply group ranges, run the standard, hot-group and
// whole-curve fits, clear fits, remove one curve and export the chart. Each fit path hands its
// FitCommandResult to ReportFits, which prints the titles of the fast-line series that fit
// appended and then throws if the result carries a problem. The fit and export rows first call
// RequireCurves, so an empty chart is refused before any work. Failures leave these functions as
// Error or Refusal exceptions.
void ReportFits(CommandContext& c, const FitCommandResult& result) {
    // The added lines are taken to be the last LinesAdded items of the chart. For example, 7 items
    // with 3 added gives first = 4, so indices 4, 5 and 6 are printed.
    const std::size_t first = c.S.Curves.Items.size() - static_cast<std::size_t>(result.LinesAdded);
    PrintFitTitles(c, c.S.Curves, first);
    // Titles are printed before the throw, so a fit that added some lines and then met a problem
    // still reports them.
    if (!result.Problem.empty()) {
        throw Error(result.Problem);
    }
}

} // namespace

void Curves(CommandContext& c) {
    // This is taken before the build, because a failed build can leave the chart empty.
    const bool shown = !c.S.Curves.Empty();
    if (!CalculateTemperatureCurves(c.S.Curves, c.S.Main, c.S.Coefficients.Table(), c.Ask)) {
        // The information box that CalculateTemperatureCurves queued is discarded; the throw below
        // reports the failure instead.
        c.Ask.TakeMessages();
        // Without peaks the chart is emptied: a change only when it showed curves.
        if (!shown) {
            throw Refusal(kNoPeakDataText);
        }
        throw Error(kNoPeakDataText);
    }
    // This is reached only on success. It stores the peak table, coefficients, FirstK and
    // intensity rule the curves were just built from.
    c.S.CurvesSelection.RecordCurves(c.S.Main.PeakTable, c.S.Coefficients.Table(), c.S.Main.FirstK,
                                     c.S.Main.PeakIntensity.Rule);
}

void Groups(CommandContext& c) {
    RequireCurves(c);
    // Arguments 0–1 and 2–3 are the two whole-number ranges. Series that the selection leaves out
    // are excluded from the processing.
    const RangesDialogResult dialog =
        ApplyGroupRanges(c.S.CurvesState, c.S.Curves, {c.Call.Whole(0), c.Call.Whole(1)},
                         {c.Call.Whole(2), c.Call.Whole(3)}, Separator(c),
                         SelectionLeftOut(c.S.Curves, c.S.CurvesSelection));
    // A rejected dialog throws before any note is written.
    if (!dialog.Accepted) {
        throw Error(kRangesRejectedText);
    }
    // The accepted-dialog note comes before the processing error check, so it appears even when
    // the processing then fails.
    c.Out.Note(RangesDialogMessage(true));
    if (!dialog.Error.empty()) {
        throw Error(dialog.Error);
    }
    ReportFits(c, dialog.Processing);
}

void GroupsCancel(CommandContext& c) {
    c.Out.Note(RangesDialogMessage(false));
}

void FitStandard(CommandContext& c) {
    RequireCurves(c);
    ReportFits(c, StandardProcessing(c.S.Curves, c.S.CurvesState, Separator(c),
                                     SelectionLeftOut(c.S.Curves, c.S.CurvesSelection)));
}

void FitHot(CommandContext& c) {
    RequireCurves(c);
    ReportFits(c, ProcessHotGroup(c.S.Curves, c.S.CurvesState, Separator(c),
                                  SelectionLeftOut(c.S.Curves, c.S.CurvesSelection)));
}

void FitVisible(CommandContext& c) {
    RequireCurves(c);
    // Unlike the standard and hot fits, this one takes no CurvesState.
    ReportFits(c, ProcessWholeCurves(c.S.Curves, Separator(c),
                                     SelectionLeftOut(c.S.Curves, c.S.CurvesSelection)));
}

void FitClear(CommandContext& c) {
    // There is no RequireCurves here, so clearing an empty chart is not an error.
    ClearAllFits(c.S.Curves);
}

void RemoveCurve(CommandContext& c) {
    const int position = c.Call.Whole(0);
    // Positions count from 1. For example, "3" removes index 2, and RemoveSeries reports false
    // when the index is out of range.
    if (!RemoveSeries(c.S.Curves, position - 1)) {
        throw Error(c.S.Curves.Empty()
                        ? std::string("кривых нет")
                        : "кривые пронумерованы от 1 до " + std::to_string(c.S.Curves.Count()));
    }
}

void ExportCurvesFile(CommandContext& c) {
    RequireCurves(c);
    // Argument 0 is queued as the answer, so ExportCurves' save dialog takes this path without
    // asking.
    c.Ask.AnswerFile(c.Word(0));
    ExportCurves(c.S.Curves, c.Ask);
    c.Out.Note("записан файл " + c.Word(0));
}

} // namespace kestrane::commands
