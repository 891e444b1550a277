// The main window: layout, start and close, and the handlers of its menus and chart.
#include "main_window.h"

#include "chart/picture_export.h"
#include "chart/spectra_chart.h"
#include "curves_window.h"
#include "desktop_tools.h"
#include "edit_menu.h"
#include "error.h"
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
#include "vah_window.h"
#include "version.h"
#include "window_commands.h"
#include "window_geometry.h"
#include "workspace/chart_commands.h"
#include "workspace/export_commands.h"
#include "workspace/peak_commands.h"
#include "workspace/spectrum_loading.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>

#include <exception>
#include <set>
#include <utility>

static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {
constexpr const char* kNoPeakData = "Отсутствуют данные пиков";
constexpr const char* kLineTableFile = "TableValues.txt";
} // namespace

MainWindow::MainWindow(kestrane::Prompts* prompts, QWidget* parent)
    : QMainWindow(parent), mSession(new AppSession(this)), mWs(mSession->state().Main),
      mCommands(*this, prompts), mPrompts(&mCommands.prompts()),
      mOpenDialog(mSession->state().OpenDialog) {
    InitIconResources();
    mCommands.setRefresh([this] { refresh(); });
    // The spectrum count a row reports is what status panel 1 shows.
    mCommands.setStatus([this](const std::string& text) { mCountStatus = text; });
    mCommands.setSession(mSession);
    mScriptDialog = {"Сценарий", "Сценарии Kestrane (*.kss)|*.kss|Все файлы (*)|*", "*.kss",
                     "session", 1};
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
    buildLayout();
    mActions = BuildMainMenu(*this);
    connectCommands();
    FormCreate();
    // Made after the line table is read, which settles the decimal separator.
    // Given prompts serve every window; otherwise each window asks with dialogs of its own.
    mCurves = new TFrmCurves(mWs, prompts, mSaveChartDialog, this, mSession);
    mSettings = new TFrmSettings(mWs, prompts, "Coeffs.txt", this, mSession);
    mVah = new TFrmVAH(
        prompts, &mSaveChartDialog, [this] { return mWs.WorkspaceDecimalSeparator; }, this,
        mSession);
    connect(mSession, &AppSession::changed, this,
            [this] { mCommands.guard([&] { showSession(); }); });
    connect(mSession, &AppSession::historyChanged, this, &MainWindow::showHistory);
    showHistory();
    RestoreWindowGeometry(*this);
}

MainWindow::~MainWindow() {
    // The views reach the workspace when they lose the focus; they go while it still exists.
    delete takeCentralWidget();
}

void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    mSplitter = new QSplitter(Qt::Vertical, central);
    mSplitter->setObjectName(QStringLiteral("MainSplitter"));
    mSplitter->setHandleWidth(3);
    mSplitter->setChildrenCollapsible(false);

    auto* upper = new QWidget(mSplitter);
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    mValueList = new LineTableView(mWs, upper);
    mValueList->setFixedWidth(113);
    row->addWidget(mValueList);
    mPanel1 = new QWidget(upper);
    mPanel1->setObjectName(QStringLiteral("Panel1"));
    auto* chartBox = new QVBoxLayout(mPanel1);
    chartBox->setContentsMargins(0, 0, 0, 0);
    mChart = new SpectraChart(mPanel1);
    chartBox->addWidget(mChart);
    row->addWidget(mPanel1, 1);

    mStats = new StatsPanel(mSplitter);
    mSplitter->addWidget(upper);
    mSplitter->addWidget(mStats);
    mSplitter->setStretchFactor(0, 1);
    mSplitter->setStretchFactor(1, 0);
    mSplitter->setSizes({497, 72});
    mSplitter->handle(1)->setObjectName(QStringLiteral("Separator"));
    outer->addWidget(mSplitter);
    setCentralWidget(central);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusMain"));
    bar->setSizeGripEnabled(false);
    const int widths[3] = {150, 200, 50};
    for (int i = 0; i < 3; ++i) {
        mStatus[i] = new QLabel(bar);
        mStatus[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        mStatus[i]->setMinimumWidth(widths[i]);
        if (i < 2) {
            mStatus[i]->setFixedWidth(widths[i]);
        }
        bar->addWidget(mStatus[i], i == 2 ? 1 : 0);
    }
}

