// The results table, the residual plot and the time-series window.
#include "temperature_views.h"

#include "edit_menu.h"

#include "chart/picture_export.h"
#include "main_menu.h"
#include "workspace/prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenuBar>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Cold-group and hot-group colours for the graphs and error bars of the time-series chart.
const QColor kColdColor(0x1f, 0x4e, 0xb4);
const QColor kHotColor(0xc0, 0x28, 0x28);

} // namespace

// ---- results table

TemperatureTable::TemperatureTable(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("TemperatureResultsTable"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    // Ctrl+C works while focus is in the table or its children and copies the whole formatted
    // table, not the selection.
    auto* copy = new QAction(this);
    copy->setObjectName(QStringLiteral("TemperatureResultsCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &TemperatureTable::copyToClipboard);
    addAction(copy);
    // The header comes from formatting an empty result list, so the columns exist before any
    // results arrive.
    showRows({});
}

void TemperatureTable::showRows(const std::vector<kestrane::SpectrumTemperatures>& rows) {
    mRows = rows;
    // The cells are the copied text's, so what is seen is what is copied.
    const QStringList lines = copyText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList header = lines.value(0).split(QLatin1Char('\t'));
    setColumnCount(static_cast<int>(header.size()));
    setHorizontalHeaderLabels(header);
    setRowCount(static_cast<int>(lines.size()) - 1);
    for (int r = 1; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size() && c < columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The first two columns stay left-aligned and the rest are right-aligned.
            if (c >= 2) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            setItem(r - 1, c, item);
        }
    }
    resizeColumnsToContents();
}

QString TemperatureTable::copyText() const {
    return QString::fromStdString(kestrane::FormatTemperatureTable(mRows));
}

void TemperatureTable::copyToClipboard() const {
    QApplication::clipboard()->setText(copyText());
}

// ---- residual plot

void ShowResiduals(QCustomPlot& plot,
                   const std::vector<std::vector<kestrane::BoltzmannPoint>>& curves,
                   const std::vector<kestrane::SpectrumTemperatures>& temperatures,
                   const std::vector<QColor>& colors,
                   const kestrane::TemperatureSettings& settings) {
    plot.clearGraphs();
    plot.clearItems();
    // lo and hi start at 0, so the y range always includes the zero line. For example, residuals 2
    // to 5 give a pad of 0.5 and a range of -0.5 to 5.5; with no spread the pad is 0.1.
    double lo = 0;
    double hi = 0;
    double xLo = INFINITY;
    double xHi = -INFINITY;
    // Spectra are paired with their results only up to the shorter of the two lists; each spectrum
    // gets a cold and a hot pair of graphs.
    for (std::size_t i = 0; i < curves.size() && i < temperatures.size(); ++i) {
        const QColor color = i < colors.size() ? colors[i] : QColor(Qt::black);
        for (const auto& [group, result] : {std::pair{settings.ColdGroup, &temperatures[i].Cold},
                                            std::pair{settings.HotGroup, &temperatures[i].Hot}}) {
            // Points used by the fit are filled circles of the spectrum's colour, and excluded
            // points are white-filled circles one size larger.
            QCPGraph* kept = plot.addGraph();
            QCPGraph* left = plot.addGraph();
            for (QCPGraph* g : {kept, left}) {
                g->setLineStyle(QCPGraph::lsNone);
            }
            kept->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, color, color, 6));
            left->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color), QBrush(Qt::white), 7));
            for (const kestrane::GroupResidual& r :
                 kestrane::GroupResiduals(curves[i], group, settings.Excluded, result->Fit)) {
                (r.Excluded ? left : kept)->addData(r.X, r.Residual);
                lo = std::min(lo, r.Residual);
                hi = std::max(hi, r.Residual);
                xLo = std::min(xLo, r.X);
                xHi = std::max(xHi, r.X);
            }
        }
    }
    // A straight line item through (0,0) and (1,0) is the endless horizontal line at zero
    // residual. Clearing the items at the top removes the previous one.
    auto* zero = new QCPItemStraightLine(&plot);
    zero->point1->setCoords(0, 0);
    zero->point2->setCoords(1, 0);
    zero->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    const double pad = hi > lo ? 0.1 * (hi - lo) : 0.1;
    plot.yAxis->setRange(lo - pad, hi + pad);
    // With fewer than two distinct x values the x axis keeps its previous range.
    if (xLo < xHi) {
        const double xPad = 0.03 * (xHi - xLo);
        plot.xAxis->setRange(xLo - xPad, xHi + xPad);
    }
    plot.replot();
}

// ---- time series

kestrane::FileDialogSpec TemperatureTableDialog() {
    return {"Сохранить таблицу температур", "CSV (*.csv)|*.csv", "*.csv", "Temperatures.csv", 1};
}

kestrane::FileDialogSpec TemperatureSeriesDialog() {
    return {"Сохранить временной ряд температур", "CSV (*.csv)|*.csv", "*.csv",
            "TemperatureSeries.csv", 1};
}

