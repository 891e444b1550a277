// The rows of the command table, the lookup by id and the dispatcher.
#include "workspace/command_table.h"

#include "error.h"
#include "text/number_parse.h"
#include "version.h"
#include "workspace/band_rows.h"
#include "workspace/probe_rows.h"
#include "workspace/rows.h"
#include "workspace/spectrometer_rows.h"
#include "workspace/temperature_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrane {

namespace {

using K = ArgKind;
namespace c = commands;

// These file-argument shapes are shared by many rows below. Each pairs the Path kind with a
// placeholder name and a text, so changing one here changes it for every command that uses it.
constexpr CommandArg kFile{K::Path, "FILE", "the file the dialog picks"};
constexpr CommandArg kSpectrumFile{K::Path, "FILE", "Выберите файл спектра"};
constexpr CommandArg kSaveFile{K::Path, "FILE", "Сохранить пики как"};
constexpr CommandArg kCsvFile{K::Path, "FILE", "the CSV file the open dialog picks"};
// The only shape with the DIR placeholder; the two I-V save-all rows use it.
constexpr CommandArg kSaveFolder{K::Path, "DIR", "Выберите папку для сохранения данных"};

} // namespace

// The window table is built once, on first call, as a function-local static, so the references and
// the pointers FindWindow returns stay valid for the rest of the run. A row pairs the short id
// used by commands and menus with an object name, a caption and a description. The main window and
// the statistics grid share kMainCaption.
const std::vector<WindowInfo>& Windows() {
    static const std::vector<WindowInfo> windows = {
        {"main", "FrmMAIN", kMainCaption, "main window"},
        {"stats", "PopupMenuStats", kMainCaption, "statistics grid and its popup menu"},
        {"chooser", "FrmChooser", "Выберите вид статистики", "statistics chooser dialog"},
        {"settings", "FrmSettings", "Настройки и коэффициенты", "settings window"},
        {"curves", "FrmCurves", "Температурные кривые", "temperature curves window"},
        {"intervals", "FrmIntervals", "Диапазоны стандартного МНК", "group ranges dialog"},
        {"vah", "FrmVAH", "Обработка со сглаживанием кривых ВАХ", "I-V window"},
        {"series", "FrmTemperatureSeries", "Временной ряд температур", "temperature series window"},
        {"bandfit", "FrmBandFit", "Подгонка полосы", "band fit window"},
    };
    return windows;
}

// The menu table of every window is built once, like the window table. A row gives the window id,
// the key that places refer to, an object name and a caption. PeakIntensityMenu also names N5 as
// its parent, and the statistics popup has no caption and a true flag. Keys are unique only within
// a window: N5 is both a main and an I-V menu. The curves, series and band fit menus use their
// caption as key and have no object name.
const std::vector<MenuInfo>& Menus() {
    static const std::vector<MenuInfo> menus = {
        {"main", "Af1", "Af1", "Файл"},
        {"main", "EditMenu", "EditMenu", "Правка"},
        {"main", "N5", "N5", "Опции"},
        {"main", "N25", "N25", "Модули"},
        {"main", "BandsMenu", "BandsMenu", "Полосы"},
        {"main", "N6", "N6", "О программе"},
        {"main", "PeakIntensityMenu", "PeakIntensityMenu", "Интенсивность пика", "N5"},
        {"stats", "PopupMenuStats", "PopupMenuStats", "", "", true},
        {"curves", "Файл", "", "Файл"},
        {"curves", "Опции", "", "Опции"},
        {"vah", "N1", "N1", "Файл"},
        {"vah", "N5", "N5", "Опции"},
        {"vah", "N11", "N11", "Корректировка данных"},
        {"series", "Файл", "", "Файл"},
        {"series", "Опции", "", "Опции"},
        {"bandfit", "Файл", "", "Файл"},
    };
    return menus;
}

// Returns the first menu whose window and key both match, or nullptr. Both must match because keys
// repeat across windows: FindMenu("vah", "N5") gives the I-V options menu, not the main one.
const MenuInfo* FindMenu(std::string_view window, std::string_view key) {
    const auto& all = Menus();
    const auto found = std::find_if(all.begin(), all.end(), [&](const MenuInfo& m) {
        return m.Window == window && m.Key == key;
    });
    return found == all.end() ? nullptr : &*found;
}

