// A drawing of its own over a chart's plotting rectangle (walls, peak labels, the mouse
// overlay): on a named layer, with or without antialiasing, clipped to the rectangle or to the
// whole chart.
#pragma once

#include <qcustomplot.h>

class RectDecoration : public QCPLayerable {
public:
    enum class Clip { Plot, Chart };
    RectDecoration(QCustomPlot* plot, const QString& layer, QCPAxisRect* rect, bool antialiased,
                   Clip clip)
        : QCPLayerable(plot, layer), mRect(rect), mAntialiased(antialiased), mClip(clip) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(mAntialiased);
    }
    QRect clipRect() const override {
        return mClip == Clip::Plot ? mRect->rect() : mParentPlot->viewport();
    }

    QCPAxisRect* mRect;

private:
    bool mAntialiased;
    Clip mClip;
};
