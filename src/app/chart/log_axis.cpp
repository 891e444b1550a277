/*
 * Switches the chart's value axis between a linear and a logarithmic scale and swaps the matching
 * ticker with it. It then resets the zoom and replots. Asking for the scale already in use does
 * nothing.
 */
#include "chart/log_axis.h"

#include "chart/interactive_chart.h"

void SetLogScaleY(InteractiveChart& chart, bool log) {
    if (log == IsLogScaleY(chart)) {
        return;
    }
    QCPAxis* axis = chart.yAxis;
    if (log) {
        axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
        axis->setScaleType(QCPAxis::stLogarithmic);
    } else {
        axis->setScaleType(QCPAxis::stLinear);
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    chart.resetZoom();
    chart.replot();
}

bool IsLogScaleY(const InteractiveChart& chart) {
    return chart.yAxis->scaleType() == QCPAxis::stLogarithmic;
}