// The command table is built once, on first call. A row gives the script id, window id, object
// name, menu place, caption, shortcut, icon, arguments, help, an example call and the function
// run. Rows without trailing session flags take CommandDef's defaults. Row order matters:
// FindCommand takes the first row with an id, and MenuItems keeps the first row per object name.
// Of open, open-txt and open-spectrs, all N3 at Af1 order 10, only open becomes the menu item.
// Rows with an empty place are reached by id alone.
const std::vector<CommandDef>& Commands() {
    // clang-format off
    static const std::vector<CommandDef> commands = {
        // main window
        {"lines", "main", "ValueListSpectr", {}, "", "", "", {kFile},
         "Read the line table from FILE (default: TableValues.txt of the current folder, read "
         "at start when it exists). The active range becomes all lines.",
         "lines TableValues.txt", &c::LoadLines},
        {"open", "main", "N3", {"Af1", 10}, "Открыть", "", "document-open", {kSpectrumFile},
         "\"Открыть\": reset the workspace and read FILE; \".spectrs\" files are read as "
         "containers, any other as a text spectrum. Spectrometer files (Andor .sif, Avantes "
         ".raw8, Princeton .spe, HDF5 with NeXus NXdata, JCAMP-DX, Horiba, Ocean Optics and "
         "AvaSoft text) are known by their content and read by their reader whatever the name, "
         "each frame a spectrum; a text the text reader refuses is tried as delimited text.",
         "open spectrum_1.txt", &c::Open, kChangesSession, kKeepsWorkOnFailure},
        {"open-txt", "main", "N3", {"Af1", 10}, "Открыть", "", "document-open", {kSpectrumFile},
         "\"Открыть\" with FILE read as a text spectrum.", "open-txt scan.dat", &c::OpenText, kChangesSession, kKeepsWorkOnFailure},
        {"open-spectrs", "main", "N3", {"Af1", 10}, "Открыть", "", "document-open", {kSpectrumFile},
         "\"Открыть\" with FILE read as a spectra container.", "open-spectrs run.bin",
         &c::OpenContainer, kChangesSession, kKeepsWorkOnFailure},
        {"add", "main", "N11", {"Af1", 20}, "Добавить", "", "list-add", {kSpectrumFile},
         "\"Добавить\": add the spectra of FILE (type by extension as for open); when the "
         "statistics grid shows a search (a search or range, then a stats-pick) the peaks are "
         "searched again in all spectra and the grid recomputed.",
         "add band.spectrs", &c::Add, kChangesSession, kKeepsWorkOnFailure},
        {"add-txt", "main", "N11", {"Af1", 20}, "Добавить", "", "list-add", {kSpectrumFile},
         "\"Добавить\" with FILE read as a text spectrum.", "add-txt scan.dat", &c::AddText, kChangesSession, kKeepsWorkOnFailure},
        {"add-spectrs", "main", "N11", {"Af1", 20}, "Добавить", "", "list-add", {kSpectrumFile},
         "\"Добавить\" with FILE read as a spectra container.", "add-spectrs run.bin",
         &c::AddContainer, kChangesSession, kKeepsWorkOnFailure},
        {"open-table", "main", "", {}, "", "", "",
         {kSpectrumFile, {K::Whole, "COLUMN", "the intensity column, from 1 (0: every column)"}},
         "\"Открыть\" with FILE read as delimited text (comma, semicolon, tab or blank "
         "columns, \".\" or \",\" decimals, header lines): column 1 the wavelength, COLUMN "
         "the spectrum (0: every other column one). Prints what it inferred.",
         "open-table run.csv 3", &c::OpenTable},
        {"add-table", "main", "", {}, "", "", "",
         {kSpectrumFile, {K::Whole, "COLUMN", "the intensity column, from 1 (0: every column)"}},
         "\"Добавить\" with FILE read as delimited text, as open-table.",
         "add-table run.csv 0", &c::AddTable},
        {"open-h5", "main", "", {}, "", "", "",
         {kSpectrumFile, {K::Text, "DATASET", "the intensity dataset's path in the file"}},
         "\"Открыть\" with FILE read as HDF5 and DATASET (1-D, or 2-D with a spectrum per row) "
         "as the intensity; the wavelengths from its NXdata group's \"axes\", else a sibling "
         "named wavelength. Plain open finds the first NXdata group's signal by itself.",
         "open-h5 run.h5 /entry/data/counts", &c::OpenHdf5},
        {"add-h5", "main", "", {}, "", "", "",
         {kSpectrumFile, {K::Text, "DATASET", "the intensity dataset's path in the file"}},
         "\"Добавить\" with FILE read as HDF5, as open-h5.", "add-h5 run.h5 /entry/data/counts",
         &c::AddHdf5},
        {"export-h5", "main", "", {}, "", "", "", {kSaveFile},
         "Write every spectrum to FILE as HDF5 for other tools: /entry/spectrum_001 … as NeXus "
         "NXdata groups (wavelength in nm, intensity, the title and the recording time).",
         "export-h5 out/spectra.h5", &c::ExportHdf5, kKeepsSession},
        {"undo", "main", "EditUndo", {"EditMenu", 10}, "Отменить", "Ctrl+Z", "edit-undo", {},
         "Undo: put every window back as it was before the last command that changed it "
         "(up to 100 steps).",
         "undo", &c::Undo, kKeepsSession},
        {"redo", "main", "EditRedo", {"EditMenu", 20}, "Повторить", "Ctrl+Shift+Z; Ctrl+Y", "edit-redo",
         {}, "Redo: take back the last undo; a new command forgets what could be redone.",
         "redo", &c::Redo, kKeepsSession},
        {"clear", "main", "N12", {"N5", 70}, "Очистить", "", "edit-clear", {},
         "\"Очистить\": remove every spectrum and the peak marks.", "clear", &c::Clear},
        {"reset", "main", "N24", {"N5", 80}, "Сбросить всё", "", "edit-delete", {},
         "\"Сбросить всё\": also empty the peak table, the statistics and restore the range.",
         "reset", &c::Reset},
        {"remove-spectrum", "main", "ChartOut", {}, "", "", "",
         {{K::Whole, "N", "the spectrum right-clicked on the chart, from 1"}},
         "Right click on a spectrum of the chart: remove spectrum N (from 1, in legend order) "
         "and its peak marks; the peak table stays.",
         "remove-spectrum 2", &c::RemoveSpectrum},
        {"keep-spectra", "main", "", {}, "", "", "",
         {{K::Whole, "FIRST", "the first spectrum kept, from 1"},
          {K::Whole, "LAST", "the last spectrum kept"}},
         "Keep spectra FIRST..LAST (from 1, in legend order) with their peak marks and remove the "
         "others, in one step; the peak table stays. A distributed run gives each task such a "
         "slice of a large container.",
         "keep-spectra 1001 2000", &c::KeepSpectra},
        {"tolerance", "main", "N15", {"N5", 100}, "Изменить погрешность пиков", "",
         "document-properties", {{K::Real, "NM", "Введите используемую погрешность"}},
         "\"Изменить погрешность пиков\": half-width of the peak window in nm (start 0.075).",
         "tolerance 0.02", &c::Tolerance},
        {"range", "main", "ValueListSpectr", {}, "", "", "",
         {{K::Whole, "FIRST", "the boundary row dragged from"},
          {K::Whole, "LAST", "the row it is released on"}},
         "Set the active line range to rows FIRST..LAST (in either order, they must differ) and "
         "search the peaks, as releasing a boundary in the line table does.",
         "range 1 24", &c::Range, kChangesSession, kKeepsWorkOnFailure},
        {"search", "main", "N14", {"N5", 90}, "Выделить максимумы", "", "edit-find", {},
         "\"Выделить максимумы\": search the peaks of the active lines.", "search", &c::Search, kChangesSession, kKeepsWorkOnFailure},
        {"move-mark", "main", "ChartOut", {}, "", "", "",
         {{K::Whole, "SPECTRUM", "the spectrum whose mark is held, from 1"},
          {K::Whole, "LINE", "the line-table row of the mark"},
          {K::Whole, "POINT", "the point the mark is released on, from 1"}},
         "Drag a peak mark on the chart: the mark of line LINE on spectrum SPECTRUM moves to "
         "point POINT (from 1, by wavelength) and the peak table is rebuilt, as releasing the "
         "mouse does.",
         "move-mark 1 3 120", &c::MoveMark},
        {"export-peaks", "main", "N4", {"Af1", 30}, "Сохранить пики", "", "document-save", {kSaveFile},
         "\"Сохранить пики\": write Peaks.txt to FILE.", "export-peaks out/Peaks.txt",
         &c::ExportPeaksFile, kKeepsSession},
        {"export-peaks-origin", "main", "Origin1", {"Af1", 40}, "Экспорт пиков в Origin", "",
         "document-send", {kSaveFile},
         "\"Экспорт пиков в Origin\": write PeaksForOrigin.txt to FILE.",
         "export-peaks-origin out/PeaksForOrigin.txt", &c::ExportPeaksOriginFile, kKeepsSession},
        {"curves", "main", "N16", {"N5", 120}, "Рассчитать температурные кривые", "",
         "x-office-spreadsheet", {},
         "\"Рассчитать температурные кривые\": one Boltzmann plot per spectrum of the peak table.",
         "curves", &c::Curves, kChangesSession, kKeepsWorkOnFailure},
        {"peak-intensity", "main", "PeakIntensityMenu", {"N5", 110}, "Интенсивность пика", "", "",
         {{K::Text, "RULE", "the checked choice of the submenu"}},
         "\"Интенсивность пика\": what a peak's intensity is for the peak table, statistics, "
         "exports and curves: highest (the found sample, the default), baseline (that sample "
         "less a straight baseline through the means of the window's first and last 3 samples) "
         "or area (the area above that baseline over the window). The marks stay.",
         "peak-intensity baseline", &c::PeakIntensity},
        {"save-working-files", "main", "FrmMAIN", {}, "", "", "", {},
         "Closing the program: write the line table to TableValues.txt of the working folder "
         "and the coefficients to the Coeffs.txt they were read from.",
         "save-working-files", &c::SaveWorkingFiles, kKeepsSession},
        {"read-working-files", "main", "FrmMAIN", {}, "", "", "", {},
         "Starting the program: put back a working file torn by an interrupted write, then read "
         "TableValues.txt and Coeffs.txt of the working folder as far as they read (the active "
         "range becomes all lines); what did not read is reported and the start goes on.",
         "read-working-files", &c::ReadWorkingFiles},
        {"line-set", "main", "ValueListSpectr", {}, "", "", "",
         {{K::Whole, "ROW", "the line-table row, from 1"},
          {K::Whole, "COLUMN", "1 the line's number, 2 its wavelength"},
          {K::Text, "VALUE", "the text typed into the cell"}},
         "Type VALUE into a cell of the line table and leave it: column 1 is the line's number "
         "(refused when another row has it), 2 its wavelength; the lines are numbered again.",
         "line-set 3 2 656.28", &c::SetLineCell},
        {"line-key", "main", "ValueListSpectr", {}, "", "", "",
         {{K::Text, "KEY", "the key pressed in the line table"},
          {K::Whole, "ROW", "the line-table row, from 1"},
          {K::Whole, "COLUMN", "the column it was pressed in: 1 the number, 2 the wavelength"}},
         "A key of the line table on row ROW: 'insert' an empty line before it (while it has a "
         "number), 'down' an empty line after the last row (pressed on it, while it has a "
         "number), 'ctrl-delete' the row goes, 'escape' the row goes when both its cells are "
         "empty, 'backspace' in column 1 the row goes, 'enter' the lines are numbered again. "
         "Refused when the key changes nothing.",
         "line-key insert 3 1", &c::PressLineKey},
        // molecular bands
        {"band-lines", "main", "BandLinesAction", {"BandsMenu", 10}, "Линии полосы…", "", "",
         {{K::Text, "BAND", "the band, vibrational band and branches chosen"},
          {K::Real, "FROM", "the range's first wavelength, nm"},
          {K::Real, "TO", "the range's last wavelength, nm"},
          {K::Real, "FWHM", "the instrument width, nm"}},
         "\"Линии полосы…\": fill the line table and the coefficients (k, S, F(K)) with the "
         "lines of BAND between FROM and TO that stand free at the instrument width FWHM (the "
         "window of ±FWHM holds < 1 % light of other lines at 400 and 1200 K); the range "
         "becomes all lines and the peak tolerance at most FWHM/2. BAND is a species (N2CB, "
         "N2PBX, OHAX, NHAX, NOBX), optionally (v'-v''), :branches and @vac for vacuum "
         "wavelengths. Prints the lines.",
         "band-lines N2CB(0-0) 330 337.2 0.02", &c::BandLines},
        {"band-fit", "main", "BandFitAction", {"BandsMenu", 20}, "Подгонка полосы…", "", "",
         {{K::Text, "BAND", "the bands to simulate, joined by +"},
          {K::Real, "FROM", "the fit range's first wavelength, nm"},
          {K::Real, "TO", "the fit range's last wavelength, nm"}},
         "\"Подгонка полосы…\": fit simulated BAND spectra (one or more species joined by +) "
         "to every spectrum between FROM and TO: Trot, Tvib, Gaussian and Lorentzian widths, "
         "shift, stretch, linear baseline and one intensity per species, each with its σ; "
         "prints a row per spectrum.",
         "band-fit N2CB 320 340", &c::BandFit},
        {"band-populations", "main", "BandFitFreePopulationsCheck", {},
         "Свободные заселённости v′", "", "",
         {{K::Text, "MODE", "boltzmann or free"}},
         "How the next band-fit populates the upper vibrational levels: boltzmann (the "
         "default: one Tvib) or free (each v' with lines in the range has an amplitude of its "
         "own; Tvib is not fitted and each level's share N(v')/ΣN of its species is reported "
         "with its σ).",
         "band-populations free", &c::BandPopulations},
        {"band-results", "main", "BandResultsExportCsv", {},
         "Экспорт результатов подгонки (CSV)", "", "",
         {{K::Path, "FILE", "Сохранить результаты подгонки полос"}},
         "\"Экспорт результатов подгонки (CSV)\": the last band-fit of every spectrum, every "
         "parameter with its σ, χ²ᵣ and the Trot–width correlation, written to FILE as CSV.",
         "band-results out/bands.csv", &c::BandResults, kKeepsSession},
        // statistics grid and its popup menu
        {"stats-pick", "stats", "StatsCombo", {}, "", "", "",
         {{K::Whole, "LINE", "the line picked in the input row"}},
         "Pick LINE in the input row of the statistics grid (a line of the active range).",
         "stats-pick 3", &c::StatsPick, kChangesSession, kKeepsWorkOnFailure},
        {"stats-delete", "stats", "N19", {"PopupMenuStats", 10}, "Удалить выделение", "", "",
         {{K::Whole, "ROW", "the top row of the selection"}},
         "\"Удалить выделение\": delete row ROW of the statistics grid (from 1 below the "
         "header).",
         "stats-delete 2", &c::StatsDelete, kChangesSession, kKeepsWorkOnFailure},
        {"stats-sort", "stats", "N22", {"PopupMenuStats", 20}, "Сортировать", "", "", {},
         "\"Сортировать\": sort the rows by line number.", "stats-sort", &c::StatsSort, kChangesSession, kKeepsWorkOnFailure},
        {"stats-refresh", "stats", "N20", {"PopupMenuStats", 40}, "Обновить", "", "", {},
         "\"Обновить\": recompute the grid from the peak table.", "stats-refresh",
         &c::StatsRefresh, kChangesSession, kKeepsWorkOnFailure},
        {"export-stats", "stats", "Origin2", {"PopupMenuStats", 30}, "Экспортировать в Origin", "", "", {kSaveFile},
         "\"Экспортировать в Origin\": write the statistics (Stats.txt) to FILE.",
         "export-stats out/Stats.txt", &c::ExportStatsFile, kKeepsSession},
        // statistics chooser dialog
        {"stats-ratio", "chooser", "rbST", {}, "", "", "",
         {{K::Real, "K", "fseCoeff"}, {K::Whole, "A", "the first spectrum column"},
          {K::Whole, "B", "the second spectrum column"}},
         "Add a ratio column K*[A]/[B] of spectrum columns A and B, as the chooser does.",
         "stats-ratio 1 1 2", &c::StatsRatio, kChangesSession, kKeepsWorkOnFailure},
        {"stats-average", "chooser", "rbF", {}, "", "", "", {},
         "Add an \"Average\" column.", "stats-average", &c::StatsAverage, kChangesSession, kKeepsWorkOnFailure},
        // settings window
        {"coeffs", "settings", "FrmSettings", {}, "", "", "", {kFile},
         "Read the coefficient table from FILE (default: Coeffs.txt of the current folder, read "
         "at start when it exists).",
         "coeffs Coeffs.txt", &c::LoadCoefficients},
        {"coeff-set", "settings", "SGSettings", {}, "", "", "",
         {{K::Whole, "ROW", "the grid row, from 1"},
          {K::Whole, "COLUMN", "the value column, 1 to 3"},
          {K::Text, "VALUE", "the text typed into the cell"}},
         "Type VALUE into a cell of the coefficient grid and close the window: the grid is "
         "taken into the table, or the step fails with the conversion error.",
         "coeff-set 3 1 0.25", &c::SetCoefficient},
        // temperature curves window
        {"fit-standard", "curves", "N1910231", {"Опции", 30, "", Need::Curves}, "Стандартная обработка МНК", "", "", {},
         "\"Стандартная обработка МНК\": cold and hot group fits; prints the fit titles.",
         "fit-standard", &c::FitStandard, kChangesSession, kKeepsWorkOnFailure},
        {"fit-hot", "curves", "N9", {"Опции", 40, "", Need::Curves}, "Обработать горячую группу", "", "", {},
         "\"Обработать горячую группу\": hot group fits; prints the fit titles.", "fit-hot",
         &c::FitHot, kChangesSession, kKeepsWorkOnFailure},
        {"fit-visible", "curves", "N7", {"Опции", 20, "", Need::Curves}, "Обработать МНК видимое", "", "", {},
         "\"Обработать МНК видимое\": one fit over each whole curve; prints the fit titles.",
         "fit-visible", &c::FitVisible, kChangesSession, kKeepsWorkOnFailure},
        {"fit-clear", "curves", "N10", {"Опции", 50, "", Need::Curves}, "Очистить все МНК", "", "", {},
         "\"Очистить все МНК\": remove the fit lines.", "fit-clear", &c::FitClear},
        {"export-curves", "curves", "Origin1", {"Файл", 10}, "Экспорт данных в Origin", "", "",
         {kSaveFile}, "\"Экспорт данных в Origin\": write Curves.txt to FILE.",
         "export-curves out/Curves.txt", &c::ExportCurvesFile, kKeepsSession},
        {"results", "curves", "TemperatureResultsExportCsv", {"Файл", 50, "-"},
         "Экспорт таблицы температур (CSV)", "", "", {{K::Path, "FILE", "Сохранить таблицу температур"}},
         "\"Экспорт таблицы температур (CSV)\": T, its standard uncertainty, the 95 % interval, "
         "R² and points of the cold and hot group of every curve, written to FILE as CSV (one "
         "row per spectrum); the same table is printed as tab-separated rows.",
         "results out/temperatures.csv", &c::Results, kKeepsSession},
        {"temperature-series", "curves", "TemperatureSeriesExportCsv", {"Файл", 60},
         "Экспорт временного ряда температур (CSV)", "", "",
         {{K::Path, "FILE", "Сохранить временной ряд температур"}},
         "\"Экспорт временного ряда температур (CSV)\": T_cold and T_hot with their "
         "uncertainties against the spectrum number and the container's date and time, "
         "written to FILE as CSV; the rows are printed too.",
         "temperature-series out/series.csv", &c::Series, kKeepsSession},
        {"exclude", "curves", "ChartCurves", {}, "", "", "",
         {{K::Whole, "LINE...", "the line of the point clicked on the Boltzmann plot"}},
         "A click on a point of the Boltzmann plot: leave the lines LINE (line-table rows) out "
         "of every fit, in every spectrum; it holds when the curves are built again. Fits on "
         "the chart are made again at once.",
         "exclude 4 12", &c::Exclude},
        {"include", "curves", "ChartCurves", {}, "", "", "",
         {{K::Whole, "LINE...", "the line of the hollow point clicked on the Boltzmann plot"}},
         "A second click on a left-out point: take the lines LINE back into the fits.",
         "include 4", &c::Include},
        {"remove-curve", "curves", "ChartCurves", {}, "", "", "",
         {{K::Whole, "N", "the curve right-clicked on the chart, from 1"}},
         "Right click on a series of the temperature chart: remove series N (from 1, in legend "
         "order, fit lines included).",
         "remove-curve 2", &c::RemoveCurve},
        // group ranges dialog
        {"groups", "intervals", "bbOK", {}, "OK", "", "",
         {{K::Whole, "COLD_FROM", "seCold1"}, {K::Whole, "COLD_TO", "seCold2"},
          {K::Whole, "HOT_FROM", "seHot1"}, {K::Whole, "HOT_TO", "seHot2"}},
         "\"Диапазоны стандартного МНК\": set the cold and hot groups (point numbers from 1) and "
         "run the standard processing, as the dialog's OK does; prints the fit titles.",
         "groups 1 9 10 23", &c::Groups, kChangesSession, kKeepsWorkOnFailure},
        {"groups-cancel", "intervals", "bbCancel", {}, "Отмена", "", "", {},
         "Close the ranges dialog with \"Отмена\": the groups stay, the window says "
         "\"Ввод отменен или данные не годятся\".",
         "groups-cancel", &c::GroupsCancel, kKeepsSession},
        {"suggest-groups", "intervals", "IntervalsBreakHint", {}, "", "", "", {},
         "The cold/hot split that gives the least total squared residual of two straight "
         "segments over all curves (each group keeps at least 3 points), printed as the groups "
         "step that sets it; the ranges dialog shows it as a hint.",
         "suggest-groups", &c::SuggestGroups, kKeepsSession},
        // I-V window
        {"iv-process-open", "vah", "N4", {"N1", 10}, "Обработать и открыть", "", "", {kCsvFile},
         "\"Обработать и открыть\": clear the chart, then as iv-process.",
         "iv-process-open probe_1.csv", &c::IvProcessOpen, kChangesSession, kKeepsWorkOnFailure},
        {"iv-process", "vah", "N7", {"N1", 20}, "Обработать и добавить", "", "", {kCsvFile},
         "\"Обработать и добавить\": read a raw oscilloscope CSV, add its rising sweep and write "
         "\"<name> - filtered.csv\" next to it.",
         "iv-process probe_1.csv", &c::IvProcess, kChangesSession, kKeepsWorkOnFailure},
        {"iv-open", "vah", "N9", {"N1", 30}, "Открыть обработанное", "", "", {kCsvFile},
         "\"Открыть обработанное\": clear the chart, then as iv-add.",
         "iv-open \"probe_1 - filtered.csv\"", &c::IvOpen, kChangesSession, kKeepsWorkOnFailure},
        {"iv-add", "vah", "N10", {"N1", 40}, "Добавить обработанное", "", "", {kCsvFile},
         "\"Добавить обработанное\": add a processed CSV (one header line, X,Y lines).",
         "iv-add \"probe_1 - filtered.csv\"", &c::IvAdd, kChangesSession, kKeepsWorkOnFailure},
        {"iv-load-cancelled", "vah", "", {}, "", "", "",
         {{K::Text, "LOAD", "the load whose file dialog was cancelled"}},
         "A load (iv-process-open, iv-process, iv-open or iv-add) whose file dialog was "
         "cancelled: what the window did before asking stays done; an open's chart is empty, and "
         "a processed result shown is gone.",
         "iv-load-cancelled iv-open", &c::IvLoadCancelled},
        {"iv-save-svd", "vah", "N16", {"N1", 60}, "Сохранить всё", "", "document-save", {kSaveFolder},
         "\"Сохранить всё\": write every curve to DIR/<title>_SVD.csv.", "iv-save-svd out",
         &c::IvSaveAll, kKeepsSession},
        {"iv-fit", "vah", "N12", {"N5", 20, "", Need::ProbeCurves}, "Линейный МНК", "", "x-office-spreadsheet", {},
         "\"Линейный МНК\": a least-squares line per curve; prints the titles.", "iv-fit",
         &c::IvFit},
        {"iv-diff1", "vah", "N17", {"N5", 30, "", Need::ProbeCurves}, "Первая производная", "", "edit-find", {},
         "\"Первая производная\": first derivative.", "iv-diff1", &c::IvDiff1},
        {"iv-diff2", "vah", "N6", {"N5", 40, "", Need::ProbeCurves}, "Двойное дифференцирование", "",
         "utilities-system-monitor", {},
         "\"Двойное дифференцирование\": second derivative.", "iv-diff2", &c::IvDiff2},
        {"iv-mirror", "vah", "N14", {"N5", 50, "", Need::ProbeCurves}, "Развернуть", "", "", {},
         "\"Развернуть\": mirror the second derivative (after iv-diff2).", "iv-mirror",
         &c::IvMirror},
        {"iv-compare", "vah", "N21", {"N5", 60}, "Сравнить с эталоном", "", "", {},
         "\"Сравнить с эталоном\": compare with the theoretical curve (after iv-mirror).",
         "iv-compare", &c::IvCompare},
        {"iv-clear", "vah", "N8", {"N5", 70, "", Need::ProbeCurves}, "Очистить", "", "edit-clear", {},
         "\"Очистить\": remove every I-V curve.", "iv-clear", &c::IvClear},
        {"iv-trim", "vah", "N20", {"N11", 20}, "Обрезать", "", "",
         {{K::Real, "X1", "the left cut-off marker"}, {K::Real, "X2", "the right cut-off marker"}},
         "\"Обрезать\": keep the points with X between X1 and X2 (either order).",
         "iv-trim 1 12", &c::IvTrim},
        {"iv-save-ch", "vah", "N15", {"N11", 30}, "Сохранить изменения", "", "",
         {kSaveFolder}, "\"Сохранить изменения\": write every curve to DIR/<title>_CH.csv.",
         "iv-save-ch out", &c::IvSaveChanges, kKeepsSession},
        // I-V window: probe analysis
        {"iv-window", "vah", "SmoothingSettingsAction", {"N5", 80, "-"}, "Параметры сглаживания…", "",
         "", {{K::Whole, "N", "Длина окна, точек"}, {K::Whole, "M", "Порядок полинома"}},
         "Smoothing of the derivatives (iv-diff1, iv-diff2) and of the plasma parameters: a "
         "window of N samples and a polynomial of order M (start 500 and 3).",
         "iv-window 151 3", &c::IvWindow},
        {"iv-energy-zero", "vah", "EnergyZeroAtPlasmaPotentialAction", {.Menu = "N5", .Order = 90, .Checkable = true},
         "Ноль энергии при развороте в потенциале плазмы", "", "",
         {{K::Text, "ZERO", "whether the item is checked: vp or default"}},
         "Where iv-mirror puts zero energy: 'vp' at the plasma potential (the maximum of dI/dV), "
         "'default' at the last non-negative second derivative from the end of the sweep.",
         "iv-energy-zero vp", &c::IvEnergyZero},
        {"probe-area", "vah", "ProbeSettingsAction", {"N5", 100}, "Параметры зонда…", "", "",
         {{K::Real, "M2", "Площадь зонда, мм²", 1e-6}},
         "The probe's collecting area in m^2 (start 1e-6), for ne and the Bohm ion density.",
         "probe-area 2.5e-6", &c::ProbeArea},
        {"gas", "vah", "ProbeSettingsAction", {"N5", 100}, "Параметры зонда…", "", "",
         {{K::Text, "NAME", "Газ"}, {K::Real, "AMU", "Масса иона, а. е. м."}},
         "The gas's name and ion mass in u (start Ar 39.948), for the Bohm ion density.",
         "gas He 4.0026", &c::Gas},
        {"iv-te-range", "vah", "ProbeSettingsAction", {"N5", 100}, "Параметры зонда…", "", "",
         {{K::Real, "V1", "Te от"}, {K::Real, "V2", "Te до"}},
         "Fit Te over the probe voltages V1..V2 (either order) instead of the straightest part "
         "between Vf and Vp.",
         "iv-te-range 0 4", &c::IvTeRange},
        {"iv-te-range-auto", "vah", "ProbeSettingsAction", {"N5", 100}, "Параметры зонда…", "", "",
         {}, "Fit Te over the straightest part between Vf and Vp again (the start).",
         "iv-te-range-auto", &c::IvTeRangeAuto},
        {"iv-ion-model", "vah", "ProbeSettingsAction", {"N5", 100}, "Параметры зонда…", "", "",
         {{K::Text, "MODEL", "Ионный ток"}},
         "How the ion current below Vf is fitted and extrapolated: 'line' (a straight line, the "
         "start), 'oml-cyl' (orbit-limited thin cylinder, I^2 linear in V), 'oml-sphere' "
         "(orbit-limited sphere, I linear in V), 'sheath43' (thin sheath, I^(4/3) linear in V) "
         "or 'none'.",
         "iv-ion-model oml-cyl", &c::IvIonModel},
        {"iv-current-scale", "vah", "ProbeSettingsAction", {"N5", 100}, "Параметры зонда…", "", "",
         {{K::Real, "A_PER_UNIT", "Ток, А на единицу"}},
         "Amperes per unit of the current column (start 1e-3: the current in mA); 1 for a sweep "
         "recorded in A.",
         "iv-current-scale 1", &c::IvCurrentScale},
        {"iv-params", "vah", "ExportPlasmaParametersAction", {"N5", 120},
         "Экспорт параметров плазмы в CSV…", "", "",
         {{K::Path, "FILE", "Сохранить параметры плазмы как"}},
         "Plasma parameters of every curve of the I-V chart (Vf, Vp, Te, Iis, ne, Teff, ni with "
         "their sigmas): written to FILE as CSV and printed as tab-separated rows.",
         "iv-params out/params.csv", &c::IvParams, kKeepsSession},
        {"iv-params-files", "vah", "", {}, "", "", "",
         {{K::Path, "OUT", "the CSV file written"},
          {K::Path, "SOURCE...", "raw oscilloscope CSVs or folders of them"}},
         "Plasma parameters of raw sweeps: each SOURCE is a raw oscilloscope CSV or a folder whose "
         "*.csv files are read (not the \" - filtered.csv\" ones); one CSV row per sweep in OUT, "
         "sweeps that fail get their reason in the last column.",
         "iv-params-files out/sweeps.csv sweeps", &c::IvParamsFiles, kKeepsSession},
    };
    // clang-format on
    return commands;
}

