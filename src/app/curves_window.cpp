// The temperature-curves window.
#include "curves_window.h"

#include "chart/log_axis.h"
#include "chart/picture_export.h"
#include "chart/series_chart.h"
#include "curves/curves_export.h"
#include "curves/group_break.h"
#include "curves/temperature_curves.h"
#include "edit_menu.h"
#include "group_ranges_dialog.h"
#include "main_menu.h"
#include "temperature_views.h"
#include "window_geometry.h"
#include "workspace/curves_window_commands.h"
#include "workspace/peak_commands.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>

#include <exception>

// The model, state and selection are references into the session's state, so the curves outlive
// this window when the session does.
CurvesWindow::CurvesWindow(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                           kestrane::FileDialogSpec& saveChartDialog, QWidget* parent,
                           AppSession* session)
    : QMainWindow(parent, Qt::Window), mWs(ws), mSession(SessionOf(session, this)),
      mCommands(*this, prompts), mPrompts(mCommands.prompts()), mSaveChartDialog(saveChartDialog),
      mModel(mSession.state().Curves), mState(mSession.state().CurvesState),
      mSelection(mSession.state().CurvesSelection) {
    mCommands.setSession(&mSession);
    // The signal handlers run through mCommands.guard, starting with a session change that redraws
    // everything.
    connect(&mSession, &AppSession::changed, this, [this] { mCommands.guard([&] { refresh(); }); });
    setObjectName(QStringLiteral("FrmCurves"));
    setWindowTitle(QStringLiteral("Температурные кривые"));
    mChart = new SeriesChart(this);
    mChart->setObjectName(QStringLiteral("ChartCurves"));
    mChart->setTitles(QStringLiteral("Температурные кривые"), QStringLiteral("F(K)"),
                      QStringLiteral("Ln Z"));
    mChart->setFlat(true);
    mChart->setFitLinesOnTop(true);
    // The Boltzmann plot, the residual plot (shown on demand) and the results table.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("CurvesSplitter"));
    split->addWidget(mChart);
    // The residual plot starts hidden; toggleResiduals shows it.
    mResiduals = new QCustomPlot(split);
    mResiduals->setObjectName(QStringLiteral("ResidualsChart"));
    mResiduals->xAxis->setLabel(QStringLiteral("F(K)"));
    mResiduals->yAxis->setLabel(QStringLiteral("Остаток Ln Z"));
    mResiduals->hide();
    split->addWidget(mResiduals);
    // Any zoom or pan of the main X axis moves the residuals with it.
    connect(mChart->xAxis, QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged), this,
            [this] { mCommands.guard([&] { alignResiduals(); }); });
    mResults = new TemperatureTable(split);
    split->addWidget(mResults);
    // Extra height is split 3:1:1, and the main chart cannot be collapsed.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 1);
    split->setCollapsible(0, false);
    setCentralWidget(split);
    buildMenu();
    mSeriesWindow = new TemperatureSeriesWindow(mPrompts, mSaveChartDialog, mSession, this);
    resize(477, 375 + 160 + menuBar()->sizeHint().height());
    mIntervals = new GroupRangesDialog(this);
    connect(mChart, &SeriesChart::seriesClicked, this,
            [this](int i, Qt::MouseButton b) { mCommands.guard([&] { clickOnSeries(i, b); }); });
    connect(mChart, &SeriesChart::chartMouseMoved, this,
            [this](QPoint pos) { mCommands.guard([&] { moveOverChart(pos); }); });
    connect(mChart, &SeriesChart::legendCheckToggled, this,
            [this](int i, bool shown) { mCommands.guard([&] { checkInLegend(i, shown); }); });
    connect(mChart, &SeriesChart::chartMousePressed, this,
            [this](QPoint pos, Qt::MouseButton) { mPressPos = pos; });
    connect(mChart, &SeriesChart::chartMouseLeft, this,
            [this] { mChart->setTrace(std::nullopt, {}); });
    // start needs the actions from buildMenu. The saved geometry is restored after resize, so it
    // wins over the default size.
    start();
    RestoreWindowGeometry(*this);
}

CurvesWindow::~CurvesWindow() = default;

void CurvesWindow::start() {
    mState = kestrane::CurvesWindowState{};
    // N2 is the tracing toggle; it is unchecked along with the reset state.
    mActions.value(QStringLiteral("N2"))->setChecked(false);
}

