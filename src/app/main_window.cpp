// The main window: start and close, and the handlers of its menus and chart. Its widgets are
// laid out in main_window_layout.cpp, the chart gestures in spectra_gestures.cpp.
#include "main_window.h"

#include "band_fit_window.h"
#include "chart/picture_export.h"
#include "chart/spectra_chart.h"
#include "curves_window.h"
#include "desktop_tools.h"
#include "edit_menu.h"
#include "error.h"
#include "iv_window.h"
#include "line_table_model.h"
#include "line_table_view.h"
#include "main_menu.h"
#include "peaks/exports.h"
#include "peaks/stats_compute.h"
#include "peaks/stats_table.h"
#include "settings_window.h"
#include "stats_panel.h"
#include "text/atomic_file.h"
#include "text/number_format.h"
#include "text/number_parse.h"
#include "version.h"
#include "window_geometry.h"
#include "window_rows.h"
#include "workspace/chart_commands.h"
#include "workspace/export_commands.h"
#include "workspace/peak_commands.h"
#include "workspace/spectrum_loading.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QSplitter>
#include <QUrl>

#include <exception>
#include <set>
#include <unordered_map>
#include <utility>

// Q_INIT_RESOURCE has to be called outside any namespace, so it sits in this file-level function
// that the constructor calls.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {
// The line table is written to this file by finish when the window closes.
constexpr const char* kLineTableFile = "TableValues.txt";
} // namespace

// mWs and mOpenDialog refer into the state of the session created here. mPrompts points at the
// prompts of mCommands, which serve the window whether or not `prompts` was given.
MainWindow::MainWindow(kestrane::Prompts* prompts, QWidget* parent)
    : QMainWindow(parent), mSession(new AppSession(this)), mWs(mSession->state().Main),
      mCommands(*this, prompts), mPrompts(&mCommands.prompts()),
      mOpenDialog(mSession->state().OpenDialog) {
    InitIconResources();
    // The spectrum count a row reports is what status panel 1 shows.
    mCommands.setStatus([this](const std::string& text) { setStatus(1, Q(text)); });
    mCommands.setSession(mSession);
    mSaveChartDialog = {"Сохранить спектры как", SaveChartFilter().toStdString(), "*.bmp",
                        "ChartOut", 1};
    mSaveDataDialog = {"Сохранить пики как", "Text Files (*.txt)|*.txt", "*.txt", "Peaks", 1};
    mGuideFolders = GuideFolders();
    mOpenOnDesktop = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    setObjectName(QStringLiteral("FrmMAIN"));
    setWindowTitle(QString::fromUtf8(kestrane::kMainCaption));
    resize(779, 591);
    // The order matters. The layout creates the chart, line table and statistics panel that
    // connectCommands wires up. The menu bar must exist before its actions are connected. start
    // then runs the first row with everything in place.
    buildLayout();
    mActions = BuildMenuBar(*this, "MainMenu", "main");
    connectCommands();
    start();
    // Given prompts serve every window; otherwise each window asks with dialogs of its own.
    mCurves = new CurvesWindow(mWs, prompts, mSaveChartDialog, this, mSession);
    mSettings = new SettingsWindow(mWs, prompts, this, mSession);
    mVah = new IvWindow(prompts, &mSaveChartDialog, this, mSession);
    InstallBandsMenu(*this, prompts, *mSession, mSaveChartDialog);
    // Every later session change is shown under the guard. The direct call after it fills the
    // widgets with the state as it is now.
    connect(mSession, &AppSession::changed, this,
            [this] { mCommands.guard([&] { showSession(); }); });
    showSession();
    connect(mSession, &AppSession::historyChanged, this, &MainWindow::showHistory);
    showHistory();
    // Geometry is restored last, after every widget exists.
    RestoreWindowGeometry(*this);
}

MainWindow::~MainWindow() {
    // The views reach the workspace when they lose the focus; they go while it still exists.
    delete takeCentralWidget();
}

