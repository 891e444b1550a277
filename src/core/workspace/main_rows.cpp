// The row run functions of the main window, its statistics grid and chooser, the settings
// window, and undo and redo.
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
#include "workspace/line_table_keys.h"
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

// Whether the file's extension asks for the container reader (".spectrs", any case).
bool IsContainerFileName(const fs::path& file) {
    // extension() keeps the leading dot and is lowercased byte by byte. So "a.SpectrS" gives
    // ".spectrs" and matches, while "a.spectrs.txt" gives ".txt" and does not.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ext == ".spectrs";
}

// ByExtension lets the file name decide; Text and Container force one reader whatever the name is.
enum class Reader { ByExtension, Text, Container };

void LoadSpectra(CommandContext& c, Reader reader, bool replace) {
    const fs::path file = c.Word(0);
    RequireFile(file);
    const bool container =
        reader == Reader::ByExtension ? IsContainerFileName(file) : reader == Reader::Container;
    // The file is queued as the dialog's answer, with 2 when the container reader is wanted and 1
    // otherwise.
    c.Ask.AnswerFile(file.string(), container ? 2 : 1);
    // This starts as the current status text. The open and add calls take it by reference, and
    // whatever they leave in it is shown afterwards.
    std::string countStatus = c.S.Main.SpectrumCountStatusText();
    OpenHooks hooks;
    // Long work and notes raised inside the load are routed to this row's output.
    hooks.RunLong = [&c](const std::function<void()>& work) { c.Out.Long(work); };
    hooks.Note = [&c](const std::string& text) { c.Out.Note(text); };
    if (replace) {
        OpenSpectrumFile(c.S.Main, c.Ask, c.S.OpenDialog, countStatus, hooks);
    } else {
        AddSpectrumFile(c.S.Main, c.Ask, c.S.OpenDialog, countStatus, hooks);
    }
    c.Out.Status(countStatus);
}

// The peak table is required for all three exports, the stats export included.
void ExportPeakFile(CommandContext& c, void (*exporter)(const Workspace&, Prompts&)) {
    RequirePeakTable(c);
    c.Ask.AnswerFile(c.Word(0));
    exporter(c.S.Main, c.Ask);
    c.Out.Note("записан файл " + c.Word(0));
}

void AddChooserColumn(CommandContext& c, bool average) {
    Workspace& ws = c.S.Main;
    RequirePeakTable(c);
    // The peak table's size bounds both spectrum numbers, from 1 to count.
    const int count = static_cast<int>(ws.PeakTable.size());
    ChooserShow(ws.Chooser, count);
    ws.Chooser.FunctionChecked = average;
    // An average column reads no further arguments. A ratio takes its spectrum numbers from whole
    // arguments 1 and 2 and the coefficient from Numbers[0].
    if (!average) {
        const int a = c.Call.Whole(1);
        const int b = c.Call.Whole(2);
        // For example, with 3 peak-table entries, "a = 4" or "b = 0" is refused before the chooser
        // is changed.
        if (a < 1 || a > count || b < 1 || b > count) {
            throw Refusal("столбцы спектров: от 1 до " + std::to_string(count));
        }
        ws.Chooser.Coeff = c.Call.Numbers[0];
        // The 1-based spectrum numbers are stored as 0-based indices.
        ws.Chooser.OneIndex = a - 1;
        ws.Chooser.TwoIndex = b - 1;
    }
    // A chooser with no definition stores an empty string rather than failing.
    ws.ChooserResult = ChooserDefinition(ws.Chooser, Separator(c)).value_or("");
    AddStatsColumn(ws, c.Ask, true);
}

} // namespace

void RequirePeakTable(const CommandContext& c) {
    if (c.S.Main.PeakTable.empty()) {
        throw Refusal(kNoPeakDataText);
    }
}

void RequireCurves(const CommandContext& c) {
    if (c.S.Curves.Empty()) {
        throw Refusal("нет температурных кривых (сначала curves)");
    }
}

void RequireIVCurve(const CommandContext& c) {
    if (c.S.IV.Empty()) {
        throw Refusal("на графике ВАХ нет кривых");
    }
}

void PrintFitTitles(CommandContext& c, const fit::SeriesModel& chart, std::size_t fromIndex) {
    // Only FastLine series are printed, from fromIndex up to the end of Items.
    for (std::size_t i = fromIndex; i < chart.Items.size(); ++i) {
        if (chart.Items[i].Kind == fit::SeriesKind::FastLine) {
            c.Out.Result(chart.Items[i].Title);
        }
    }
}