// Menu items without a command row: MenuItems lists them with a null definition, after the command
// rows, sorted among them by order. A place's third field is a separator, "-" or an object name.
// The checkable items use designated initializers to reach the flag without naming the fields
// before it. Both the curves and I-V windows have a LogScaleYAction, which stays apart because
// items are matched per window.
const std::vector<ViewItemDef>& ViewItems() {
    // clang-format off
    static const std::vector<ViewItemDef> items = {
        {"main", "N13", {"Af1", 50}, "Сохранить картинку", "", "image-x-generic"},
        {"main", "SaveScriptAction", {"Af1", 60, "ScriptSeparator"}, "Сохранить сценарий…", "",
         "document-save-as"},
        {"main", "RunScriptAction", {"Af1", 70}, "Выполнить сценарий…", "", "system-run"},
        {"main", "N1", {"Af1", 80, "N2"}, "Выход", "", "application-exit"},
        {"main", "N8", {"N5", 10}, "Калькулятор", "", "accessories-calculator"},
        {"main", "N23", {.Menu = "N5", .Order = 20, .Checkable = true}, "Плоский вид", "", ""},
        {"main", "N9", {"N5", 30}, "Скрыть таблицу линий", "", ""},
        {"main", "N10", {"N5", 40}, "Скрыть легенду", "", ""},
        {"main", "N18", {"N5", 50}, "Скрыть статистику", "", ""},
        {"main", "N21", {.Menu = "N5", .Order = 60, .Checkable = true}, "Трассировка значений", "", ""},
        {"main", "PeakIntensityHighest", {.Menu = "PeakIntensityMenu", .Order = 10, .Checkable = true}, "Наибольший отсчёт", "", ""},
        {"main", "PeakIntensityBaseline", {.Menu = "PeakIntensityMenu", .Order = 20, .Checkable = true}, "Над базовой линией", "", ""},
        {"main", "PeakIntensityArea", {.Menu = "PeakIntensityMenu", .Order = 30, .Checkable = true}, "Площадь над базовой линией", "",
         ""},
        {"main", "N17", {"N5", 130}, "Настройки", "", "preferences-system"},
        {"main", "N26", {"N25", 10}, "Обработка ВАХ", "", "utilities-system-monitor"},
        {"main", "N7", {"N6", 10}, "Справка", "", "help-contents"},
        {"curves", "N6", {"Файл", 20}, "Сохранить как картинку", "", ""},
        {"curves", "N11", {"Файл", 30}, "Печать", "", ""},
        {"curves", "N4", {"Файл", 40, "-"}, "Закрыть", "", ""},
        {"curves", "N2", {.Menu = "Опции", .Order = 10, .Checkable = true}, "Трассировка значений", "", ""},
        {"curves", "N8", {"Опции", 60}, "Настройки диапазонов", "", ""},
        {"curves", "ShowResidualsMenuItem", {.Menu = "Опции", .Order = 70, .Separator = "-", .Checkable = true}, "Показать остатки", "", ""},
        {"curves", "TemperatureSeriesShow", {"Опции", 80}, "Временной ряд температур", "", ""},
        {"curves", "LogScaleYAction", {.Menu = "Опции", .Order = 90, .Checkable = true}, "Логарифмическая шкала Y", "", ""},
        {"vah", "N13", {"N1", 50}, "Сохранить как картинку", "", "image-x-generic"},
        {"vah", "N2", {"N1", 70, "N3"}, "Выход", "", "application-exit"},
        {"vah", "N19", {.Menu = "N5", .Order = 10, .Checkable = true}, "Плоский вид", "", ""},
        {"vah", "PlasmaParametersAction", {"N5", 110}, "Параметры плазмы", "", ""},
        {"vah", "LogScaleYAction", {.Menu = "N5", .Order = 130, .Checkable = true}, "Логарифмическая шкала Y", "", ""},
        {"vah", "N18", {.Menu = "N11", .Order = 10, .Checkable = true}, "Показать отсечки", "", ""},
        // The series window's export runs temperature-series with the window's own caption.
        {"series", "TemperatureSeriesWindowExportCsv", {"Файл", 10}, "Экспорт в CSV", "", ""},
        {"series", "TemperatureSeriesSavePicture", {"Файл", 20}, "Сохранить как картинку", "", ""},
        {"series", "TemperatureSeriesAgainstTime", {.Menu = "Опции", .Order = 10, .Checkable = true}, "По времени записи", "", ""},
        // band-results, from the fit window's own menu.
        {"bandfit", "BandResultsExportCsv", {"Файл", 10}, "Экспорт результатов подгонки (CSV)",
         "", ""},
        {"bandfit", "BandFitSavePicture", {"Файл", 20}, "Сохранить как картинку", "", ""},
    };
    // clang-format on
    return items;
}