void MainWindow::connectCommands() {
    // Each listed key runs its window handler. Passing "main" lets every other wordless item of
    // the main window run its row straight from the table.
    ConnectHandlers<MainWindow>(mCommands, mActions, this,
                                {
                                    {"open", &MainWindow::openSpectra},
                                    {"add", &MainWindow::addSpectra},
                                    {"export-peaks", &MainWindow::savePeaks},
                                    {"export-peaks-origin", &MainWindow::exportPeaksForOrigin},
                                    {"N13", &MainWindow::saveChartPicture},
                                    {"N1", &MainWindow::exitProgram},
                                    {"N8", &MainWindow::startCalculator},
                                    {"N23", &MainWindow::toggleFlatView},
                                    {"N9", &MainWindow::toggleLineTable},
                                    {"N10", &MainWindow::toggleLegend},
                                    {"N18", &MainWindow::toggleStatistics},
                                    {"N21", &MainWindow::toggleTracing},
                                    {"tolerance", &MainWindow::changeTolerance},
                                    {"curves", &MainWindow::showTemperatureCurves},
                                    {"N17", &MainWindow::showSettings},
                                    {"N7", &MainWindow::showGuide},
                                    {"N26", &MainWindow::showIvWindow},
                                },
                                "main");
    // The group makes the three intensity items exclusive. Each starts checked to match the
    // workspace rule and, when triggered, runs choosePeakIntensity with its own rule.
    auto* intensity = new QActionGroup(this);
    for (const auto& [name, rule] :
         {std::pair{"PeakIntensityHighest", kestrane::PeakIntensityRule::HighestSample},
          std::pair{"PeakIntensityBaseline", kestrane::PeakIntensityRule::AboveBaseline},
          std::pair{"PeakIntensityArea", kestrane::PeakIntensityRule::AreaAboveBaseline}}) {
        QAction* choice = action(QString::fromLatin1(name));
        choice->setChecked(rule == mWs.PeakIntensity.Rule);
        intensity->addAction(choice);
        connect(choice, &QAction::triggered, this,
                [this, r = rule] { mCommands.guard([&] { choosePeakIntensity(r); }); });
    }

    connect(action(QStringLiteral("SaveScriptAction")), &QAction::triggered, this,
            [this] { SaveSessionScript(mCommands, *mSession); });
    connect(action(QStringLiteral("RunScriptAction")), &QAction::triggered, this,
            [this] { RunSessionScript(mCommands, *mSession); });
    connect(mValueList, &LineTableView::rangeChosen, this,
            [this] { mCommands.guard([&] { searchChosenRange(); }); });
    // A typed cell becomes a "line-set" row of table row, column from 1 and text. Its result tells
    // setData whether the edit was taken.
    mValueList->lineModel()->SetCell = [this](int row, int column, const std::string& text) {
        return mCommands.row("line-set", {std::to_string(row), std::to_string(column), text});
    };
    // Line keys become "line-key" rows with the key's name, the row and the column as words.
    mValueList->setKeyRow([this](const std::string& key, int row, int column) {
        return mCommands.row("line-key", {key, std::to_string(row), std::to_string(column)});
    });
    // The statistics panel runs its rows through the same session, by id and words.
    mStats->attach(mWs, *mPrompts,
                   [this](std::string_view id, const std::vector<std::string>& words) {
                       return mCommands.row(id, words);
                   });

    // Every chart event runs under the guard like the menu handlers.
    connect(mChart, &SpectraChart::chartMousePressed, this, [this](QPoint pos, Qt::MouseButton b) {
        mCommands.guard([&] { pressOnChart(pos, b); });
    });
    connect(mChart, &SpectraChart::chartMouseMoved, this,
            [this](QPoint pos) { mCommands.guard([&] { moveOverChart(pos); }); });
    connect(mChart, &SpectraChart::chartMouseReleased, this,
            [this] { mCommands.guard([&] { releaseOnChart(); }); });
    connect(mChart, &SpectraChart::chartMouseLeft, this,
            [this] { mCommands.guard([&] { leaveChart(); }); });
    connect(mChart, &SpectraChart::seriesClicked, this,
            [this](int i, Qt::MouseButton b) { mCommands.guard([&] { clickOnSpectrum(i, b); }); });
    connect(mChart, &SpectraChart::legendClicked, this,
            [this](Qt::MouseButton b) { mCommands.guard([&] { clickOnLegend(b); }); });
    connect(mChart, &SpectraChart::legendCheckToggled, this,
            [this](int i, bool shown) { mCommands.guard([&] { checkInLegend(i, shown); }); });
    connect(mChart, &SpectraChart::filesDropped, this,
            [this](const QStringList& paths) { mCommands.guard([&] { dropOnChart(paths); }); });
}