// A file that does not read leaves the table, the separator and the range as they were.
void LoadLines(CommandContext& c) {
    // The table and separator are read into locals first, so the workspace is touched only after
    // Ok.
    RequireFile(c.Word(0));
    Workspace& ws = c.S.Main;
    LineTable read;
    char separator = ws.WorkspaceDecimalSeparator;
    const LineTableLoad load = LoadLineTable(c.Word(0), read, separator);
    if (!load.Ok) {
        throw Error(c.Word(0) + ": " + load.Message);
    }
    std::error_code ec;
    // equivalent with an error code returns false when either path is missing. Only a load of the
    // working file itself moves the whole table in; any other file replaces just the rows.
    if (fs::equivalent(c.Word(0), c.S.Folder / kLineTableFileName, ec)) {
        ws.Lines = std::move(read);
    } else {
        // What is known of the working file on disk stays: it is still the one written at
        // exit.
        ws.Lines.Assign(read.Rows().ToVector());
    }
    ws.WorkspaceDecimalSeparator = separator;
    // The active range is reset to every data row, 1 to RowCount() - 1.
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    c.Out.Note(std::to_string(load.LinesRead) + " lines");
    // The Ctrl+Z flag is taken from the table just read.
    if (read.SourceHoldsMore) {
        c.Out.Warning(c.Word(0) + ": после символа Ctrl+Z в файле есть текст; он не прочитан");
    }
}

void LoadCoefficients(CommandContext& c) {
    RequireFile(c.Word(0));
    // The load uses the workspace's FirstK and the current separator.
    c.S.Coefficients.Load(c.Word(0), c.S.Main.FirstK, Separator(c));
    if (c.S.Coefficients.SourceHoldsMore()) {
        c.Out.Warning(c.Word(0) + ": строк в файле больше, чем указано в его первой строке; "
                                  "лишние строки не прочитаны");
    }
}

void Open(CommandContext& c) {
    LoadSpectra(c, Reader::ByExtension, true);
}
void OpenText(CommandContext& c) {
    LoadSpectra(c, Reader::Text, true);
}
void OpenContainer(CommandContext& c) {
    LoadSpectra(c, Reader::Container, true);
}
void Add(CommandContext& c) {
    LoadSpectra(c, Reader::ByExtension, false);
}
void AddText(CommandContext& c) {
    LoadSpectra(c, Reader::Text, false);
}
void AddContainer(CommandContext& c) {
    LoadSpectra(c, Reader::Container, false);
}

void Clear(CommandContext& c) {
    ClearSpectra(c.S.Main);
    c.Out.Status(c.S.Main.SpectrumCountStatusText());
}

void Reset(CommandContext& c) {
    ResetAll(c.S.Main);
    c.Out.Status(c.S.Main.SpectrumCountStatusText());
}

void RemoveSpectrum(CommandContext& c) {
    const int position = c.Call.Whole(0);
    const int count = static_cast<int>(c.S.Main.Spectra.size());
    if (position < 1 || position > count) {
        throw Error(count == 0 ? std::string("спектров нет")
                               : "спектры пронумерованы от 1 до " + std::to_string(count));
    }
    RemoveSpectrumAt(c.S.Main, static_cast<std::size_t>(position - 1));
    // After any change to the spectra, the status line is refreshed with the new count.
    c.Out.Status(c.S.Main.SpectrumCountStatusText());
}

void KeepSpectra(CommandContext& c) {
    const int first = c.Call.Whole(0);
    const int last = c.Call.Whole(1);
    const int count = static_cast<int>(c.S.Main.Spectra.size());
    if (first < 1 || last > count || first > last) {
        throw Error(count == 0
                        ? std::string("спектров нет")
                        : "нужны номера спектров 1 ≤ FIRST ≤ LAST ≤ " + std::to_string(count));
    }
    // For example, with 5 spectra, "keep 2 4" keeps indices 1 to 3; "keep 4 2" is refused because
    // FIRST > LAST.
    KeepSpectra(c.S.Main, static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - 1));
    c.Out.Status(c.S.Main.SpectrumCountStatusText());
}

