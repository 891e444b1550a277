// The row run functions of the I-V window.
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

// Shared by both process rows: it checks that the file exists, resets the processed state, runs
// the raw processing as long work with progress, and then reports the filtered file and any
// warning.
void ProcessRaw(CommandContext& c) {
    RequireFile(c.Word(0));
    // false marks a raw load; AddProcessed passes true for a processed one.
    iv::ClearProcessedBeforeLoad(c.S.IV, c.S.IVState, false);
    std::string warning;
    c.Out.Long(
        [&] { warning = iv::ProcessRawFile(c.S.IV, c.Word(0), Separator(c), c.Out.Progress()); });
    c.Out.ProgressDone();
    // After raw processing the stage goes back to none, whatever stage the chart had before.
    c.S.IVState.ProcessingStage = iv::kStageNone;
    // The note names the file derived from the input path by FilteredFileName, not the input
    // itself.
    c.Out.Note("записан файл " + iv::FilteredFileName(c.Word(0)).string());
    if (!warning.empty()) {
        c.Out.Warning(warning);
    }
}

void AddProcessed(CommandContext& c) {
    RequireFile(c.Word(0));
    iv::ClearProcessedBeforeLoad(c.S.IV, c.S.IVState, true);
    iv::OpenProcessedFile(c.S.IV, c.Word(0), Separator(c));
}

void SaveCurvesCSV(CommandContext& c, const char* suffix) {
    RequireIVCurve(c);
    RequireFolder(c.Word(0));
    // The folder is queued as the answer, so SelectSaveFolder inside SaveSeriesAsCSV takes it
    // without asking.
    c.Ask.AnswerFolder(c.Word(0));
    iv::SaveSeriesAsCSV(c.S.IV, suffix, c.Ask);
    // The count reported is the chart's series count; for example, 4 curves give "записано файлов:
    // 4".
    c.Out.Note("записано файлов: " + std::to_string(c.S.IV.Count()) + ", папка " + c.Word(0));
}

} // namespace

void IvProcess(CommandContext& c) {
    // The process row keeps the curves already on the chart; IvProcessOpen clears them first.
    ProcessRaw(c);
}

// As the window: the chart is cleared before the file is looked at.
void IvProcessOpen(CommandContext& c) {
    c.S.IV.Clear();
    ProcessRaw(c);
}

void IvAdd(CommandContext& c) {
    AddProcessed(c);
}

void IvOpen(CommandContext& c) {
    c.S.IV.Clear();
    AddProcessed(c);
}

// A load whose dialog was cancelled still did what the window does before it asks: the chart of
// an open is empty, a processed result shown is gone.
void IvLoadCancelled(CommandContext& c) {
    // Argument 0 names the load row whose dialog was cancelled.
    const std::string& load = c.Word(0);
    // raw is negated when passed to ClearProcessedBeforeLoad, which gives the same flag the real
    // loads pass. For example, "iv-add" gives raw false, so true is passed and the chart is kept.
    const bool raw = load == "iv-process-open" || load == "iv-process";
    if (!raw && load != "iv-open" && load != "iv-add") {
        throw Error("загрузка ВАХ: iv-process-open, iv-process, iv-open или iv-add, а не '" + load +
                    "'");
    }
    // Only the two open variants empty the chart; process and add keep it.
    if (load == "iv-process-open" || load == "iv-open") {
        c.S.IV.Clear();
    }
    iv::ClearProcessedBeforeLoad(c.S.IV, c.S.IVState, !raw);
}

void IvFit(CommandContext& c) {
    RequireIVCurve(c);
    // Starting from index 0, every fast-line series title on the chart is printed, not only those
    // this fit added.
    iv::FitAllCurves(c.S.IV, c.S.IVState, Separator(c));
    PrintFitTitles(c, c.S.IV, 0);
}

void IvDiff1(CommandContext& c) {
    RequireIVCurve(c);
    // The second argument is the derivative order, 1 here and 2 in IvDiff2. Both take the
    // smoothing from the probe settings.
    iv::DifferentiateAll(c.S.IV, c.S.IVState, 1, c.S.Probe.Smoothing);
}

void IvDiff2(CommandContext& c) {
    RequireIVCurve(c);
    iv::DifferentiateAll(c.S.IV, c.S.IVState, 2, c.S.Probe.Smoothing);
}

void IvMirror(CommandContext& c) {
    RequireIVCurve(c);
    // MirrorAll reports false unless the chart holds a second derivative. The chain is iv-diff2,
    // then iv-mirror, then iv-compare.
    if (!iv::MirrorAll(c.S.IV, c.S.IVState, c.S.IVEnergyZero)) {
        throw Error("развернуть можно только вторую производную (сначала iv-diff2)");
    }
}

void IvCompare(CommandContext& c) {
    RequireIVCurve(c);
    if (!iv::CompareWithTheory(c.S.IV, c.S.IVState)) {
        throw Error("сравнить можно только развёрнутую кривую (сначала iv-mirror)");
    }
}

void IvTrim(CommandContext& c) {
    RequireIVCurve(c);
    // The markers are shown and placed at the two X values.
    c.S.IVState.ShowCutoffs = true;
    // Numbers[0] and Numbers[1] are passed in the order they were given.
    iv::TrimAll(c.S.IV, c.S.IVState, c.Call.Numbers[0], c.Call.Numbers[1]);
}

void IvClear(CommandContext& c) {
    c.S.IV.Clear();
}

void IvSaveChanges(CommandContext& c) {
    // The two save rows differ only in the file suffix, "_CH" here and "_SVD" in IvSaveAll.
    SaveCurvesCSV(c, "_CH");
}

void IvSaveAll(CommandContext& c) {
    SaveCurvesCSV(c, "_SVD");
}

} // namespace kestrane::commands