void MainWindow::connectCommands() {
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
                                    {"clear", &MainWindow::clearSpectra},
                                    {"reset", &MainWindow::resetAll},
                                    {"search", &MainWindow::searchPeaks},
                                    {"tolerance", &MainWindow::changeTolerance},
                                    {"curves", &MainWindow::showTemperatureCurves},
                                    {"N17", &MainWindow::showSettings},
                                    {"N7", &MainWindow::showGuide},
                                    {"N26", &MainWindow::showIvWindow},
                                    {"undo", &MainWindow::undo},
                                    {"redo", &MainWindow::redo},
                                    {"SaveScriptAction", &MainWindow::saveScript},
                                    {"RunScriptAction", &MainWindow::runScript},
                                });
    action(QStringLiteral("N23"))->setCheckable(true);
    action(QStringLiteral("N21"))->setCheckable(true);
    auto* intensity = new QActionGroup(this);
    for (const auto& [name, rule] :
         {std::pair{"PeakIntensityHighest", kestrane::PeakIntensityRule::HighestSample},
          std::pair{"PeakIntensityBaseline", kestrane::PeakIntensityRule::AboveBaseline},
          std::pair{"PeakIntensityArea", kestrane::PeakIntensityRule::AreaAboveBaseline}}) {
        QAction* choice = action(QString::fromLatin1(name));
        choice->setCheckable(true);
        choice->setChecked(rule == mWs.PeakIntensity.Rule);
        intensity->addAction(choice);
        connect(choice, &QAction::triggered, this,
                [this, r = rule] { mCommands.guard([&] { choosePeakIntensity(r); }); });
    }

    // The release runs "Выделить максимумы" itself, recorded as the range it chose.
    connect(mValueList, &LineTableView::rangeChosen, this, [this] {
        mRangeChosen = true;
        action(QStringLiteral("N14"))->trigger();
        mRangeChosen = false;
    });
    mValueList->Inform = [this](const std::string& text) { mPrompts->Information(text); };
    mValueList->lineModel()->Edit = [this](std::string label, const std::function<bool()>& change) {
        mCommands.edit(std::move(label), change);
    };
    mStats->attach(mWs, *mPrompts,
                   [this](std::string_view id, const std::function<void()>& command,
                          const StatsPanel::Words& words) {
                       if (id.empty()) {
                           runCommand(command);
                           return;
                       }
                       mCommands.command(id, command, [&](const DialogAnswers& a) {
                           return words ? words() : a.Words;
                       });
                   });

    connect(mChart, &SpectraChart::chartMousePressed, this, [this](QPoint pos, Qt::MouseButton b) {
        mCommands.guard([&] { ChartOutMouseDown(pos, b); });
    });
    connect(mChart, &SpectraChart::chartMouseMoved, this,
            [this](QPoint pos) { mCommands.guard([&] { ChartOutMouseMove(pos); }); });
    connect(mChart, &SpectraChart::chartMouseReleased, this,
            [this] { mCommands.guard([&] { ChartOutMouseUp(); }); });
    connect(mChart, &SpectraChart::chartMouseLeft, this,
            [this] { mCommands.guard([&] { ChartOutMouseLeave(); }); });
    connect(mChart, &SpectraChart::seriesClicked, this, [this](int i, Qt::MouseButton b) {
        mCommands.guard([&] { ChartOutClickSeries(i, b); });
    });
    connect(mChart, &SpectraChart::legendClicked, this,
            [this](Qt::MouseButton b) { mCommands.guard([&] { ChartOutClickLegend(b); }); });
    connect(mChart, &SpectraChart::legendCheckToggled, this,
            [this](int i, bool shown) { mCommands.guard([&] { ChartOutLegendCheck(i, shown); }); });
    connect(mChart, &SpectraChart::filesDropped, this, [this](const QStringList& paths) {
        mCommands.guard([&] { ChartOutDropFiles(paths); });
    });
}

