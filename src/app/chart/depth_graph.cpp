// Depth-shifted lines and the walls of the three-dimensional look.
#include "chart/depth_graph.h"

#include <limits>

// Builds the envelope from the new points, then loads a coarse cut of the whole line until the
// first view is fitted.
void DepthGraph::setPoints(const kestrane::SharedPoints<kestrane::SpectrumPoint>& points) {
    mEnvelope.build(points);
    // Makes the remembered shown range empty (hi below lo), so no later view with lo <= hi matches
    // it and the next fitToView always cuts afresh.
    mShownHi = mShownLo - 1;
    // Until the first view cuts its part: the whole line at its coarsest, so that showing
    // thousands of spectra does not hold every point of each on the way.
    const double all = std::numeric_limits<double>::infinity();
    // The true tells the container the points already come sorted by key, so it does not sort them
    // again.
    data()->set(mEnvelopeEnabled ? mEnvelope.select(-all, all, 2000) : mEnvelope.full(), true);
}

void DepthGraph::setEnvelopeEnabled(bool enabled) {
    mEnvelopeEnabled = enabled;
    // Resets the remembered range, so that after turning the envelope back on the next fitToView
    // is not skipped as unchanged; turning it off loads every point at once.
    mShownHi = mShownLo - 1;
    if (!enabled) {
        data()->set(mEnvelope.full(), true);
    }
}

void DepthGraph::fitToView(double lo, double hi, int budget) {
    // Runs on every replot, so an unchanged window and budget cost only this comparison; with the
    // envelope off or empty, the loaded points stay as they are.
    if (!mEnvelopeEnabled || mEnvelope.empty() ||
        (lo == mShownLo && hi == mShownHi && budget == mShownBudget)) {
        return;
    }
    mShownLo = lo;
    mShownHi = hi;
    mShownBudget = budget;
    data()->set(mEnvelope.select(lo, hi, budget), true);
}

double DepthGraph::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    // Takes the depth shift back off before the hit test, because the data sit unshifted; with
    // offset (21,-21), a mouse at (121,79) is tested as (100,100).
    return QCPGraph::selectTest(pos - QPointF(mDepthOffset), onlySelectable, details);
}

QRect DepthGraph::clipRect() const {
    // The clip moves with the line, so the shifted line is cut at the shifted edges and not at the
    // axis rectangle's own.
    return QCPGraph::clipRect().translated(mDepthOffset);
}

void DepthGraph::draw(QCPPainter* painter) {
    // Flat look: draws with no painter save and restore.
    if (mDepthOffset.isNull()) {
        QCPGraph::draw(painter);
        return;
    }
    painter->save();
    painter->translate(mDepthOffset);
    QCPGraph::draw(painter);
    painter->restore();
}

void DepthFrame::draw(QCPPainter* painter) {
    // Zero or negative depth is the flat look, where no walls are drawn.
    if (mDepth <= 0) {
        return;
    }
    const QRect r = mRect->rect();
    // Right and up, the same direction as the lines' depth offsets.
    const QPoint d(mDepth, -mDepth);
    const QColor wallPen(0x9a, 0xa0, 0xa8);
    const QColor gridPen(0xd8, 0xdc, 0xe0);

    QPolygon floor({r.bottomLeft(), r.bottomRight(), r.bottomRight() + d, r.bottomLeft() + d});
    QPolygon leftWall({r.topLeft(), r.bottomLeft(), r.bottomLeft() + d, r.topLeft() + d});
    QLinearGradient floorShade(r.bottomLeft(), r.bottomLeft() + d);
    floorShade.setColorAt(0, QColor(0xe4, 0xe7, 0xeb));
    floorShade.setColorAt(1, QColor(0xf2, 0xf4, 0xf6));
    painter->setPen(QPen(wallPen, 1));
    painter->setBrush(QColor(0xf7, 0xf8, 0xfa));
    painter->drawPolygon(leftWall);
    painter->setBrush(floorShade);
    painter->drawPolygon(floor);
    painter->setBrush(Qt::white);
    // The back wall is the axis rectangle moved by the full depth; it is filled last, so it covers
    // the inner edges of both walls.
    painter->drawRect(r.translated(d));

    // Grid on the back wall, carried onto the floor and the left wall.
    painter->setPen(QPen(gridPen, 1, Qt::DotLine));
    for (double t : mRect->axis(QCPAxis::atBottom)->tickVector()) {
        const int x = qRound(mRect->axis(QCPAxis::atBottom)->coordToPixel(t));
        // Ticks on or beyond the rectangle's edges would run along the wall outlines, so they are
        // skipped.
        if (x <= r.left() || x >= r.right()) {
            continue;
        }
        // Each tick gets a line up the back wall and one across the floor from the front edge to
        // the back.
        painter->drawLine(QPoint(x, r.top()) + d, QPoint(x, r.bottom()) + d);
        painter->drawLine(QPoint(x, r.bottom()), QPoint(x, r.bottom()) + d);
    }
    for (double t : mRect->axis(QCPAxis::atLeft)->tickVector()) {
        const int y = qRound(mRect->axis(QCPAxis::atLeft)->coordToPixel(t));
        if (y <= r.top() || y >= r.bottom()) {
            continue;
        }
        painter->drawLine(QPoint(r.left(), y) + d, QPoint(r.right(), y) + d);
        painter->drawLine(QPoint(r.left(), y), QPoint(r.left(), y) + d);
    }
}