void CurvesWindow::buildMenu() {
    // The actions are looked up by name from here on; an unknown name gives a null pointer.
    mActions = BuildMenuBar(*this, "MenuCurves", "curves");
    AddEditMenu(*this, mActions, mSession, mCommands);
    ConnectHandlers<CurvesWindow>(
        mCommands, mActions, this,
        {
            {"export-curves", &CurvesWindow::exportCurves},
            {"N6", &CurvesWindow::saveChartPicture},
            {"N11", &CurvesWindow::printChart},
            {"N4", &CurvesWindow::closeWindow},
            {"N2", &CurvesWindow::toggleTracing},
            {"N8", &CurvesWindow::showGroupRanges},
            {"results", &CurvesWindow::exportTemperatureTable},
            {"temperature-series", &CurvesWindow::exportTemperatureSeries},
            {"ShowResidualsMenuItem", &CurvesWindow::toggleResiduals},
            {"TemperatureSeriesShow", &CurvesWindow::showTemperatureSeries},
        },
        "curves");
    QAction* logY = mActions.value(QStringLiteral("LogScaleYAction"));
    connect(logY, &QAction::toggled, this, [this](bool log) { SetLogScaleY(*mChart, log); });
}

void CurvesWindow::hideEvent(QHideEvent* event) {
    // The geometry is saved on every hide, closing included.
    SaveWindowGeometry(*this);
    QMainWindow::hideEvent(event);
}

void CurvesWindow::refresh() {
    // The trace is cleared before the series are redrawn, and the left-out markers go on top.
    mChart->setTrace(std::nullopt, {});
    mChart->showSeries(mModel);
    showSelection();
}

kestrane::PointsLeftOut CurvesWindow::leftOut() const {
    return kestrane::SelectionLeftOut(mModel, mSelection);
}

std::vector<kestrane::SpectrumTemperatures> CurvesWindow::temperatures() const {
    return kestrane::ChartTemperatures(mModel, mSelection, mState);
}

void CurvesWindow::showSelection() {
    // The hollow markers are rebuilt from scratch on each call.
    for (QCPAbstractPlottable* p : mHollow) {
        mChart->removePlottable(p);
    }
    mHollow.clear();
    const kestrane::PointsLeftOut out = leftOut();
    // One colour per non-FastLine series, hidden ones included, in series order for ShowResiduals.
    std::vector<QColor> colors;
    for (std::size_t i = 0; i < mModel.Items.size(); ++i) {
        const kestrane::fit::Series& s = mModel.Items[i];
        if (s.Kind == kestrane::fit::SeriesKind::FastLine) {
            continue;
        }
        colors.push_back(ToQColor(s.Color));
        // The left-out list can be shorter than the series list, and hidden series get no markers.
        if (i >= out.size() || !s.Visible) {
            continue;
        }
        QCPGraph* hollow = nullptr;
        // One hollow graph per series, created only at the first left-out point: a white disc
        // ringed in the series colour, kept out of the legend.
        for (std::size_t j = 0; j < out[i].size() && j < s.Points.size(); ++j) {
            if (!out[i][j]) {
                continue;
            }
            if (hollow == nullptr) {
                hollow = mChart->addGraph();
                hollow->setLineStyle(QCPGraph::lsNone);
                hollow->setScatterStyle(QCPScatterStyle(
                    QCPScatterStyle::ssCircle, QPen(ToQColor(s.Color), 1.5), QBrush(Qt::white), 8));
                hollow->removeFromLegend();
                mHollow.push_back(hollow);
            }
            hollow->addData(s.Points[j].X, s.Points[j].Y);
        }
    }
    mChart->replot();
    const std::vector<kestrane::SpectrumTemperatures> rows = temperatures();
    mResults->showRows(rows);
    // The residuals are computed only while visible; toggleResiduals calls this after showing
    // them, so they fill at once.
    if (mResiduals->isVisible()) {
        kestrane::TemperatureSettings settings;
        settings.ColdGroup = mState.ColdGroup;
        settings.HotGroup = mState.HotGroup;
        settings.Excluded = mSelection.Excluded;
        ShowResiduals(*mResiduals, kestrane::SelectionCurves(mModel, mSelection), rows, colors,
                      settings);
        alignResiduals();
    }
    // The series window is refreshed only while open; showTemperatureSeries fills it when opened.
    if (mSeriesWindow->isVisible()) {
        mSeriesWindow->setSeries(
            kestrane::MakeTemperatureSeries(rows, kestrane::PeakTableStamps(mWs)));
    }
}