void SaveWorkingFiles(CommandContext& c) {
    // A message becomes a warning even when the file was written. The note shows the absolute,
    // normalized path, or the path as given if absolute() fails.
    const auto report = [&](const fs::path& file, const text::WorkingFileSave& save) {
        if (!save.Message.empty()) {
            c.Out.Warning(save.Message);
        }
        if (save.Written) {
            std::error_code ec;
            const fs::path shown = fs::absolute(file, ec);
            c.Out.Note("записан файл " + (ec ? file : shown).lexically_normal().string());
        }
    };
    const fs::path lines = c.S.Folder / kLineTableFileName;
    report(lines, SaveLineTableFile(lines, c.S.Main.Lines));
    // The coefficients are saved to their own stored path, not to a path in the working folder.
    report(c.S.Coefficients.Path(), c.S.Coefficients.Save());
}

// The program's start: a working file torn by a killed write is put back first, then the line
// table and the coefficients are read as far as they go. What did not read is told; the start
// goes on.
void ReadWorkingFiles(CommandContext& c) {
    std::string restored;
    // All restored-file lines are joined by newlines into one warning.
    for (const std::string& line : text::RestoreInterruptedWrites(c.S.Folder)) {
        restored += (restored.empty() ? "" : "\n") + line;
    }
    if (!restored.empty()) {
        c.Out.Warning(restored);
    }
    Workspace& ws = c.S.Main;
    const fs::path lines = (c.S.Folder / kLineTableFileName).lexically_normal();
    // This overload loads straight into the workspace. The range below is reset whether or not the
    // load succeeded.
    const LineTableLoad load = LoadLineTable(lines, ws);
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    if (!load.Ok) {
        // The failure is reported as output, not thrown, so the coefficients are still read.
        c.Out.Error(lines.string() + ": " + load.Message);
    }
    c.S.Coefficients.Create((c.S.Folder / kCoefficientsFileName).lexically_normal(), ws.FirstK,
                            Separator(c));
    if (c.S.Coefficients.LoadError()) {
        c.Out.Error(c.S.Coefficients.LoadFailureNotice());
    }
}

// A cell of the line table typed over: column 1 the line's number, 2 its wavelength. The lines
// are numbered again afterwards, as leaving the cell does.
void SetLineCell(CommandContext& c) {
    LineTable& lines = c.S.Main.Lines;
    const int row = c.Call.Whole(0);
    const int column = c.Call.Whole(1);
    const std::string& text = c.Word(2);
    // Rows must be data rows and columns must be 1 or 2; a bad cell throws before anything
    // changes.
    if (!lines.IsDataRow(row) || column < 1 || column > 2) {
        throw Error("ячейки таблицы линий: строки от 1 до " + std::to_string(lines.RowCount() - 1) +
                    ", столбцы 1 и 2");
    }
    if (column == 1) {
        // SetKey returns false when the number is already in the table, and the row is then left
        // as it was.
        if (!lines.SetKey(row, text)) {
            throw Error("Номер линии " + text + " уже есть в таблице");
        }
    } else {
        lines.SetValue(row, text);
    }
    // The lines are renumbered after either column is set.
    lines.RenumberLines();
}

// A key of the line table that adds, removes or numbers lines. A key that would change nothing
// is refused, so it leaves no step.
void PressLineKey(CommandContext& c) {
    const std::optional<LineTableKey> key = LineTableKeyNamed(c.Word(0));
    if (!key) {
        throw Refusal("клавиши таблицы линий: insert, down, ctrl-delete, escape, backspace, enter");
    }
    // The row is passed as given. The 1-based column argument becomes 0 for the number and 1 for
    // the wavelength.
    if (!PressLineTableKey(c.S.Main.Lines, *key, c.Call.Whole(1), c.Call.Whole(2) - 1)) {
        throw Refusal("клавиша " + c.Word(0) + " в строке " + c.Word(1) +
                      " таблицу линий не меняет");
    }
}

void Tolerance(CommandContext& c) {
    // The number is typed into the tolerance prompt as its shortest text in the current separator.
    c.Ask.AnswerInput(text::FormatShortest(c.Call.Numbers[0], Separator(c)));
    ChangeTolerance(c.S.Main, c.Ask);
    // The window refuses a value with an error box; here that is the step's failure.
    if (const std::optional<std::string> refused = c.Ask.TakeError()) {
        throw Error(*refused);
    }
    // Messages other than an error are discarded; the status line shows the result.
    c.Ask.TakeMessages();
    c.Out.Status(c.S.Main.ToleranceStatusText());
}