// Returns the first row with this id, or nullptr for an unknown id. The pointer lasts for the
// whole run, since the static table never changes.
const CommandDef* FindCommand(std::string_view id) {
    const auto& all = Commands();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const CommandDef& d) { return d.Id == id; });
    return found == all.end() ? nullptr : &*found;
}

// Gathers one window's menu: command rows first, then view items, each chosen by window id and
// menu key, then ordered. An empty menu name matches nothing, so rows with no place never show.
// When rows share an object name the first seen is kept. The six I-V rows on ProbeSettingsAction
// therefore give a single "Параметры зонда…" item tied to probe-area, and a command beats a view
// item of the same name.
std::vector<MenuItem> MenuItems(std::string_view window, std::string_view menu) {
    std::vector<MenuItem> items;
    // A row qualifies when its window and menu key match, a menu was asked for, and no item
    // gathered so far has its object name.
    const auto placed = [&](std::string_view w, std::string_view name, const MenuPlace& place) {
        return w == window && place.Menu == menu && !menu.empty() &&
               std::none_of(items.begin(), items.end(),
                            [&](const MenuItem& i) { return i.ObjectName == name; });
    };
    for (const CommandDef& d : Commands()) {
        if (placed(d.Window, d.ObjectName, d.Place)) {
            // Command items keep a pointer to their row, which the view items lack, so a caller
            // can tell which items run a command and check its Need.
            items.push_back({d.ObjectName, {d.Caption, d.Icon, d.Shortcut}, d.Place, &d});
        }
    }
    for (const ViewItemDef& v : ViewItems()) {
        if (placed(v.Window, v.ObjectName, v.Place)) {
            items.push_back({v.ObjectName, {v.Caption, v.Icon, v.Shortcut}, v.Place, nullptr});
        }
    }
    // The sort is stable and compares only Order, so items of equal order keep table order,
    // commands before view items. For main's Af1 this gives open 10, add 20, export-peaks 30,
    // export-peaks-origin 40, then the view items from 50 to 80.
    std::stable_sort(items.begin(), items.end(), [](const MenuItem& a, const MenuItem& b) {
        return a.Place.Order < b.Place.Order;
    });
    return items;
}

