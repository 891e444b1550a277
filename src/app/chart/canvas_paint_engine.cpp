// Translation of Qt painting into vector picture records.
#include "chart/canvas_paint_engine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <cmath>

namespace kp = kestrane::picture;

namespace {

// Packs red into bits 0–7, green into bits 8–15 and blue into bits 16–23, dropping alpha; for
// example (255, 128, 0) gives 0x0080FF.
std::uint32_t ToColorRef(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
kp::Point Rounded(const QPointF& p) {
    return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

// Liang-Barsky: the part of a segment inside `clip`, if any.
std::optional<QLineF> ClipSegment(const QLineF& line, const QRectF& clip) {
    const double dx = line.dx();
    const double dy = line.dy();
    double t0 = 0;
    double t1 = 1;
    // Entries 0–3 stand for the left, right, top and bottom edges. A negative p enters the clip
    // and raises t0, a positive p leaves it and lowers t1, and p == 0 is parallel to that edge, so
    // it is rejected only if it lies outside. Example: (-10,5)-(10,5) in a 0..20 × 0..10 clip
    // gives t0 = 0.5 and t1 = 1, which keeps (0,5)-(10,5).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - clip.left(), clip.right() - line.x1(), line.y1() - clip.top(),
                         clip.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return std::nullopt;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return std::nullopt;
        }
    }
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}

} // namespace

// Declaring every feature stops QPainter from emulating any of them; gradients, transforms and
// clipping all reach this engine, which simplifies them itself.
CanvasPaintEngine::CanvasPaintEngine(kp::VectorCanvas& canvas)
    : QPaintEngine(QPaintEngine::AllFeatures), mCanvas(canvas) {}

// The device is not used: every record goes to the canvas given at construction.
bool CanvasPaintEngine::begin(QPaintDevice*) {
    setActive(true);
    return true;
}

bool CanvasPaintEngine::end() {
    setActive(false);
    return true;
}

// The state is only cached here. Pen and brush reach the canvas in applyPen/applyBrush at each
// draw call, and the transform is applied by hand, since the canvas gets device coordinates.
void CanvasPaintEngine::updateState(const QPaintEngineState& state) {
    const auto flags = state.state();
    if (flags & DirtyPen) {
        mPen = state.pen();
    }
    if (flags & DirtyBrush) {
        mBrush = state.brush();
    }
    if (flags & DirtyFont) {
        mFont = state.font();
    }
    if (flags & DirtyTransform) {
        mTransform = state.transform();
    }
}

std::optional<QRectF> CanvasPaintEngine::deviceClip() const {
    const QPainter* p = painter();
    if (p == nullptr || !p->hasClipping()) {
        return std::nullopt;
    }
    // clipBoundingRect is in logical coordinates, so it is mapped to device pixels; a clip that is
    // not a rectangle is reduced to its bounding box.
    return mTransform.mapRect(p->clipBoundingRect());
}

kp::Point CanvasPaintEngine::Map(const QPointF& p) const {
    return Rounded(mTransform.map(p));
}

// Consecutive points that round to the same pixel are kept once; for example (1.2,1) and (1.4,1)
// both map to (1,1).
std::vector<kp::Point> CanvasPaintEngine::MapAll(const QPolygonF& polygon) const {
    std::vector<kp::Point> out;
    out.reserve(static_cast<std::size_t>(polygon.size()));
    for (const QPointF& p : polygon) {
        const kp::Point q = Map(p);
        if (out.empty() || out.back().X != q.X || out.back().Y != q.Y) {
            out.push_back(q);
        }
    }
    return out;
}

void CanvasPaintEngine::applyPen() {
    kp::Pen pen;
    pen.Color = ToColorRef(mPen.color());
    // The width is at least 1, so Qt's zero-width cosmetic pen becomes 1; a width of 2.5 becomes
    // 3.
    pen.Width = std::max(1, static_cast<int>(std::lround(mPen.widthF())));
    switch (mPen.style()) {
    case Qt::NoPen:
        pen.Style = kp::PenStyle::None;
        break;
    case Qt::DashLine:
        pen.Style = kp::PenStyle::Dash;
        break;
    case Qt::DotLine:
        pen.Style = kp::PenStyle::Dot;
        break;
    case Qt::DashDotLine:
    // The canvas has a single dash-dot style, so dash-dot-dot shares it; any style not listed
    // here, such as a custom dash, is drawn solid.
    case Qt::DashDotDotLine:
        pen.Style = kp::PenStyle::DashDot;
        break;
    default:
        pen.Style = kp::PenStyle::Solid;
    }
    // Only full transparency hides the pen; any partial alpha is drawn opaque.
    if (mPen.color().alpha() == 0) {
        pen.Style = kp::PenStyle::None;
    }
    mCanvas.SetPen(pen);
}

void CanvasPaintEngine::applyBrush() {
    kp::Brush brush;
    // Gradients and patterns become their first colour; transparent fills become none.
    brush.Filled = mBrush.style() != Qt::NoBrush && mBrush.color().alpha() > 0;
    if (mBrush.gradient() != nullptr && !mBrush.gradient()->stops().isEmpty()) {
        brush.Color = ToColorRef(mBrush.gradient()->stops().front().second);
        brush.Filled = true;
    } else {
        brush.Color = ToColorRef(mBrush.color());
    }
    mCanvas.SetBrush(brush);
}

