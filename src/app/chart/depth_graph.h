// A spectrum's line on the chart, drawn shifted by its depth in the three-dimensional look.
#pragma once

#include <qcustomplot.h>

class DepthGraph : public QCPGraph {
public:
    DepthGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    void setDepthOffset(QPoint offset) { mDepthOffset = offset; }
    QPoint depthOffset() const { return mDepthOffset; }

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    QPoint mDepthOffset;
};

// The back wall, left wall and floor of the three-dimensional look, with the grid drawn on
// them; sits below the lines.
class DepthFrame : public QCPLayerable {
public:
    DepthFrame(QCustomPlot* plot, QCPAxisRect* rect);
    void setDepth(int pixels) { mDepth = pixels; }
    int depth() const { return mDepth; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    QCPAxisRect* mRect;
    int mDepth = 0;
};