void MainWindow::start() {
    // The header cell of the statistics table is written before the first row runs.
    mWs.Stats.SetCell(0, 0, kestrane::kStatsLineHeader);
    // The working files are the session's first row, so the script starts from them too.
    mCommands.row("read-working-files");
}

void MainWindow::finish() {
    // SaveLineTable returns text to show; an empty result means there is nothing to warn about.
    // The guard catches what the save throws.
    mCommands.guard([this] {
        const std::string kept = kestrane::SaveLineTable(kLineTableFile, mWs.Lines);
        if (!kept.empty()) {
            mPrompts->Warning(kept);
        }
    });
    kestrane::ClearPeakMarks(mWs);
    kestrane::ClearPeakTable(mWs);
    // Emptying the spectra and showing that empty list clears the chart before the other windows
    // are cleared.
    mWs.Spectra.clear();
    mChart->showSpectra(mWs.Spectra);
    mCurves->clearChart();
    mSettings->finish();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While a file is being read, the close is refused for now and carried out once the window is
    // idle.
    if (mCommands.busy()) {
        // A file is being read; close as soon as it is in.
        mCommands.closeWhenIdle();
        event->ignore();
        return;
    }
    SaveWindowGeometry(*this);
    // A child window's geometry is saved only when it is open.
    for (QWidget* child : {static_cast<QWidget*>(mCurves), static_cast<QWidget*>(mSettings),
                           static_cast<QWidget*>(mVah)}) {
        if (child->isVisible()) {
            SaveWindowGeometry(*child);
        }
    }
    finish();
    event->accept();
}

QString MainWindow::statusText(int panel) const {
    // There are three status panels; a panel outside 0 to 2 reads as empty text.
    return panel >= 0 && panel < 3 ? mStatus[panel]->text() : QString();
}

void MainWindow::setStatus(int panel, const QString& text) {
    mStatus[panel]->setText(text);
}

void MainWindow::refresh() {
    // Spectra go to the chart before the peak labels, because the labels refer to spectrum
    // positions in that list. Panel 0 then shows the tolerance and panel 1 the spectrum count.
    mChart->showSpectra(mWs.Spectra);
    showMarks();
    mChart->replot();
    mStats->showTable(mWs.Stats);
    mValueList->lineModel()->rangeChanged();
    setStatus(0, Q(mWs.ToleranceStatusText()));
    setStatus(1, Q(mWs.SpectrumCountStatusText()));
}

void MainWindow::showSession() {
    // The line combo gets the active range, the intensity items get their checks again, and the
    // line table is reloaded before the general refresh.
    mStats->fillLineCombo(mWs.LineRange.FirstLineRow, mWs.LineRange.LastLineRow);
    for (const auto& [name, rule] :
         {std::pair{"PeakIntensityHighest", kestrane::PeakIntensityRule::HighestSample},
          std::pair{"PeakIntensityBaseline", kestrane::PeakIntensityRule::AboveBaseline},
          std::pair{"PeakIntensityArea", kestrane::PeakIntensityRule::AreaAboveBaseline}}) {
        action(QString::fromLatin1(name))->setChecked(rule == mWs.PeakIntensity.Rule);
    }
    mValueList->reload();
    refresh();
}