void MainWindow::FormCreate() {
    // A working file torn by a killed write is put back before anything in the folder is read.
    std::string restored;
    for (const std::string& line : kestrane::text::RestoreInterruptedWrites(".")) {
        restored += (restored.empty() ? "" : "\n") + line;
    }
    LoadLineTable();
    mWs.PeakTolerance = 0.075;
    mWs.PeakMarks.clear();
    mWs.PeakTable.clear();
    mWs.NextSpectrumId = 0;
    mWs.FirstK = 1.5F;
    setStatus(0, Q(mWs.ToleranceStatusText()));
    mCountStatus = "Спектров загружено: 0";
    setStatus(1, Q(mCountStatus));
    mWs.Stats.SetCell(0, 0, kestrane::kStatsLineHeader);
    mWs.LineRange.FirstLineRow = 1;
    mWs.LineRange.LastLineRow = LineTableDisplayRows() - 1;
    mStats->fillLineCombo(mWs.LineRange.FirstLineRow, mWs.LineRange.LastLineRow);
    mTraceValues = false;
    mMarkDrag = {};
    mValueList->reload();
    refresh();
    if (!restored.empty()) {
        mPrompts->Warning(restored);
    }
    if (!mStartMessage.empty()) {
        mPrompts->Error(mStartMessage);
        mStartMessage.clear();
    }
}

void MainWindow::FormClose() {
    SaveLineTable();
    kestrane::ClearPeakMarks(mWs);
    kestrane::ClearPeakTable(mWs);
    mWs.Spectra.clear();
    mChart->showSpectra(mWs.Spectra);
    mCurves->clearChart();
    mSettings->FormDestroy();
}

void MainWindow::LoadLineTable() {
    const kestrane::LineTableLoad load = kestrane::LoadLineTable(kLineTableFile, mWs);
    if (!load.Ok) {
        // The rest of the start still runs; the user hears of it once the window is set up.
        mStartMessage = std::string(kLineTableFile) + ": " + load.Message;
    }
}

void MainWindow::SaveLineTable() {
    mCommands.guard([this] {
        const std::string kept = kestrane::SaveLineTable(kLineTableFile, mWs.Lines);
        if (!kept.empty()) {
            mCommands.prompts().Warning(kept);
        }
    });
}

int MainWindow::LineTableDisplayRows() const {
    return mWs.Lines.RowCount();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (mCommands.busy()) {
        // A file is being read; close as soon as it is in.
        mCommands.closeWhenIdle();
        event->ignore();
        return;
    }
    SaveWindowGeometry(*this);
    for (QWidget* child : {static_cast<QWidget*>(mCurves), static_cast<QWidget*>(mSettings),
                           static_cast<QWidget*>(mVah)}) {
        if (child->isVisible()) {
            SaveWindowGeometry(*child);
        }
    }
    FormClose();
    event->accept();
}

QString MainWindow::statusText(int panel) const {
    return panel >= 0 && panel < 3 ? mStatus[panel]->text() : QString();
}

void MainWindow::setStatus(int panel, const QString& text) {
    mStatus[panel]->setText(text);
}

void MainWindow::refresh() {
    mChart->showSpectra(mWs.Spectra);
    showMarks();
    mChart->replot();
    mStats->showTable(mWs.Stats);
    mValueList->lineModel()->rangeChanged();
    setStatus(0, Q(mWs.ToleranceStatusText()));
    setStatus(1, Q(mCountStatus));
}