void Range(CommandContext& c) {
    Workspace& ws = c.S.Main;
    const int a = c.Call.Whole(0);
    const int b = c.Call.Whole(1);
    const int last = ws.Lines.RowCount() - 1;
    // The order of the two rows does not matter: "range 5 2" stores {2, 5}. Equal rows are
    // refused.
    if (!ws.Lines.IsDataRow(a) || !ws.Lines.IsDataRow(b) || a == b) {
        throw Refusal("нужны две разные строки от 1 до " + std::to_string(last));
    }
    ws.LineRange = {std::min(a, b), std::max(a, b)};
    // A new range reruns the peak search at once.
    SearchPeaks(ws);
}

void Search(CommandContext& c) {
    SearchPeaks(c.S.Main);
}

void MoveMark(CommandContext& c) {
    PlaceMark(c.S.Main, c.Call.Whole(0), c.Call.Whole(1), c.Call.Whole(2));
    // Releasing the mark rebuilds the peak table from the marks.
    RebuildPeakTable(c.S.Main);
}

void ExportPeaksFile(CommandContext& c) {
    ExportPeakFile(c, &ExportPeaks);
}
void ExportPeaksOriginFile(CommandContext& c) {
    ExportPeakFile(c, &ExportPeaksForOrigin);
}
void ExportStatsFile(CommandContext& c) {
    ExportPeakFile(c, &ExportStats);
}

void StatsPick(CommandContext& c) {
    Workspace& ws = c.S.Main;
    RequirePeakTable(c);
    // The entry must be one of the lines offered for the current range, compared as exact text.
    const std::vector<std::string> offered = FillLineCombo(ws.LineRange);
    const std::string& entry = c.Word(0);
    if (std::find(offered.begin(), offered.end(), entry) == offered.end()) {
        throw Refusal("линии " + entry + " нет в активном диапазоне " +
                      std::to_string(ws.LineRange.FirstLineRow) + ".." +
                      std::to_string(ws.LineRange.LastLineRow));
    }
    CommitStatsLine(ws, entry);
}

void StatsRatio(CommandContext& c) {
    AddChooserColumn(c, false);
}
void StatsAverage(CommandContext& c) {
    AddChooserColumn(c, true);
}

void StatsSort(CommandContext& c) {
    SortStats(c.S.Main);
}

void StatsDelete(CommandContext& c) {
    const int row = c.Call.Whole(0);
    // Row 0 is excluded, so valid rows run from 1 to RowCount() - 1; with no data rows every value
    // is refused.
    const int last = c.S.Main.Stats.RowCount() - 1;
    if (row < 1 || row > last) {
        throw Refusal("строки таблицы статистики: от 1 до " + std::to_string(last));
    }
    DeleteStatsSelection(c.S.Main, row);
}

void StatsRefresh(CommandContext& c) {
    RefreshStats(c.S.Main);
}

void SetCoefficient(CommandContext& c) {
    CoefficientSettings& settings = c.S.Coefficients;
    const int row = c.Call.Whole(0);
    const int column = c.Call.Whole(1);
    // The old text is kept so the cell can be restored if the grid fails to apply.
    const std::string before = settings.Cell(column, row);
    // SetCell returns false for a cell outside the grid, which is checked before ApplyGrid runs.
    if (!settings.SetCell(column, row, c.Word(2))) {
        throw Error("ячейки значений: строки от 1 до " + std::to_string(settings.RowCount() - 1) +
                    ", столбцы от 1 до " + std::to_string(CoefficientSettings::kColumnCount - 1));
    }
    // Closing the window takes the grid into the table, or stays open with the error. A step
    // that fails leaves no trace: the cell gets its text back, so no later step takes it in.
    try {
        settings.ApplyGrid(Separator(c));
    } catch (const Error&) {
        // The restoring SetCell's result is not checked, because the same cell was just set
        // successfully.
        settings.SetCell(column, row, before);
        throw;
    }
}

void Undo(CommandContext& c) {
    // With no history attached, undo and redo fail as if there were nothing to undo or redo.
    if (c.History == nullptr || !c.History->Undo(c.S)) {
        throw Error("нечего отменять");
    }
}

void Redo(CommandContext& c) {
    if (c.History == nullptr || !c.History->Redo(c.S)) {
        throw Error("нечего повторять");
    }
}

} // namespace kestrane::commands