bool CurvesWindow::togglePoint(int position, int point) {
    if (position < 0 || static_cast<std::size_t>(position) >= mModel.Count() ||
        mModel.Items[static_cast<std::size_t>(position)].Kind ==
            kestrane::fit::SeriesKind::FastLine) {
        return false;
    }
    // A result of 0 means the point has no line, and nothing is toggled.
    const int line =
        mSelection.LineOf(static_cast<std::size_t>(position), static_cast<std::size_t>(point));
    if (line == 0) {
        return false;
    }
    mCommands.row(mSelection.Excluded.Excludes(line) ? "include" : "exclude",
                  {std::to_string(line)});
    return true;
}

bool CurvesWindow::togglePointAt(QPoint pos) {
    constexpr int kReach = 8; // pixels: about a marker's size
    int bestSeries = -1;
    int bestPoint = -1;
    // This starts at 65, so squared distances up to 64 (exactly 8 px) qualify. An offset of (5, 6)
    // gives 61 and is taken; (6, 6) gives 72 and is not. Strict comparison lets the earlier series
    // and point win ties.
    int bestDistance = kReach * kReach + 1;
    for (std::size_t i = 0; i < mModel.Items.size(); ++i) {
        const kestrane::fit::Series& s = mModel.Items[i];
        if (s.Kind == kestrane::fit::SeriesKind::FastLine || !s.Visible) {
            continue;
        }
        for (std::size_t j = 0; j < s.Points.size(); ++j) {
            const QPoint d =
                mChart->pixelOf(static_cast<int>(i), s.Points[j].X, s.Points[j].Y) - pos;
            const int distance = d.x() * d.x() + d.y() * d.y();
            if (distance < bestDistance) {
                bestSeries = static_cast<int>(i);
                bestPoint = static_cast<int>(j);
                bestDistance = distance;
            }
        }
    }
    return bestSeries >= 0 && togglePoint(bestSeries, bestPoint);
}

void CurvesWindow::exportTemperatureTable() {
    exportFile("results", TemperatureTableDialog());
}

void CurvesWindow::exportTemperatureSeries() {
    exportFile("temperature-series", TemperatureSeriesDialog());
}

void CurvesWindow::exportCurves() {
    exportFile("export-curves", kestrane::CurvesExportDialog());
}

void CurvesWindow::exportFile(const char* id, const kestrane::FileDialogSpec& dialog) {
    // Without curves the items do nothing, as they always did.
    if (mModel.Empty()) {
        return;
    }
    mCommands.saveRow(id, dialog);
}

void CurvesWindow::showTemperatureSeries() {
    mSeriesWindow->setSeries(
        kestrane::MakeTemperatureSeries(temperatures(), kestrane::PeakTableStamps(mWs)));
    mSeriesWindow->show();
    mSeriesWindow->raise();
}

void CurvesWindow::alignResiduals() {
    // The alignment is skipped while hidden; showSelection calls this again once the plot is
    // shown.
    if (!mResiduals->isVisible()) {
        return;
    }
    // The residuals stand under the points they belong to: the same F(K) range over the same
    // pixels as the Boltzmann plot above, whatever the widths of the two Y axes' labels.
    mResiduals->xAxis->setRange(mChart->xAxis->range());
    const QRect above = mChart->axisRect()->rect();
    QCPAxisRect* below = mResiduals->axisRect();
    below->setAutoMargins(QCP::msTop | QCP::msBottom);
    // Only the side margins are fixed, copied from the axis rect's offsets inside the chart
    // widget. A left offset of 60 px gives the residuals a 60 px left margin; top and bottom stay
    // automatic.
    below->setMargins(QMargins(above.left() - mChart->rect().left(), below->margins().top(),
                               mChart->rect().right() - above.right(), below->margins().bottom()));
    mResiduals->replot();
}

void CurvesWindow::toggleResiduals() {
    // The plot is shown first, so showSelection, which works only on a visible plot, fills and
    // aligns it.
    const bool shown = !mResiduals->isVisible();
    mResiduals->setVisible(shown);
    mActions.value(QStringLiteral("ShowResidualsMenuItem"))->setChecked(shown);
    showSelection();
}