void MainWindow::showSession() {
    mCountStatus = mWs.SpectrumCountStatusText();
    mMarkDrag = {};
    mDragBefore.reset();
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
    std::vector<PeakLabel> labels;
    std::set<std::pair<int, std::size_t>> seen;
    for (std::size_t i = 0; i < mWs.Spectra.size(); ++i) {
        const kestrane::Spectrum& s = mWs.Spectra[i];
        for (const kestrane::SpectrumMarks& m : mWs.PeakMarks) {
            if (m.SpectrumId != s.Id) {
                continue;
            }
            for (std::size_t p : m.MarkedPoints) {
                const std::string text = kestrane::MarkText(mWs, s, p);
                if (text.empty() || !seen.insert({static_cast<int>(i), p}).second) {
                    continue;
                }
                PeakLabel label;
                label.SpectrumPosition = static_cast<int>(i);
                label.PointIndex = static_cast<int>(p);
                label.X = s.Points[p].X;
                label.Y = s.Points[p].Y;
                label.Text = Q(text);
                label.Color = ToQColor(s.Color);
                labels.push_back(label);
            }
        }
    }
    mChart->setPeakLabels(std::move(labels));
}

void MainWindow::runCommand(const std::function<void()>& command) {
    mCommands.run(command);
}

kestrane::OpenHooks MainWindow::openHooks() {
    kestrane::OpenHooks hooks;
    hooks.RunLong = [this](const std::function<void()>& work) {
        mCommands.runLong([&](const WindowCommands::Progress&) { work(); },
                          QStringLiteral("Загрузка…"));
    };
    return hooks;
}

namespace {
// The file dialog's type picks the reader: the text spectrum, the container, or (spectrometer
// files, all files) the plain command, which goes by content and extension.
WindowCommands::Call SpectrumFileCall(const char* verb, const DialogAnswers& answers) {
    const char* suffixes[] = {"", "-txt", "-spectrs"};
    const int type = answers.FilterIndex == 1 || answers.FilterIndex == 2 ? answers.FilterIndex : 0;
    return {std::string(verb) + suffixes[type], answers.Words};
}
} // namespace

void MainWindow::openSpectra() {
    mCommands.command([](const DialogAnswers& a) { return SpectrumFileCall("open", a); },
                      [this] {
                          kestrane::OpenSpectrumFile(mWs, *mPrompts, mOpenDialog, mCountStatus,
                                                     openHooks());
                      });
}

void MainWindow::addSpectra() {
    mCommands.command([](const DialogAnswers& a) { return SpectrumFileCall("add", a); },
                      [this] {
                          kestrane::AddSpectrumFile(mWs, *mPrompts, mOpenDialog, mCountStatus,
                                                    openHooks());
                      });
}

void MainWindow::savePeaks() {
    mCommands.command("export-peaks", [this] { kestrane::ExportPeaks(mWs, *mPrompts); });
}

void MainWindow::exportPeaksForOrigin() {
    mCommands.command("export-peaks-origin",
                      [this] { kestrane::ExportPeaksForOrigin(mWs, *mPrompts); });
}

void MainWindow::ChartOutDropFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const std::string file = path.toStdString();
        mCommands.command(
            "add", [&] { kestrane::AddDroppedSpectrumFile(mWs, file, mCountStatus, openHooks()); },
            [&](const DialogAnswers&) { return std::vector<std::string>{file}; });
    }
}