void MainWindow::showMarks() {
    // A label is placed by the spectrum's position in mWs.Spectra and the point's index. `seen`
    // drops repeats: if two mark lists of the spectrum at position 2 both name point 17, only one
    // label is made. Points whose mark text is empty get no label.
    std::vector<PeakLabel> labels;
    std::set<std::pair<int, std::size_t>> seen;
    // Thousands of spectra each with their marks: look the marks up by id, not by a scan.
    std::unordered_map<int, std::vector<const kestrane::SpectrumMarks*>> marksById;
    for (const kestrane::SpectrumMarks& m : mWs.PeakMarks) {
        marksById[m.SpectrumId].push_back(&m);
    }
    for (std::size_t i = 0; i < mWs.Spectra.size(); ++i) {
        const kestrane::Spectrum& s = mWs.Spectra[i];
        const auto marks = marksById.find(s.Id);
        if (marks == marksById.end()) {
            continue;
        }
        for (const kestrane::SpectrumMarks* m : marks->second) {
            for (std::size_t p : m->MarkedPoints) {
                const std::string text = kestrane::MarkedPointText(mWs, s, p);
                if (text.empty() || !seen.insert({static_cast<int>(i), p}).second) {
                    continue;
                }
                const kestrane::SpectrumPoint point = s.Points.Point(p);
                PeakLabel label;
                label.SpectrumPosition = static_cast<int>(i);
                label.PointIndex = static_cast<int>(p);
                label.X = point.X;
                label.Y = point.Y;
                label.Text = Q(text);
                label.Color = ToQColor(s.Color);
                labels.push_back(label);
            }
        }
    }
    mChart->setPeakLabels(std::move(labels));
}

void MainWindow::loadSpectra(const char* verb) {
    // A cancelled dialog shows kNoFileChosen and runs no row.
    const std::optional<kestrane::FileChoice> file = mPrompts->OpenFile(mOpenDialog.Settings);
    if (!file) {
        mPrompts->Information(kestrane::kNoFileChosen);
        return;
    }
    // The dialog's type picks the reader: the text spectrum, the container, or (spectrometer
    // files, all files) the plain command, which goes by content and extension.
    const char* suffixes[] = {"", "-txt", "-spectrs"};
    // Filter 1 reads a text spectrum and filter 2 the container; any other filter uses the plain
    // verb. For example, "open" with filter 2 runs "open-spectrs" with the chosen path.
    const int type = file->FilterIndex == 1 || file->FilterIndex == 2 ? file->FilterIndex : 0;
    mCommands.row(std::string(verb) + suffixes[type], {file->Path});
}

void MainWindow::openSpectra() {
    loadSpectra("open");
}

void MainWindow::addSpectra() {
    loadSpectra("add");
}

void MainWindow::exportPeakFile(const char* id, const char* fileName) {
    // Without peaks the items do nothing, as they always did.
    if (mWs.PeakTable.empty()) {
        return;
    }
    // saveRow is given a save dialog whose default file name is `fileName`.
    mCommands.saveRow(id, kestrane::SaveDataDialog(fileName));
}

void MainWindow::savePeaks() {
    exportPeakFile("export-peaks", "Peaks.txt");
}

void MainWindow::exportPeaksForOrigin() {
    exportPeakFile("export-peaks-origin", "PeaksForOrigin.txt");
}