void CurvesWindow::clearChart() {
    mModel.Clear();
    refresh();
}

void CurvesWindow::saveChartPicture() {
    mCommands.guard([this] {
        SaveChartPictureAs(*mChart, mPrompts, mSaveChartDialog, "ChartTemperatureCurves");
    });
}

void CurvesWindow::printTo(QPrinter& printer) {
    PrintChart(*mChart, printer);
}

void CurvesWindow::printChart() {
    // Created on the first print and kept, so the next print dialog starts from the last settings.
    if (!mPrinter) {
        mPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    QPrintDialog dialog(mPrinter.get(), this);
    if (dialog.exec() == QDialog::Accepted) {
        printTo(*mPrinter);
    }
}

void CurvesWindow::closeWindow() {
    close();
}

void CurvesWindow::toggleTracing() {
    mState.CurveTraceValues = !mState.CurveTraceValues;
    mActions.value(QStringLiteral("N2"))->setChecked(mState.CurveTraceValues);
    // Turning tracing off also removes any trace on screen.
    if (!mState.CurveTraceValues) {
        mChart->setTrace(std::nullopt, {});
    }
}

// Without curves the fit items do nothing, as they always did; the rows would refuse. A group
// that does not fit a curve fails the row, and so the window's error box and its script agree.

void CurvesWindow::showGroupRanges() {
    mIntervals->showRanges(mState.ColdGroup, mState.HotGroup);
    // The suggested break uses the curves in the current selection and the excluded lines; without
    // a break the hint is empty.
    const kestrane::GroupBreak split = kestrane::SuggestGroupBreak(
        kestrane::SelectionCurves(mModel, mSelection), mSelection.Excluded);
    mIntervals->setHint(split.Found ? QStringLiteral("Предлагаемое разбиение: I %1–%2, II %3–%4")
                                          .arg(split.Cold.From)
                                          .arg(split.Cold.To)
                                          .arg(split.Hot.From)
                                          .arg(split.Hot.To)
                                    : QString());
    // A range the curves cannot take keeps nothing: the dialog closes as cancelled.
    mIntervals->setAcceptor([this](kestrane::GroupRange cold, kestrane::GroupRange hot) {
        if (!kestrane::AcceptGroupRanges(cold, hot, mModel)) {
            return false;
        }
        mCommands.row("groups", {std::to_string(cold.From), std::to_string(cold.To),
                                 std::to_string(hot.From), std::to_string(hot.To)});
        return true;
    });
    // A cancel shows its warning only when the "groups-cancel" row reports true.
    if (mIntervals->exec() == QDialog::Accepted) {
        mPrompts.Information(kestrane::RangesDialogMessage(true));
    } else if (mCommands.row("groups-cancel")) {
        mPrompts.Warning(kestrane::RangesDialogMessage(false));
    }
}

void CurvesWindow::clickOnSeries(int position, Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        // A left click ignores `position` and picks the nearest point to the press.
        togglePointAt(mPressPos);
        return;
    }
    if (button == Qt::RightButton) {
        // Rows count curves from 1, hence position + 1.
        mCommands.row("remove-curve", {std::to_string(position + 1)});
    }
}

void CurvesWindow::checkInLegend(int position, bool shown) {
    // Out-of-range positions are ignored; the flag changes but nothing is redrawn here.
    if (position >= 0 && position < static_cast<int>(mModel.Count())) {
        mModel.Items[static_cast<std::size_t>(position)].Visible = shown;
    }
}

void CurvesWindow::moveOverChart(QPoint pos) {
    // Nothing happens without curves or with tracing off; the existing trace stays until the mouse
    // leaves.
    if (mModel.Empty() || !mState.CurveTraceValues) {
        return;
    }
    QStringList texts;
    // Each series under the cursor adds one line to the trace, written with the workspace's
    // decimal separator; with none, the trace is cleared.
    for (int i = 0; i < mChart->seriesCount(); ++i) {
        if (!mChart->isOverSeries(i, pos)) {
            continue;
        }
        const QPointF v = mChart->valueAt(i, pos);
        texts << QString::fromStdString(
            kestrane::TraceText(v.x(), v.y(), mWs.WorkspaceDecimalSeparator));
    }
    if (texts.isEmpty()) {
        mChart->setTrace(std::nullopt, {});
    } else {
        mChart->setTrace(pos, texts);
    }
}