TemperatureSeriesWindow::TemperatureSeriesWindow(kestrane::Prompts& prompts,
                                                 kestrane::FileDialogSpec& pictureDialog,
                                                 AppSession& session, QWidget* parent)
    : QMainWindow(parent, Qt::Window), mCommands(*this, &prompts), mPrompts(prompts),
      mPictureDialog(pictureDialog) {
    mCommands.setSession(&session);
    setObjectName(QStringLiteral("FrmTemperatureSeries"));
    setWindowTitle(QStringLiteral("Временной ряд температур"));
    mChart = new QCustomPlot(this);
    mChart->setObjectName(QStringLiteral("ChartTemperatureSeries"));
    mChart->legend->setVisible(true);
    setCentralWidget(mChart);
    mActions = BuildMenuBar(*this, "MenuTemperatureSeries", "series");
    ConnectHandlers<TemperatureSeriesWindow>(
        mCommands, mActions, this,
        {{"TemperatureSeriesWindowExportCsv", &TemperatureSeriesWindow::exportCsv},
         {"TemperatureSeriesSavePicture", &TemperatureSeriesWindow::savePicture},
         {"TemperatureSeriesAgainstTime", &TemperatureSeriesWindow::toggleTimeAxis}});
    AddEditMenu(*this, mActions, session, mCommands);
    resize(640, 420);
}

// A series without time stamps forces the number axis, and the time action is disabled so it
// cannot be turned back on.
void TemperatureSeriesWindow::setSeries(kestrane::TemperatureSeries series) {
    mSeries = std::move(series);
    if (!mSeries.HasStamps) {
        mAgainstTime = false;
    }
    QAction* time = mActions.value(QStringLiteral("TemperatureSeriesAgainstTime"));
    time->setEnabled(mSeries.HasStamps);
    time->setChecked(mAgainstTime);
    plot();
}

void TemperatureSeriesWindow::plot() {
    // Clearing the plottables removes the previous graphs together with their error bars.
    mChart->clearPlottables();
    const auto add = [&](const QString& name, const QColor& color, bool cold) {
        QCPGraph* graph = mChart->addGraph();
        graph->setName(name);
        graph->setPen(QPen(color, 1));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 5));
        auto* bars = new QCPErrorBars(mChart->xAxis, mChart->yAxis);
        bars->removeFromLegend();
        bars->setPen(QPen(color));
        bars->setDataPlottable(graph);
        QVector<double> x, y, err;
        for (const kestrane::TemperatureSeriesRow& row : mSeries.Rows) {
            const kestrane::TemperatureResult& t = cold ? row.Cold : row.Hot;
            // Invalid results leave no point; a non-finite sigma is drawn as a bar of zero length.
            if (!t.Valid) {
                continue;
            }
            x << (mAgainstTime ? row.ElapsedSeconds : row.Number);
            y << t.Value;
            err << (std::isfinite(t.Sigma) ? t.Sigma : 0.0);
        }
        // The true flag tells QCustomPlot the data is already sorted by key.
        graph->setData(x, y, true);
        bars->setData(err);
    };
    add(QStringLiteral("T холодной группы"), kColdColor, true);
    add(QStringLiteral("T горячей группы"), kHotColor, false);
    mChart->xAxis->setLabel(mAgainstTime ? QStringLiteral("Время от первого спектра, с")
                                         : QStringLiteral("Номер спектра"));
    mChart->yAxis->setLabel(QStringLiteral("T, K"));
    mChart->rescaleAxes();
    const QCPRange y = mChart->yAxis->range();
    // 10% of the span plus 1 K on each side, so a single point still gets a range. For example,
    // 300 to 310 becomes 298 to 312.
    mChart->yAxis->setRange(y.lower - 0.1 * y.size() - 1, y.upper + 0.1 * y.size() + 1);
    const QCPRange x = mChart->xAxis->range();
    // 5% plus 0.5 on each side. For example, spectra numbered 1 to 5 give an x range of 0.3 to
    // 5.7.
    mChart->xAxis->setRange(x.lower - 0.05 * x.size() - 0.5, x.upper + 0.05 * x.size() + 0.5);
    mChart->replot();
}

// The series shown is the session's curves' series: its row writes the same file.
void TemperatureSeriesWindow::exportCsv() {
    mCommands.saveRow("temperature-series", TemperatureSeriesDialog());
}

void TemperatureSeriesWindow::savePicture() {
    // Saving runs under the window's guard, so a failure is told instead of thrown.
    mCommands.guard(
        [this] { SaveChartPictureAs(*mChart, mPrompts, mPictureDialog, "TemperatureSeries"); });
}

void TemperatureSeriesWindow::toggleTimeAxis() {
    // Without time stamps the toggle always lands on the number axis.
    mAgainstTime = mSeries.HasStamps && !mAgainstTime;
    mActions.value(QStringLiteral("TemperatureSeriesAgainstTime"))->setChecked(mAgainstTime);
    plot();
}