// Builds a one-level path prefix: the caption of the place's menu in this window plus an arrow,
// "Правка → " for undo. It is empty when the window has no menu with that key or the menu has no
// caption, as for the statistics popup. Only one level is given, so the peak intensity items get
// "Интенсивность пика → " without the options menu above it.
std::string MenuPath(std::string_view window, const MenuPlace& place) {
    const MenuInfo* menu = FindMenu(window, place.Menu);
    if (menu == nullptr || menu->Caption.empty()) {
        return {};
    }
    return std::string(menu->Caption) + " → ";
}

// Curves needs at least one temperature curve in the session, ProbeCurves at least one I-V curve;
// Nothing always holds. The return after the switch covers a value outside the enumerators.
bool NeedMet(Need need, const Session& session) {
    switch (need) {
    case Need::Nothing:
        return true;
    case Need::Curves:
        return !session.Curves.Empty();
    case Need::ProbeCurves:
        return !session.IV.Empty();
    }
    return true;
}

// Returns the first window with this short id, or nullptr when no row has it.
const WindowInfo* FindWindow(std::string_view id) {
    const auto& all = Windows();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const WindowInfo& w) { return w.Id == id; });
    return found == all.end() ? nullptr : &*found;
}

// Writes the call back as script text: the id, then each word after one space, as given and
// without quoting, e.g. "range 1 24".
std::string CommandCall::Text() const {
    std::string text(Def->Id);
    for (const std::string& w : Words) {
        text += ' ';
        text += w;
    }
    return text;
}

