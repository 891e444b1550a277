// Temporary view of a series model until the shared series chart arrives: one graph per series,
// flat only, left-drag zoom.
#pragma once

#include "fit/series_model.h"

#include <qcustomplot.h>

class QRubberBand;

class SeriesChartStandIn : public QCustomPlot {
    Q_OBJECT
public:
    explicit SeriesChartStandIn(QWidget* parent = nullptr);

    void showSeries(const kestrane::fit::SeriesModel& model);
    void setTitle(const QString& title);
    // Only kept and reported back; showSeries and the mouse handlers do not read it.
    void setFlat(bool flat) { mFlat = flat; }
    bool isFlat() const { return mFlat; }
    void setMouseZoom(bool on) { mZoomOn = on; }
    bool mouseZoom() const { return mZoomOn; }
    // In widget pixels, the same coordinates the mouse signals carry.
    QRect plotRect() const { return axisRect()->rect(); }
    // True from a left press with zoom on until the release.
    bool zoomGestureActive() const { return mZooming; }

signals:
    void chartMousePressed(QPoint pos, Qt::MouseButton button);
    void chartMouseMoved(QPoint pos);
    void chartMouseReleased(QPoint pos, Qt::MouseButton button);
    void chartMouseLeft();
    void legendCheckToggled(int position, bool shown);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QCPTextElement* mTitle = nullptr;
    QRubberBand* mRubberBand = nullptr;
    bool mFlat = false;
    // Move and release check this again, so turning zoom off during a drag stops the band and the
    // zoom.
    bool mZoomOn = true;
    bool mZooming = false;
    QPoint mPressPos;
};
