// Peak labels and the mouse overlay of the spectra chart.
#include "chart/peak_labels.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kLift = 10; // pixels between the point and its label
}

PeakLabels::PeakLabels(QCustomPlot* plot, QCPAxisRect* rect)
    : RectDecoration(plot, QStringLiteral("marks"), rect, true, Clip::Chart) {
    // labelRect measures with mFont and draw paints with it, so a hit box matches the text on
    // screen.
    mFont = plot->font();
    mFont.setPointSize(8);
}

namespace {

// A peak of infinite intensity has no pixel: it is pinned far outside the plot, where the clip
// hides it, instead of turning infinity into an integer.
double FinitePixel(double pixel) {
    // NaN is pinned too, and infinities and huge values are clamped to ±1e6. This keeps the qRound
    // in labelRect within int.
    return std::isnan(pixel) ? -1e6 : std::clamp(pixel, -1e6, 1e6);
}

QPointF PixelOf(const QCPAxisRect& rect, const PeakLabel& label) {
    return {FinitePixel(rect.axis(QCPAxis::atBottom)->coordToPixel(label.X)),
            FinitePixel(rect.axis(QCPAxis::atLeft)->coordToPixel(label.Y))};
}

} // namespace

QRect PeakLabels::labelRect(const PeakLabel& label) const {
    const QFontMetrics fm(mFont);
    const QPointF pixel = PixelOf(*mRect, label);
    const int px = qRound(pixel.x());
    const int py = qRound(pixel.y());
    // The box is the text size plus 8 px of width and 2 px of height. Its centre sits kLift plus
    // half its height above the point. For a 14 px box that is 17 px up, so the box spans 24 to 10
    // px above the point.
    const QSize size = fm.size(0, label.Text) + QSize(8, 2);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(QPoint(px, py - kLift - size.height() / 2));
    // The box is shifted by the same depth offset that draw adds to the point.
    return r.translated(label.DepthOffset);
}

std::optional<std::pair<int, int>> PeakLabels::labelAt(QPoint pos) const {
    std::optional<std::pair<int, int>> hit;
    // The loop does not stop at the first hit. A later label overwrites the result, just as a
    // later label paints over an earlier one.
    for (const PeakLabel& label : mLabels) {
        if (labelRect(label).contains(pos)) {
            hit = std::make_pair(label.SpectrumPosition, label.PointIndex);
        }
    }
    return hit;
}

void PeakLabels::draw(QCPPainter* painter) {
    painter->setFont(mFont);
    for (const PeakLabel& label : mLabels) {
        // Each label's clip follows its own depth, so a shifted line's label is cut where that
        // line is cut.
        painter->setClipRect(mRect->rect().translated(label.DepthOffset));
        const QRect box = labelRect(label);
        const QPointF at = PixelOf(*mRect, label) + QPointF(label.DepthOffset);
        painter->setPen(QPen(label.Color, 1));
        // QRect::bottom() is the last pixel row inside the box, so the stem ends just below the
        // box.
        painter->drawLine(at, QPointF(at.x(), box.bottom() + 1));
        painter->setBrush(QColor(255, 255, 225, 235));
        painter->setPen(QPen(QColor(0x70, 0x70, 0x60), 1));
        // The half-pixel inset keeps the 1 px border inside the box's pixels.
        painter->drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->setPen(Qt::black);
        painter->drawText(box, Qt::AlignCenter, label.Text);
    }
}

void ChartOverlay::draw(QCPPainter* painter) {
    const QRect r = mRect->rect();
    // Each part is drawn only while it is set: the drag line when a mark is held, the cross-hair
    // only when there is a point and at least one text.
    if (mDragX) {
        painter->setPen(QPen(QColor(0xFF, 0, 0), 1, Qt::DotLine));
        painter->drawLine(QLineF(*mDragX, r.top(), *mDragX, r.bottom()));
    }
    if (mTraceAt && !mTraceTexts.isEmpty()) {
        const QColor blue(0, 0, 0xFF);
        painter->setPen(QPen(blue, 1, Qt::DashLine));
        painter->drawLine(QLineF(r.left(), mTraceAt->y(), r.right(), mTraceAt->y()));
        painter->drawLine(QLineF(mTraceAt->x(), r.top(), mTraceAt->x(), r.bottom()));
        painter->setFont(mParentPlot->font());
        const QFontMetrics fm(mParentPlot->font());
        const int h = fm.boundingRect(QStringLiteral("X")).height();
        painter->setPen(blue);
        // One line per traced spectrum, stacked downwards so overlapping spectra stay legible.
        int y = mTraceAt->y() - h - 3;
        for (const QString& text : mTraceTexts) {
            painter->drawText(QPoint(mTraceAt->x() + 7, y + fm.ascent()), text);
            y += fm.height();
        }
    }
}