// Checks one word against its kind and returns its number. Paths and text give 0, so every word
// has a number and the two indexes agree: band-fit reads FROM at index 1, after BAND at 0.
double ParseArgument(ArgKind kind, const std::string& word) {
    switch (kind) {
    case ArgKind::Whole: {
        int value = 0;
        const char* end = word.data() + word.size();
        // Reads a base-10 int with std::from_chars, and the whole word must be used. "12" gives
        // 12, while "12a", " 12", "+12", "" and values beyond int's range are refused.
        const auto [ptr, ec] = std::from_chars(word.data(), end, value);
        if (ec != std::errc() || ptr != end) {
            throw CommandUsageError("'" + word + "' is not a valid integer value");
        }
        return value;
    }
    case ArgKind::Real:
        try {
            // Reads the word with '.' as the decimal point. A value that reads but is not finite
            // is refused as well.
            const double v = text::ParseNumber(word, '.');
            if (!std::isfinite(v)) {
                throw Error("'" + word + "' is not a valid floating point value");
            }
            return v;
        } catch (const Error& e) {
            // Any Error from reading is rethrown as a usage error with the same text, so MakeCall
            // can put the id in front of it.
            throw CommandUsageError(e.what());
        }
    case ArgKind::Path:
        // Only an empty word is refused; nothing here looks at whether the file exists.
        if (word.empty()) {
            throw CommandUsageError("пустое имя файла");
        }
        return 0;
    case ArgKind::Text:
        // Text words are kept only in Words; commands read them from there.
        return 0;
    }
    return 0;
}

