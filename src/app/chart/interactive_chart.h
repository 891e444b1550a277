// The interactive chart under the spectra, curves and I-V charts: lines drawn with a depth in the
// three-dimensional look, a legend with check boxes at the top or on the right, zoom and pan by
// mouse drags, the tracing overlay, hits and pixel-value conversions, and axes that fit the data
// whenever the data change. Subclasses turn their model into lines; what mouse events mean is
// decided by the window.
#pragma once

#include "spectra/spectrum.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

class DepthGraph;
class DepthFrame;
class CheckLegendItem;
class ChartOverlay;
class QRubberBand;
class QVariantAnimation;

// 0x00BBGGRR as a QColor.
QColor ToQColor(kestrane::Color c);

// A mark of a line's points that changes when they change. Lines up to kFullFingerprint points
// are read whole; longer ones (spectra, never edited in place) by an even sample of that many
// points and their count, so a refresh of a million-point set stays cheap. Points left in a
// file's bytes are read one by one, not decoded.
inline constexpr std::size_t kFullFingerprint = 1 << 16;
template <typename Points> auto PointOf(const Points& points, std::size_t i) {
    if constexpr (requires { points.Point(i); }) {
        return points.Point(i);
    } else {
        return points[i];
    }
}
template <typename Points> std::uint64_t PointsFingerprint(const Points& points) {
    const auto mix = [](std::uint64_t h, double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 29);
    };
    const std::size_t n = points.size();
    const std::size_t step = n <= kFullFingerprint ? 1 : n / kFullFingerprint;
    std::uint64_t h = mix(0x5bd1e995ULL, static_cast<double>(n));
    for (std::size_t i = 0; i < n; i += step) {
        const auto p = PointOf(points, i);
        h = mix(mix(h, p.X), p.Y);
    }
    if (n > 0) {
        const auto p = PointOf(points, n - 1);
        h = mix(mix(h, p.X), p.Y);
    }
    return h;
}

// The finite extent of the shown data.
struct DataBounds {
    double XLo = std::numeric_limits<double>::infinity();
    double XHi = -std::numeric_limits<double>::infinity();
    double YLo = std::numeric_limits<double>::infinity();
    double YHi = -std::numeric_limits<double>::infinity();

    template <typename Points> void add(const Points& points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto p = PointOf(points, i);
            if (std::isfinite(p.X) && std::isfinite(p.Y)) {
                XLo = std::min(XLo, p.X);
                XHi = std::max(XHi, p.X);
                YLo = std::min(YLo, p.Y);
                YHi = std::max(YHi, p.Y);
            }
        }
    }
    bool empty() const { return !(XLo <= XHi); }
};

class InteractiveChart : public QCustomPlot {
    Q_OBJECT
public:
    enum class LegendSide { Top, Right };
    // How the two charts differ in their mouse handling.
    struct Manners {
        bool Flat = true;             // the look at start
        bool ClickOnPress = true;     // seriesClicked on the press (else on a release in place)
        bool LaterLineWinsTie = true; // of two lines equally near the mouse
        bool ZoomAnimated = false;
    };

    InteractiveChart(Manners manners, QWidget* parent);
    ~InteractiveChart() override;

    // rendering:
    void setTitles(const QString& title, const QString& bottom, const QString& left);
    QString title() const;
    void setFlat(bool flat);
    bool isFlat() const { return mFlat; }
    void setLegendShown(bool shown);
    bool legendShown() const;
    void setLegendSide(LegendSide side);
    LegendSide legendSide() const { return mLegendSide; }
    // The red line of a held mark; nullopt removes it.
    void setDragLine(std::optional<int> x);
    // The blue cross-hair at `at` with one text line per entry; nullopt removes it.
    void setTrace(std::optional<QPoint> at, const QStringList& texts);
    QStringList traceTexts() const;
    ChartOverlay* overlay() const { return mOverlay; }
    void setZoomAnimated(bool animated) { mManners.ZoomAnimated = animated; }
    // Zoom to the given ranges, or back to all data. A zoom lasts until the data change.
    void zoomTo(const QCPRange& x, const QCPRange& y);
    void resetZoom();

