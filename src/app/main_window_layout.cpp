// The main window's widgets: the line table, the spectra chart and the statistics panel in a
// splitter, and the three panels of the status bar.
#include "main_window.h"

#include "chart/spectra_chart.h"
#include "line_table_view.h"
#include "stats_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    mSplitter = new QSplitter(Qt::Vertical, central);
    mSplitter->setObjectName(QStringLiteral("MainSplitter"));
    mSplitter->setHandleWidth(3);
    // Neither the chart area nor the statistics panel can be dragged down to zero height.
    mSplitter->setChildrenCollapsible(false);

    auto* upper = new QWidget(mSplitter);
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    mValueList = new LineTableView(mWs, upper);
    // The line table keeps a fixed width, and the chart panel added with stretch 1 takes the rest
    // of the row.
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
    // If a widget is already inside the splitter, addWidget moves it to the end, so the order is
    // the upper row first and then the statistics, whatever the parenting above.
    mSplitter->addWidget(upper);
    mSplitter->addWidget(mStats);
    // Resizing the window changes the upper row's height while the statistics panel keeps its own.
    mSplitter->setStretchFactor(0, 1);
    mSplitter->setStretchFactor(1, 0);
    mSplitter->setSizes({497, 72});
    // Handle 1 lies between widget 0 and widget 1; the handle before the first widget is never
    // shown.
    mSplitter->handle(1)->setObjectName(QStringLiteral("Separator"));
    outer->addWidget(mSplitter);
    setCentralWidget(central);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusMain"));
    bar->setSizeGripEnabled(false);
    // The first two panels have fixed widths, 150 and 200; the third has at least 50 and stretch
    // 1, so it fills what is left of the bar.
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
