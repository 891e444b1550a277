// A QPaintEngine that hands what Qt paints (lines, polylines, polygons, rectangles, ellipses,
// text) to a vector picture writer, so the chart can be saved as EMF or WMF.
#pragma once

#include "picture/vector_canvas.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <memory>
#include <optional>

class CanvasPaintEngine : public QPaintEngine {
public:
    explicit CanvasPaintEngine(kestrane::picture::VectorCanvas& canvas);

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath& path) override;
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    Type type() const override { return QPaintEngine::User; }

private:
    void applyPen();
    void applyBrush();
    // The painter's clip in device pixels, when it has one: picture formats get no clip state,
    // so what lies outside is cut here.
    std::optional<QRectF> deviceClip() const;
    kestrane::picture::Point Map(const QPointF& p) const;
    std::vector<kestrane::picture::Point> MapAll(const QPolygonF& polygon) const;

    kestrane::picture::VectorCanvas& mCanvas;
    QPen mPen;
    QBrush mBrush;
    QFont mFont;
    QTransform mTransform;
};

// The paint device the engine draws on: a page of the chart's size at 96 dpi.
class CanvasPaintDevice : public QPaintDevice {
public:
    CanvasPaintDevice(kestrane::picture::VectorCanvas& canvas, QSize size);
    ~CanvasPaintDevice() override;
    QPaintEngine* paintEngine() const override { return mEngine.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<CanvasPaintEngine> mEngine;
    QSize mSize;
};