// The usage text for the argument count is the number of declared arguments, with "не меньше "
// before it when the last one repeats. For two arguments with a repeating last, it reads "нужно
// аргументов: не меньше 2".
std::string ArgumentCountText(const CommandDef& def) {
    const bool repeats = !def.Args.empty() && IsRepeated(def.Args.back());
    return std::string("нужно аргументов: ") + (repeats ? "не меньше " : "") +
           std::to_string(def.Args.size());
}

// Turns an id and its words into a call ready to run, or throws a usage error that starts with the
// id. The word count is checked first, then every word is parsed in order, and the first bad word
// stops the call.
CommandCall MakeCall(std::string_view id, const std::vector<std::string>& words) {
    const CommandDef* def = FindCommand(id);
    if (def == nullptr) {
        throw CommandUsageError("неизвестная команда '" + std::string(id) + "'");
    }
    const bool repeats = !def->Args.empty() && IsRepeated(def->Args.back());
    // The count must match exactly, unless the last argument repeats, in which case it must reach
    // at least the declared count. With two declared arguments, two words pass, three pass only
    // when the second repeats, and one never passes, so a repeating argument still needs one word.
    if (repeats ? words.size() < def->Args.size() : words.size() != def->Args.size()) {
        throw CommandUsageError(std::string(id) + ": " + ArgumentCountText(*def) + ", дано " +
                                std::to_string(words.size()));
    }
    // Numbers starts empty and gets exactly one entry per word.
    CommandCall call{def, words, {}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        try {
            // Words past the declared list are parsed as the last, repeating argument. The index
            // cannot underflow: with no arguments, only zero words pass the count check, so the
            // loop does not run.
            const CommandArg& arg = def->Args[std::min(i, def->Args.size() - 1)];
            call.Numbers.push_back(ParseArgument(arg.Kind, words[i]));
        } catch (const CommandUsageError& e) {
            // The id goes in front of the parse error, e.g. "range: '1x' is not a valid integer
            // value".
            throw CommandUsageError(std::string(id) + ": " + e.what());
        }
    }
    return call;
}

// Runs a made call on the session with fresh prompts that hold no answers, so a dialog comes back
// cancelled unless the command sets its answer first. The boxes the command showed go to out, in
// order, only after Run returns; when Run throws, they are dropped with the prompts and the
// exception reaches the caller. history may be null and is only passed into the context.
void RunCommand(Session& session, const CommandCall& call, CommandOutput& out,
                SessionHistory* history) {
    // A default call, or a row without a function, is refused before the session is touched.
    if (call.Def == nullptr || call.Def->Run == nullptr) {
        throw Error("no command to run");
    }
    AnsweredPrompts prompts;
    CommandContext context{session, call, prompts, out, history};
    call.Def->Run(context);
    // TakeBoxes empties the prompts' list, so each box reaches out once, in the order it was
    // shown.
    for (const auto& [kind, message] : prompts.TakeBoxes()) {
        out.Box(kind, message);
    }
}

} // namespace kestrane
