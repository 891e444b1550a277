// The cut-off markers: drawing and dragging.
#include "chart/cutoff_markers.h"

#include <cstdlib>

namespace {
// The column of the axis maximum: QRect::right() stops one short of it.
int PlotRight(const QCPAxisRect* rect) {
    return rect->left() + rect->width();
}
// Above the chart's own layers, so the markers are drawn after everything else.
const QString kLayer = QStringLiteral("cutoffs");
} // namespace

CutoffMarkers::CutoffMarkers(QCustomPlot* plot, QCPAxisRect* rect,
                             kestrane::iv::ProcessingState& state)
    : QCPLayerable(plot), mRect(rect), mState(state) {
    if (plot->layer(kLayer) == nullptr) {
        plot->addLayer(kLayer, plot->layer(plot->layerCount() - 1), QCustomPlot::limAbove);
        // Its own buffer, so a drag step repaints the markers without redrawing the curves.
        plot->layer(kLayer)->setMode(QCPLayer::lmBuffered);
    }
    setLayer(kLayer);
}

void CutoffMarkers::repaint() {
    layer()->replot();
}

int CutoffMarkers::pixel(double fraction) const {
    return kestrane::iv::CutoffPixel(fraction, mRect->left(), PlotRight(mRect));
}

int CutoffMarkers::leftPixel() const {
    return pixel(mState.LeftCutoff);
}

int CutoffMarkers::rightPixel() const {
    return pixel(mState.RightCutoff);
}

bool CutoffMarkers::press(int x) {
    if (!mState.ShowCutoffs) {
        return false;
    }
    const bool nearLeft = std::abs(x - leftPixel()) < kGrabReach;
    const bool nearRight = std::abs(x - rightPixel()) < kGrabReach;
    if (!nearLeft && !nearRight) {
        return false;
    }
    mDrag.LastMouseX = x;
    mDrag.DragLeftCutoff = nearLeft;
    mDrag.DragRightCutoff = !nearLeft;
    return true;
}

bool CutoffMarkers::move(int x) {
    if (!mDrag.active()) {
        return false;
    }
    const int left = mRect->left();
    const int right = PlotRight(mRect);
    if (x > right || x < left || right <= left) {
        release();
        return false;
    }
    const double step = static_cast<double>(x - mDrag.LastMouseX) / (right - left);
    if (mDrag.DragLeftCutoff) {
        mState.LeftCutoff += step;
    }
    if (mDrag.DragRightCutoff) {
        mState.RightCutoff += step;
    }
    mDrag.LastMouseX = x;
    return true;
}

void CutoffMarkers::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    // Crisp two-pixel columns, as the grab test measures them.
    painter->setAntialiasing(false);
}

void CutoffMarkers::draw(QCPPainter* painter) {
    if (!mState.ShowCutoffs) {
        return;
    }
    const QRect r = mRect->rect();
    painter->setPen(QPen(QColor(0, 0, 255), kPenWidth, Qt::SolidLine, Qt::FlatCap));
    for (int x : {leftPixel(), rightPixel()}) {
        painter->drawLine(QLineF(x, r.top(), x, r.bottom()));
    }
}
