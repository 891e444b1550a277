// The main window's chart gestures: a peak mark dragged, a spectrum removed by a right click,
// the legend moved or a spectrum hidden, tracing, and files dropped on the chart.
#include "chart/spectra_chart.h"
#include "main_window.h"
#include "text/number_format.h"
#include "workspace/mark_drag.h"

#include <QStringList>

void MainWindow::pressOnChart(QPoint pos, Qt::MouseButton) {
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

void MainWindow::moveOverChart(QPoint pos) {
    if (mWs.Spectra.empty()) {
        return;
    }
    if (mMarkDrag.Active) {
        // A preview: the release puts the session back and runs the row.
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

void MainWindow::releaseOnChart() {
    // Only a held mark changes the peaks; after "Очистить" or "Добавить" a rebuild would empty
    // the table that "Обновить" and the exports still need.
    const kestrane::MarkDrag held = mMarkDrag;
    mMarkDrag = {};
    setStatus(2, QString());
    mChart->setMarkHeld(false);
    mChart->setDragLine(std::nullopt);
    if (!held.Active || !mDragBefore) {
        return;
    }
    mSession->state() = std::move(*mDragBefore);
    mDragBefore.reset();
    mCommands.row("move-mark", {std::to_string(held.SpectrumIndex + 1), std::to_string(mDragRow),
                                std::to_string(held.PointIndex + 1)});
}

void MainWindow::leaveChart() {
    mChart->setTrace(std::nullopt, {});
    releaseOnChart();
}

void MainWindow::clickOnSpectrum(int position, Qt::MouseButton button) {
    if (button == Qt::RightButton) {
        mCommands.row("remove-spectrum", {std::to_string(position + 1)});
    }
}

void MainWindow::clickOnLegend(Qt::MouseButton button) {
    if (button != Qt::RightButton) {
        return;
    }
    mChart->setLegendSide(mChart->legendSide() == SpectraChart::LegendSide::Top
                              ? SpectraChart::LegendSide::Right
                              : SpectraChart::LegendSide::Top);
}

// Hiding a spectrum is a view: no file changes by it, so it is no row.
void MainWindow::checkInLegend(int position, bool shown) {
    if (position >= 0 && position < static_cast<int>(mWs.Spectra.size())) {
        mWs.Spectra[static_cast<std::size_t>(position)].Shown = shown;
    }
    refresh();
}

void MainWindow::dropOnChart(const QStringList& paths) {
    for (const QString& path : paths) {
        mCommands.row("add", {path.toStdString()});
    }
}
