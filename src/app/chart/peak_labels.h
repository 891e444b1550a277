// The labels of the marked peak points: drawn above each point, hit-tested for dragging, and
// clipped, like their line, to the plotting rectangle shifted by the line's depth.
#pragma once

#include "chart/rect_decoration.h"

#include <qcustomplot.h>

#include <optional>
#include <utility>
#include <vector>

struct PeakLabel {
    int SpectrumPosition = 0;
    int PointIndex = 0;
    double X = 0;
    double Y = 0;
    QString Text;
    QColor Color;
    QPoint DepthOffset;
};

class PeakLabels : public RectDecoration {
public:
    PeakLabels(QCustomPlot* plot, QCPAxisRect* rect);

    void setLabels(std::vector<PeakLabel> labels) { mLabels = std::move(labels); }
    const std::vector<PeakLabel>& labels() const { return mLabels; }
    // The label under pos, the last one drawn when several overlap.
    std::optional<std::pair<int, int>> labelAt(QPoint pos) const;
    // The box a label takes on screen.
    QRect labelRect(const PeakLabel& label) const;

protected:
    void draw(QCPPainter* painter) override;

private:
    std::vector<PeakLabel> mLabels;
    QFont mFont;
};

// What the mouse draws over the chart: the red line of a held mark and the blue cross-hair
// with the traced values, clipped to the plotting rectangle. On its own buffered layer so
// tracing does not redraw the lines.
class ChartOverlay : public RectDecoration {
public:
    ChartOverlay(QCustomPlot* plot, QCPAxisRect* rect)
        : RectDecoration(plot, QStringLiteral("overlay"), rect, false, Clip::Plot) {}

    void setDragLine(std::optional<int> x) { mDragX = x; }
    void setTrace(std::optional<QPoint> at, QStringList texts) {
        mTraceAt = at;
        mTraceTexts = std::move(texts);
    }
    void clear() {
        mDragX.reset();
        mTraceAt.reset();
        mTraceTexts.clear();
    }
    std::optional<int> dragLine() const { return mDragX; }
    QStringList traceTexts() const { return mTraceTexts; }

protected:
    void draw(QCPPainter* painter) override;

private:
    std::optional<int> mDragX;
    std::optional<QPoint> mTraceAt;
    QStringList mTraceTexts;
};