void MainWindow::saveChartPicture() {
    // The picture is saved through the dialog spec shared with the other windows, under the base
    // name "ChartSpectrumCurves".
    mCommands.guard(
        [&] { SaveChartPictureAs(*mChart, *mPrompts, mSaveChartDialog, "ChartSpectrumCurves"); });
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::startCalculator() {
    // When the calculator cannot be started, the user is told why instead.
    if (!StartCalculator()) {
        mPrompts->Information(CalculatorMissingText().toStdString());
    }
}

void MainWindow::toggleFlatView() {
    // The new state is read from the chart, so the check mark always follows the chart.
    const bool flat = !mChart->isFlat();
    mChart->setFlat(flat);
    action(QStringLiteral("N23"))->setChecked(flat);
}

void MainWindow::toggleLineTable() {
    // The caption names the next action: while the table is shown, the item reads "Показать
    // таблицу".
    const bool visible = !mValueList->isHidden();
    action(QStringLiteral("N9"))
        ->setText(visible ? QStringLiteral("Показать таблицу") : QStringLiteral("Скрыть таблицу"));
    mValueList->setVisible(!visible);
}

void MainWindow::toggleLegend() {
    const bool visible = mChart->legendShown();
    action(QStringLiteral("N10"))
        ->setText(visible ? QStringLiteral("Показать легенду") : QStringLiteral("Скрыть легенду"));
    mChart->setLegendShown(!visible);
}

void MainWindow::toggleStatistics() {
    QAction* item = action(QStringLiteral("N18"));
    // The caption is flipped by comparing its own text. The splitter handle next to the panel is
    // hidden and shown with it.
    item->setText(item->text() == QStringLiteral("Скрыть статистику")
                      ? QStringLiteral("Показать статистику")
                      : QStringLiteral("Скрыть статистику"));
    const bool show = mStats->isHidden();
    mStats->setVisible(show);
    mSplitter->handle(1)->setVisible(show);
}

void MainWindow::toggleTracing() {
    // Turning tracing off also removes the trace already drawn on the chart.
    mTraceValues = !mTraceValues;
    action(QStringLiteral("N21"))->setChecked(mTraceValues);
    if (!mTraceValues) {
        mChart->setTrace(std::nullopt, {});
    }
}

void MainWindow::searchChosenRange() {
    // The drag showed the range while the mouse was held; the row sets it from where it was.
    const kestrane::ActiveLineRange chosen = mWs.LineRange;
    mWs.LineRange = mValueList->rangeBeforeDrag();
    mCommands.row("range",
                  {std::to_string(chosen.FirstLineRow), std::to_string(chosen.LastLineRow)});
}

void MainWindow::choosePeakIntensity(kestrane::PeakIntensityRule rule) {
    // The rule is turned into the word the "peak-intensity" row takes; any rule other than the
    // first two becomes "area".
    const char* word = rule == kestrane::PeakIntensityRule::HighestSample   ? "highest"
                       : rule == kestrane::PeakIntensityRule::AboveBaseline ? "baseline"
                                                                            : "area";
    mCommands.row("peak-intensity", {word});
}

void MainWindow::changeTolerance() {
    // The prompt is filled with the current tolerance, written with the workspace's decimal
    // separator. Cancelling reports "Ввод отменен" and changes nothing.
    const std::optional<std::string> typed = mPrompts->InputQuery(
        "Погрешность определения пика", "Введите используемую погрешность",
        kestrane::text::FormatShortest(mWs.PeakTolerance, mWs.WorkspaceDecimalSeparator));
    if (!typed) {
        mPrompts->Information("Ввод отменен");
        return;
    }
    // Typed with either decimal mark; the row takes a point.
    const std::optional<double> nm = kestrane::text::TryParseTypedNumber(*typed);
    if (!nm) {
        mPrompts->Error(kestrane::ToleranceNotANumberText(*typed));
        return;
    }
    // The value goes to the row with a point, for example "0,05" becomes "0.05". Success is
    // reported only when the row ran.
    if (mCommands.row("tolerance", {kestrane::text::FormatShortest(*nm, '.')})) {
        mPrompts->Information("Успешно изменено");
    }
}

void MainWindow::showTemperatureCurves() {
    // The window is shown before the row runs, so the curves the row builds appear in it.
    mCurves->show();
    mCurves->raise();
    // Without peak data the row fails and the window, empty, goes again.
    if (!mCommands.row("curves") && mSession->state().Curves.Empty()) {
        mCurves->hide();
    }
}

void MainWindow::showSettings() {
    mSettings->showWindow();
}

void MainWindow::showGuide() {
    // The help file of the working folder first, then the guide installed with the program.
    const QString guide = GuidePath(mGuideFolders);
    // Empty paths are skipped, and the first path the desktop manages to open ends the search.
    for (const QString& path : {HelpFilePath(), guide}) {
        if (!path.isEmpty() && mOpenOnDesktop(path)) {
            return;
        }
    }
    // With no browser to show it, the user can still open the guide by hand: say where it is.
    std::string text = kHelpNotStarted;
    if (!guide.isEmpty()) {
        text += "\nРуководство пользователя: " + QDir::toNativeSeparators(guide).toStdString();
    }
    mPrompts->Information(text);
}

void MainWindow::showIvWindow() {
    // Raising and activating bring the I-V window to the front even when it was already open.
    mVah->show();
    mVah->raise();
    mVah->activateWindow();
}

void MainWindow::showHistory() {
    // Runs once in the constructor and again on every historyChanged, passing the undo and redo
    // items and the session to ShowHistory.
    ShowHistory(action(QStringLiteral("EditUndo")), action(QStringLiteral("EditRedo")), *mSession);
}