void MainWindow::saveChartPicture() {
    runCommand(
        [&] { SaveChartPictureAs(*mChart, *mPrompts, mSaveChartDialog, "ChartSpectrumCurves"); });
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::startCalculator() {
    if (!StartCalculator()) {
        mPrompts->Information(CalculatorMissingText().toStdString());
    }
}

void MainWindow::toggleFlatView() {
    const bool flat = !mChart->isFlat();
    mChart->setFlat(flat);
    action(QStringLiteral("N23"))->setChecked(flat);
}

void MainWindow::toggleLineTable() {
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
    item->setText(item->text() == QStringLiteral("Скрыть статистику")
                      ? QStringLiteral("Показать статистику")
                      : QStringLiteral("Скрыть статистику"));
    const bool show = mStats->isHidden();
    mStats->setVisible(show);
    mSplitter->handle(1)->setVisible(show);
}

void MainWindow::toggleTracing() {
    mTraceValues = !mTraceValues;
    action(QStringLiteral("N21"))->setChecked(mTraceValues);
    if (!mTraceValues) {
        mChart->setTrace(std::nullopt, {});
    }
}

void MainWindow::clearSpectra() {
    mCommands.row("clear");
}

void MainWindow::resetAll() {
    mCommands.row("reset");
}

void MainWindow::searchPeaks() {
    if (mRangeChosen) {
        searchChosenRange();
        return;
    }
    mCommands.row("search");
}

void MainWindow::searchChosenRange() {
    const int first = mWs.LineRange.FirstLineRow;
    const int last = mWs.LineRange.LastLineRow;
    // The range was set by the drag before this step; its undo gives back the old one too.
    kestrane::Session before = mSession->state();
    before.Main.LineRange = mValueList->rangeBeforeDrag();
    mCommands.startFrom(std::move(before));
    mCommands.command(
        "range", [this] { kestrane::SearchPeaks(mWs); },
        [first, last](const DialogAnswers&) {
            return std::vector<std::string>{std::to_string(first), std::to_string(last)};
        });
}

void MainWindow::choosePeakIntensity(kestrane::PeakIntensityRule rule) {
    const char* word = rule == kestrane::PeakIntensityRule::HighestSample   ? "highest"
                       : rule == kestrane::PeakIntensityRule::AboveBaseline ? "baseline"
                                                                            : "area";
    mCommands.command(
        "peak-intensity",
        [this, rule] {
            mWs.PeakIntensity.Rule = rule;
            // The marks stay; only what a mark's intensity is changes.
            if (!mWs.PeakMarks.empty()) {
                kestrane::RebuildPeakTable(mWs);
                kestrane::RecomputeStats(mWs.Stats, mWs.PeakTable, mWs.WorkspaceDecimalSeparator);
            }
        },
        [word](const DialogAnswers&) { return std::vector<std::string>{word}; });
}

void MainWindow::changeTolerance() {
    mCommands.command(
        "tolerance", [this] { kestrane::ChangeTolerance(mWs, *mPrompts); },
        [](const DialogAnswers& a) {
            // Typed with either decimal mark; the script writes a point.
            const std::optional<double> nm =
                a.Words.empty() ? std::nullopt : kestrane::text::TryParseTypedNumber(a.Words[0]);
            return nm ? std::vector<std::string>{kestrane::text::FormatShortest(*nm, '.')}
                      : std::vector<std::string>{};
        });
}

void MainWindow::showTemperatureCurves() {
    mCurves->show();
    mCurves->raise();
    bool built = true;
    mCommands.command("curves", [&] {
        built = mCurves->BuildCurves(mSettings->table());
        if (!built) {
            mCommands.failed(kNoPeakData);
        }
    });
    if (!built) {
        mCurves->hide();
        mPrompts->Information(kNoPeakData);
    }
}

void MainWindow::showSettings() {
    mSettings->showWindow();
}

void MainWindow::showGuide() {
    // The help file of the working folder first, then the guide installed with the program.
    const QString guide = GuidePath(mGuideFolders);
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
    mVah->show();
    mVah->raise();
    mVah->activateWindow();
}

void MainWindow::undo() {
    mCommands.guard([this] {
        kestrane::QuietOutput out;
        mSession->undo(out);
    });
}

void MainWindow::redo() {
    mCommands.guard([this] {
        kestrane::QuietOutput out;
        mSession->redo(out);
    });
}

void MainWindow::showHistory() {
    ShowHistory(action(QStringLiteral("EditUndo")), action(QStringLiteral("EditRedo")), *mSession);
}

void MainWindow::saveScript() {
    mCommands.guard([this] {
        const std::optional<kestrane::FileChoice> file = mPrompts->SaveFile(mScriptDialog);
        if (!file) {
            return;
        }
        mSession->saveScript(file->Path);
    });
}

void MainWindow::runScript() {
    mCommands.guard([this] {
        const std::optional<kestrane::FileChoice> file = mPrompts->OpenFile(mScriptDialog);
        if (!file) {
            return;
        }
        kestrane::QuietOutput out;
        mSession->runScript(file->Path, out);
    });
}

void MainWindow::ChartOutMouseDown(QPoint pos, Qt::MouseButton) {
    const auto mark = mChart->markAt(pos);
    if (!mark) {
        return;
    }
    mMarkDrag = {true, mark->first, mark->second};
    mDragBefore = mSession->state();
    mDragRow = kestrane::HeldMarkRow(mWs, mMarkDrag);
    setStatus(2, QStringLiteral("mark moving"));
    mChart->setMarkHeld(true);
}

void MainWindow::ChartOutMouseMove(QPoint pos) {
    if (mWs.Spectra.empty()) {
        return;
    }
    if (mMarkDrag.Active) {
        const double x = mChart->valueAt(mMarkDrag.SpectrumIndex, pos).x();
        kestrane::MoveHeldMark(mWs, mMarkDrag, x);
        showMarks();
        mChart->replot();
        mChart->setDragLine(pos.x());
    }
    if (mTraceValues) {
        QStringList texts;
        for (int i = 0; i < static_cast<int>(mWs.Spectra.size()); ++i) {
            if (!mChart->isOverSpectrum(i, pos)) {
                continue;
            }
            const QPointF v = mChart->valueAt(i, pos);
            const char sep = mWs.WorkspaceDecimalSeparator;
            // Beyond the 64-bit range the value is shown as it is rather than rounded.
            const std::optional<long long> y = kestrane::text::TryRoundHalfEven(v.y());
            texts.append(QStringLiteral("X= ") +
                         Q(kestrane::text::FormatGeneral(v.x(), 6, sep, 2)) +
                         QStringLiteral("  Y= ") +
                         (y ? QString::number(*y) : Q(kestrane::text::FormatShortest(v.y(), sep))));
        }
        mChart->setTrace(texts.isEmpty() ? std::nullopt : std::optional<QPoint>(pos), texts);
    }
}

void MainWindow::ChartOutMouseUp() {
    // Only a moved mark changes the peaks; after "Очистить" or "Добавить" a rebuild would
    // empty the table that "Обновить" and the exports still need.
    const kestrane::MarkDrag held = mMarkDrag;
    mMarkDrag = {};
    setStatus(2, QString());
    mChart->setMarkHeld(false);
    mChart->setDragLine(std::nullopt);
    if (!held.Active) {
        return;
    }
    std::vector<std::string> words = {std::to_string(held.SpectrumIndex + 1),
                                      std::to_string(mDragRow),
                                      std::to_string(held.PointIndex + 1)};
    // The marks moved while the mouse was held: undo puts them back where the drag began.
    if (mDragBefore) {
        mCommands.startFrom(std::move(*mDragBefore));
        mDragBefore.reset();
    }
    mCommands.command(
        "move-mark", [this] { kestrane::RebuildPeakTable(mWs); },
        [&](const DialogAnswers&) { return words; });
}

void MainWindow::ChartOutMouseLeave() {
    mChart->setTrace(std::nullopt, {});
    ChartOutMouseUp();
}

void MainWindow::ChartOutClickSeries(int position, Qt::MouseButton button) {
    if (button != Qt::RightButton) {
        return;
    }
    mCommands.command(
        "remove-spectrum",
        [&] {
            kestrane::RemoveSpectrumAt(mWs, static_cast<std::size_t>(position));
            mCountStatus = mWs.SpectrumCountStatusText();
        },
        [&](const DialogAnswers&) {
            return std::vector<std::string>{std::to_string(position + 1)};
        });
}

void MainWindow::ChartOutClickLegend(Qt::MouseButton button) {
    if (button != Qt::RightButton) {
        return;
    }
    mChart->setLegendSide(mChart->legendSide() == SpectraChart::LegendSide::Top
                              ? SpectraChart::LegendSide::Right
                              : SpectraChart::LegendSide::Top);
}

void MainWindow::ChartOutLegendCheck(int position, bool shown) {
    if (position >= 0 && position < static_cast<int>(mWs.Spectra.size())) {
        mWs.Spectra[static_cast<std::size_t>(position)].Shown = shown;
    }
    refresh();
}
