// Temporary series model view.
#include "chart/series_chart_standin.h"

#include <QRubberBand>

SeriesChartStandIn::SeriesChartStandIn(QWidget* parent) : QCustomPlot(parent) {
    setMouseTracking(true);
    // A new row 0 puts the title above the axis rectangle.
    plotLayout()->insertRow(0);
    mTitle = new QCPTextElement(this, QString());
    plotLayout()->addElement(0, 0, mTitle);
    legend->setVisible(true);
    mRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
}

void SeriesChartStandIn::setTitle(const QString& title) {
    mTitle->setText(title);
}

void SeriesChartStandIn::showSeries(const kestrane::fit::SeriesModel& model) {
    clearGraphs();
    for (const kestrane::fit::Series& s : model.Items) {
        QCPGraph* g = addGraph();
        // Color keeps red in the low byte, then green, then blue: 0x0000FF is pure red.
        const QColor c(static_cast<int>(s.Color & 0xFF), static_cast<int>((s.Color >> 8) & 0xFF),
                       static_cast<int>((s.Color >> 16) & 0xFF));
        g->setPen(QPen(c, s.PenWidth));
        g->setName(QString::fromStdString(s.Title));
        g->setVisible(s.Visible);
        for (const kestrane::fit::SeriesPoint& p : s.Points) {
            g->addData(p.X, p.Y);
        }
    }
    // The axes are refitted to every graph on each call.
    rescaleAxes();
    replot();
}

void SeriesChartStandIn::mousePressEvent(QMouseEvent* event) {
    mPressPos = event->pos();
    emit chartMousePressed(event->pos(), event->button());
    // The press is always reported. A zoom gesture starts only on the left button while zoom is
    // on.
    mZooming = mZoomOn && event->button() == Qt::LeftButton;
}

void SeriesChartStandIn::mouseMoveEvent(QMouseEvent* event) {
    if (mZooming && mZoomOn) {
        mRubberBand->setGeometry(QRect(mPressPos, event->pos()).normalized());
        mRubberBand->show();
    }
    emit chartMouseMoved(event->pos());
}

void SeriesChartStandIn::mouseReleaseEvent(QMouseEvent* event) {
    // The zoom applies only when the release is more than 3 px right of the press; other drags
    // just hide the band. Pixel y grows downwards, so the bottom edge gives the lower value.
    if (mZooming && mZoomOn && event->pos().x() > mPressPos.x() + 3) {
        const QRect r = QRect(mPressPos, event->pos()).normalized();
        xAxis->setRange(xAxis->pixelToCoord(r.left()), xAxis->pixelToCoord(r.right()));
        yAxis->setRange(yAxis->pixelToCoord(r.bottom()), yAxis->pixelToCoord(r.top()));
        replot();
    }
    mRubberBand->hide();
    mZooming = false;
    // Listeners see the release after the gesture state is cleared, so zoomGestureActive() is
    // false by then.
    emit chartMouseReleased(event->pos(), event->button());
}

void SeriesChartStandIn::leaveEvent(QEvent* event) {
    // The base handler runs before listeners are told.
    QCustomPlot::leaveEvent(event);
    emit chartMouseLeft();
}
