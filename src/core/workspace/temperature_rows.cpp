// The temperature commands of the curves window and the peak intensity option.
#include "workspace/temperature_rows.h"

#include "curves/temperature_curves.h"
#include "error.h"
#include "peaks/stats_compute.h"
#include "workspace/peak_commands.h"

#include <algorithm>
#include <string_view>

namespace kestrane {

namespace {

// Called before any file is written or anything printed, so a session without curves changes
// nothing.
void RequireCurves(const Session& s) {
    if (s.Curves.Empty()) {
        throw Error("нет температурных кривых (сначала curves)");
    }
}

// Prints the text's lines as results, without their line ends.
void PrintLines(CommandOutput& out, std::string_view text) {
    std::string line;
    while (!text.empty()) {
        // find gives npos when no newline is left; the min clamps it to the size, so a last line
        // without a line end is still printed whole.
        const std::size_t end = std::min(text.find('\n'), text.size());
        line.assign(text.substr(0, end));
        // Drops the carriage return of CRLF text.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.Result(line);
        // Skips the newline too; clamped so the last piece empties the view. Example: "a\r\nb\n"
        // prints "a", then "b", and stops with no empty line after.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

std::vector<int> LineArguments(const CommandContext& c) {
    // Row 0 is not a data row, so the highest line number is RowCount − 1; with 11 rows the error
    // reads "линии: от 1 до 10", with fewer than 2 rows it says there is no table.
    const int last = c.S.Main.Lines.RowCount() - 1;
    std::vector<int> lines;
    // Every argument is checked before any is returned, so one bad number throws before Exclude or
    // Include changes anything.
    for (std::size_t i = 0; i < c.Call.Words.size(); ++i) {
        const int line = c.Call.Whole(i);
        if (!c.S.Main.Lines.IsDataRow(line)) {
            throw Error(last < 1 ? std::string("таблицы линий нет")
                                 : "линии: от 1 до " + std::to_string(last));
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::vector<SpectrumTemperatures> SessionTemperatures(const Session& s) {
    return ChartTemperatures(s.Curves, s.CurvesSelection, s.CurvesState);
}

TemperatureSeries SessionTemperatureSeries(const Session& s) {
    // The curves were built from the peak table in its order.
    return MakeTemperatureSeries(SessionTemperatures(s), PeakTableStamps(s.Main));
}

namespace commands {

void Results(CommandContext& c) {
    RequireCurves(c.S);
    const std::vector<SpectrumTemperatures> rows = SessionTemperatures(c.S);
    // The CSV is written first; the table is printed and the note given only if that succeeds.
    SaveTemperatureCsv(c.Word(0), rows);
    PrintLines(c.Out, FormatTemperatureTable(rows));
    c.Out.Note("записан файл " + c.Word(0));
}

void Series(CommandContext& c) {
    RequireCurves(c.S);
    const TemperatureSeries series = SessionTemperatureSeries(c.S);
    // The text that was saved is returned and echoed line by line.
    PrintLines(c.Out, SaveTemperatureSeriesCsv(c.Word(0), series));
    c.Out.Note("записан файл " + c.Word(0));
}

void Exclude(CommandContext& c) {
    for (int line : LineArguments(c)) {
        c.S.CurvesSelection.Excluded.Exclude(line);
    }
    // One refit after all lines are excluded, not one per line.
    RefitChart(c.S.Curves, c.S.CurvesState, c.S.CurvesSelection,
               c.S.Main.WorkspaceDecimalSeparator);
}

void Include(CommandContext& c) {
    for (int line : LineArguments(c)) {
        c.S.CurvesSelection.Excluded.Include(line);
    }
    RefitChart(c.S.Curves, c.S.CurvesState, c.S.CurvesSelection,
               c.S.Main.WorkspaceDecimalSeparator);
}

void PeakIntensity(CommandContext& c) {
    // An unknown word throws before the rule is changed.
    const std::optional<PeakIntensityRule> rule = ParsePeakIntensityRule(c.Word(0));
    if (!rule) {
        throw Error("'" + c.Word(0) +
                    "' — не правило интенсивности пика (highest, baseline или area)");
    }
    Workspace& ws = c.S.Main;
    ws.PeakIntensity.Rule = *rule;
    // The marks stay where they are; only what a mark's intensity is changes.
    if (!ws.PeakMarks.empty()) {
        RebuildPeakTable(ws);
        RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
    }
}

void SuggestGroups(CommandContext& c) {
    RequireCurves(c.S);
    // Only the selected curves are searched, and excluded lines do not count towards a group's
    // points.
    const GroupBreak split = SuggestGroupBreak(SelectionCurves(c.S.Curves, c.S.CurvesSelection),
                                               c.S.CurvesSelection.Excluded);
    if (!split.Found) {
        throw Error("ни одно разбиение не оставляет по " + std::to_string(kMinGroupPoints) +
                    " точки в каждой группе каждой кривой");
    }
    c.Out.Result("groups " + std::to_string(split.Cold.From) + " " + std::to_string(split.Cold.To) +
                 " " + std::to_string(split.Hot.From) + " " + std::to_string(split.Hot.To));
}

} // namespace commands

} // namespace kestrane
