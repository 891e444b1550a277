// The main window: layout, start and close, and the handlers of its menus and chart.
#include "main_window.h"

#include "chart/picture_export.h"
#include "chart/spectra_chart.h"
#include "curves_window.h"
#include "desktop_tools.h"
#include "error.h"
#include "line_table_model.h"
#include "line_table_view.h"
#include "main_menu.h"
#include "peaks/exports.h"
#include "peaks/stats_compute.h"
#include "peaks/stats_table.h"
#include "settings_window.h"
#include "stats_panel.h"
#include "text/number_format.h"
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
    : QMainWindow(parent), mCommands(*this, prompts), mPrompts(&mCommands.prompts()) {
    InitIconResources();
    mCommands.setRefresh([this] { refresh(); });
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
    mCurves = new TFrmCurves(mWs, prompts, mSaveChartDialog, this);
    mSettings = new TFrmSettings(mWs, prompts, "Coeffs.txt", this);
    mVah = new TFrmVAH(
        prompts, &mSaveChartDialog, [this] { return mWs.WorkspaceDecimalSeparator; }, this);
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
    ConnectHandlers<MainWindow>(
        mCommands, mActions, this,
        {
            {"N3", &MainWindow::N3Click},   {"N11", &MainWindow::N11Click},
            {"N4", &MainWindow::N4Click},   {"Origin1", &MainWindow::Origin1Click},
            {"N13", &MainWindow::N13Click}, {"N1", &MainWindow::N1Click},
            {"N8", &MainWindow::N8Click},   {"N23", &MainWindow::N23Click},
            {"N9", &MainWindow::N9Click},   {"N10", &MainWindow::N10Click},
            {"N18", &MainWindow::N18Click}, {"N21", &MainWindow::N21Click},
            {"N12", &MainWindow::N12Click}, {"N24", &MainWindow::N24Click},
            {"N14", &MainWindow::N14Click}, {"N15", &MainWindow::N15Click},
            {"N16", &MainWindow::N16Click}, {"N17", &MainWindow::N17Click},
            {"N7", &MainWindow::N7Click},   {"N26", &MainWindow::N26Click},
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
                [this, r = rule] { mCommands.guard([&] { PeakIntensityChosen(r); }); });
    }

    connect(mValueList, &LineTableView::rangeChosen, action(QStringLiteral("N14")),
            &QAction::trigger);
    mValueList->Inform = [this](const std::string& text) { mPrompts->Information(text); };
    mStats->attach(mWs, *mPrompts,
                   [this](const std::function<void()>& command) { runCommand(command); });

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

void MainWindow::N3Click() {
    runCommand([this] {
        kestrane::OpenSpectrumFile(mWs, *mPrompts, mOpenDialog, mCountStatus, openHooks());
    });
}

void MainWindow::N11Click() {
    runCommand([this] {
        kestrane::AddSpectrumFile(mWs, *mPrompts, mOpenDialog, mCountStatus, openHooks());
    });
}

void MainWindow::N4Click() {
    runCommand([this] { kestrane::ExportPeaks(mWs, *mPrompts); });
}

void MainWindow::Origin1Click() {
    runCommand([this] { kestrane::ExportPeaksForOrigin(mWs, *mPrompts); });
}

void MainWindow::ChartOutDropFiles(const QStringList& paths) {
    runCommand([&] {
        for (const QString& path : paths) {
            kestrane::AddDroppedSpectrumFile(mWs, path.toStdString(), mCountStatus, openHooks());
        }
    });
}

void MainWindow::N13Click() {
    runCommand(
        [&] { SaveChartPictureAs(*mChart, *mPrompts, mSaveChartDialog, "ChartSpectrumCurves"); });
}

void MainWindow::N1Click() {
    close();
}

void MainWindow::N8Click() {
    if (!StartCalculator()) {
        mPrompts->Information(CalculatorMissingText().toStdString());
    }
}

void MainWindow::N23Click() {
    const bool flat = !mChart->isFlat();
    mChart->setFlat(flat);
    action(QStringLiteral("N23"))->setChecked(flat);
}

void MainWindow::N9Click() {
    const bool visible = !mValueList->isHidden();
    action(QStringLiteral("N9"))
        ->setText(visible ? QStringLiteral("Показать таблицу") : QStringLiteral("Скрыть таблицу"));
    mValueList->setVisible(!visible);
}

void MainWindow::N10Click() {
    const bool visible = mChart->legendShown();
    action(QStringLiteral("N10"))
        ->setText(visible ? QStringLiteral("Показать легенду") : QStringLiteral("Скрыть легенду"));
    mChart->setLegendShown(!visible);
}

void MainWindow::N18Click() {
    QAction* item = action(QStringLiteral("N18"));
    item->setText(item->text() == QStringLiteral("Скрыть статистику")
                      ? QStringLiteral("Показать статистику")
                      : QStringLiteral("Скрыть статистику"));
    const bool show = mStats->isHidden();
    mStats->setVisible(show);
    mSplitter->handle(1)->setVisible(show);
}

void MainWindow::N21Click() {
    mTraceValues = !mTraceValues;
    action(QStringLiteral("N21"))->setChecked(mTraceValues);
    if (!mTraceValues) {
        mChart->setTrace(std::nullopt, {});
    }
}

void MainWindow::N12Click() {
    runCommand([this] {
        kestrane::ClearSpectra(mWs);
        mCountStatus = mWs.SpectrumCountStatusText();
    });
}

void MainWindow::N24Click() {
    runCommand([this] {
        kestrane::ResetAll(mWs);
        mCountStatus = mWs.SpectrumCountStatusText();
    });
}

void MainWindow::N14Click() {
    runCommand([this] { kestrane::SearchPeaks(mWs); });
}

void MainWindow::PeakIntensityChosen(kestrane::PeakIntensityRule rule) {
    runCommand([this, rule] {
        mWs.PeakIntensity.Rule = rule;
        // The marks stay; only what a mark's intensity is changes.
        if (!mWs.PeakMarks.empty()) {
            kestrane::RebuildPeakTable(mWs);
            kestrane::RecomputeStats(mWs.Stats, mWs.PeakTable, mWs.WorkspaceDecimalSeparator);
        }
    });
}

void MainWindow::N15Click() {
    runCommand([this] { kestrane::ChangeTolerance(mWs, *mPrompts); });
}

void MainWindow::N16Click() {
    mCurves->show();
    mCurves->raise();
    bool built = true;
    try {
        built = mCurves->BuildCurves(mSettings->table());
    } catch (const std::exception& e) {
        mPrompts->Error(e.what());
        return;
    }
    if (!built) {
        mCurves->hide();
        mPrompts->Information(kNoPeakData);
    }
}

void MainWindow::N17Click() {
    mSettings->showWindow();
}

void MainWindow::N7Click() {
    // The help file of the working folder first, then the guide installed with the program.
    for (const QString& path : {HelpFilePath(), GuidePath(mGuideFolders)}) {
        if (!path.isEmpty() && mOpenOnDesktop(path)) {
            return;
        }
    }
    mPrompts->Information(kHelpNotStarted);
}

void MainWindow::N26Click() {
    mVah->show();
    mVah->raise();
    mVah->activateWindow();
}

void MainWindow::ChartOutMouseDown(QPoint pos, Qt::MouseButton) {
    const auto mark = mChart->markAt(pos);
    if (!mark) {
        return;
    }
    mMarkDrag = {true, mark->first, mark->second};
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
    const bool held = mMarkDrag.Active;
    mMarkDrag = {};
    setStatus(2, QString());
    mChart->setMarkHeld(false);
    mChart->setDragLine(std::nullopt);
    if (held) {
        runCommand([this] { kestrane::RebuildPeakTable(mWs); });
    }
}

void MainWindow::ChartOutMouseLeave() {
    mChart->setTrace(std::nullopt, {});
    ChartOutMouseUp();
}

void MainWindow::ChartOutClickSeries(int position, Qt::MouseButton button) {
    if (button != Qt::RightButton) {
        return;
    }
    runCommand([&] {
        kestrane::RemoveSpectrumAt(mWs, static_cast<std::size_t>(position));
        mCountStatus = mWs.SpectrumCountStatusText();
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