    // hits and conversions (pixels of the chart widget):
    int lineCount() const { return static_cast<int>(mLines.size()); }
    DepthGraph* lineGraph(int position) const;
    int lineAt(QPoint pos) const; // the visible line under pos, -1 when none
    bool isOverLine(int position, QPoint pos) const;
    QPointF valueAt(int position, QPoint pos) const; // axis values, depth offset removed
    QPoint pixelOf(int position, double x, double y) const;
    QPoint depthOffset(int position) const;
    int legendItemAt(QPoint pos) const; // -1 when none
    QRect legendItemRect(int position) const;
    CheckLegendItem* legendItem(int position) const;
    bool isOverLegend(QPoint pos) const;
    QRect plotRect() const { return axisRect()->rect(); }
    bool mouseHeld() const { return mMouseHeld; }

signals:
    // Emitted before the chart starts a zoom or pan, so a handler may hold the mouse first.
    void chartMousePressed(QPoint pos, Qt::MouseButton button);
    void chartMouseMoved(QPoint pos);
    void chartMouseReleased(QPoint pos, Qt::MouseButton button);
    void chartMouseLeft();
    // A click on a line.
    void seriesClicked(int position, Qt::MouseButton button);
    // A press on the legend with another button than the left one.
    void legendClicked(Qt::MouseButton button);
    // The check box of a legend entry; the window keeps its model in step.
    void legendCheckToggled(int position, bool shown);

public slots:
    // While held (a window drags a mark or a marker), the chart neither zooms nor pans.
    void setMouseHeld(bool held) { mMouseHeld = held; }

protected:
    struct LegendEntry {
        QString Title;
        QColor Color;
        bool Checked = true;
    };

    // Takes `lines` as the chart's lines in order; lines no longer listed are deleted.
    void replaceLines(std::vector<DepthGraph*> lines);
    const std::vector<DepthGraph*>& lines() const { return mLines; }
    // Fits the axes to `bounds` when `fingerprint` differs from the last one shown.
    template <typename Gather> void fitWhenChanged(std::uint64_t fingerprint, Gather gather) {
        if (mFitted && fingerprint == mFingerprint) {
            return;
        }
        mFitted = true;
        mFingerprint = fingerprint;
        DataBounds bounds;
        gather(bounds);
        fitAxes(bounds);
    }
    // Space left around the data when the axes fit them, as fractions of the data's span.
    void setDataMargins(QMarginsF margins) { mDataMargins = margins; }
    void showLegend(const std::vector<LegendEntry>& entries);
    void applyDepth();
    // After the depth offsets changed.
    virtual void depthApplied() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Gesture { None, Zoom, Pan };
    void fitAxes(const DataBounds& bounds);
    void updateLegendWrap();
    void placeLegend();

    Manners mManners;
    std::vector<DepthGraph*> mLines; // in model order
    std::vector<CheckLegendItem*> mLegendItems;
    DepthFrame* mFrame = nullptr;
    ChartOverlay* mOverlay = nullptr;
    QCPTextElement* mTitle = nullptr;
    QCPLayoutGrid* mLegendBox = nullptr; // keeps the legend compact beside free space
    QRubberBand* mRubberBand = nullptr;
    QVariantAnimation* mZoomAnimation = nullptr;
    bool mFlat = true;
    bool mMouseHeld = false;
    LegendSide mLegendSide = LegendSide::Top;
    Gesture mGesture = Gesture::None;
    QPoint mPressPos;
    QCPRange mPressX;
    QCPRange mPressY;
    QMarginsF mDataMargins; // left/right: below/above on X; bottom/top: below/above on Y
    bool mFitted = false;
    std::uint64_t mFingerprint = 0;
    QCPRange mDataX{0, 1};
    QCPRange mDataY{0, 1};
    QCPRange mFromX, mFromY, mToX, mToY;
};