void CanvasPaintEngine::drawLines(const QLineF* lines, int count) {
    applyPen();
    const std::optional<QRectF> clip = deviceClip();
    for (int i = 0; i < count; ++i) {
        // Both ends go to device pixels first, because deviceClip is also in device pixels. Each
        // line becomes its own two-point polyline.
        const QLineF line(mTransform.map(lines[i].p1()), mTransform.map(lines[i].p2()));
        const std::optional<QLineF> kept = clip ? ClipSegment(line, *clip) : line;
        if (kept) {
            mCanvas.Polyline({Rounded(kept->p1()), Rounded(kept->p2())});
        }
    }
}

void CanvasPaintEngine::drawRects(const QRectF* rects, int count) {
    applyPen();
    applyBrush();
    const std::optional<QRectF> clip = deviceClip();
    for (int i = 0; i < count; ++i) {
        // Under rotation mapRect would return an axis-aligned bounding box, so the four corners
        // are mapped as a polygon instead.
        if (mTransform.isRotating()) {
            mCanvas.Polygon(MapAll(QPolygonF(rects[i])));
            continue;
        }
        QRectF r = mTransform.mapRect(rects[i]);
        if (clip) {
            r = r.intersected(*clip);
            // A rectangle lying wholly outside the clip intersects to an empty one and is not
            // drawn.
            if (r.isEmpty()) {
                continue;
            }
        }
        mCanvas.Rectangle(Rounded(r.topLeft()), Rounded(r.bottomRight()));
    }
}

void CanvasPaintEngine::drawEllipse(const QRectF& rect) {
    applyPen();
    applyBrush();
    // Only the two corners are mapped, so the canvas always gets an axis-aligned box.
    mCanvas.Ellipse(Map(rect.topLeft()), Map(rect.bottomRight()));
}

void CanvasPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    QPolygonF polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i) {
        polygon.append(points[i]);
    }
    applyPen();
    // Polyline mode is an open stroke, so no brush is set.
    if (mode == PolylineMode) {
        mCanvas.Polyline(MapAll(polygon));
        return;
    }
    applyBrush();
    mCanvas.Polygon(MapAll(polygon));
}

void CanvasPaintEngine::drawPath(const QPainterPath& path) {
    // Whether to fill depends on the brush style alone, and only closed subpaths are filled; open
    // ones are stroked. toSubpathPolygons has already flattened the curves into points.
    const bool filled = mBrush.style() != Qt::NoBrush;
    applyPen();
    if (filled) {
        applyBrush();
    }
    for (const QPolygonF& sub : path.toSubpathPolygons()) {
        if (filled && sub.isClosed()) {
            mCanvas.Polygon(MapAll(sub));
        } else {
            mCanvas.Polyline(MapAll(sub));
        }
    }
}

void CanvasPaintEngine::drawTextItem(const QPointF& p, const QTextItem& textItem) {
    const QFont font = textItem.font();
    const QFontMetricsF fm(font);
    kp::Font f;
    f.Family = font.family().toStdString();
    // The height is the text item's full line height, ascent plus descent, rounded; the font comes
    // from the item, not from the cached mFont.
    f.PixelHeight = static_cast<int>(std::lround(fm.height()));
    f.Bold = font.bold();
    mCanvas.SetFont(f, ToColorRef(mPen.color()));
    // Qt gives the baseline; the writers place text by its top-left corner.
    const QPointF topLeft(p.x(), p.y() - fm.ascent());
    const kp::Point at = Map(topLeft);
    const std::string text = textItem.text().toStdString();
    if (const std::optional<QRectF> clip = deviceClip()) {
        // The text box is its advance width by its line height. Text wholly outside the clip is
        // dropped, text partly outside is sent with the clip rectangle, and text wholly inside is
        // sent as plain text.
        const QRectF box = mTransform.mapRect(
            QRectF(topLeft, QSizeF(fm.horizontalAdvance(textItem.text()), fm.height())));
        if (!clip->intersects(box)) {
            return;
        }
        if (!clip->contains(box)) {
            mCanvas.ClippedText(at, text, {Rounded(clip->topLeft()), Rounded(clip->bottomRight())});
            return;
        }
    }
    mCanvas.Text(at, text);
}

void CanvasPaintEngine::drawPixmap(const QRectF&, const QPixmap&, const QRectF&) {
    // The chart draws no pictures into exports; cached pixmaps are switched off for them.
}

// The device owns its engine, which holds the canvas by reference, so the canvas must outlive the
// device.
CanvasPaintDevice::CanvasPaintDevice(kp::VectorCanvas& canvas, QSize size)
    : mEngine(std::make_unique<CanvasPaintEngine>(canvas)), mSize(size) {}

CanvasPaintDevice::~CanvasPaintDevice() = default;

int CanvasPaintDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return mSize.width();
    case PdmHeight:
        return mSize.height();
    case PdmWidthMM:
        // Millimetres at 96 dpi are pixels × 25.4 / 96, computed in integers as × 254 / 960 and
        // truncated; 800 px gives 211 mm.
        return mSize.width() * 254 / 960;
    case PdmHeightMM:
        return mSize.height() * 254 / 960;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // With the ratio fixed at 1, the scaled ratio is just the scale factor itself.
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
        // Any metric not listed here is reported as 0.
        return 0;
    }
}
