// A spectrum's line on the chart, drawn shifted by its depth in the three-dimensional look.
#pragma once

#include "chart/line_envelope.h"
#include "chart/rect_decoration.h"

#include <qcustomplot.h>

class DepthGraph : public QCPGraph {
public:
    DepthGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    // The line's points; what is drawn is cut from their envelope for the view.
    void setPoints(const kestrane::SharedPoints<kestrane::SpectrumPoint>& points);
    // Sets the drawn points for keys in [lo, hi] and a budget of points; cheap when unchanged.
    void fitToView(double lo, double hi, int budget);
    // Off: every point is handed to the chart (for comparisons).
    void setEnvelopeEnabled(bool enabled);

    void setDepthOffset(QPoint offset) { mDepthOffset = offset; }
    QPoint depthOffset() const { return mDepthOffset; }

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    QPoint mDepthOffset;
    LineEnvelope mEnvelope;
    bool mEnvelopeEnabled = true;
    double mShownLo = 0;
    double mShownHi = -1;
    int mShownBudget = 0;
};

// The back wall, left wall and floor of the three-dimensional look, with the grid drawn on
// them; sits below the lines.
class DepthFrame : public RectDecoration {
public:
    DepthFrame(QCustomPlot* plot, QCPAxisRect* rect)
        : RectDecoration(plot, QStringLiteral("grid"), rect, false, Clip::Chart) {}
    void setDepth(int pixels) { mDepth = pixels; }
    int depth() const { return mDepth; }

protected:
    void draw(QCPPainter* painter) override;

private:
    int mDepth = 0;
};
