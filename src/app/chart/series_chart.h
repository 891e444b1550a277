// The chart of a series list (temperature curves and their fit lines, I-V curves): titles,
// colours, pen widths and kinds of the model's series, a legend with check boxes, the flat or
// three-dimensional look, hits and pixel-value conversions, and the tracing cross-hair. It
// draws the model and reports mouse events; what they mean is decided by the window.
#pragma once

#include "fit/series_model.h"

#include <qcustomplot.h>

#include <optional>
#include <vector>

class DepthGraph;
class DepthFrame;
class CheckLegendItem;
class ChartOverlay;
class QRubberBand;

class SeriesChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit SeriesChart(QWidget* parent = nullptr);
    ~SeriesChart() override;

    // rendering:
    void setTitles(const QString& title, const QString& bottom, const QString& left);
    QString title() const;
    // Replaces the drawn series by the model's; the axes take the data's range when the
    // series or their point counts changed.
    void showSeries(const kestrane::fit::SeriesModel& model);
    void setFlat(bool flat);
    bool isFlat() const { return mFlat; }
    void setLegendShown(bool shown);
    bool legendShown() const;
    // The blue cross-hair at `at` with one text line per entry; nullopt removes it.
    void setTrace(std::optional<QPoint> at, const QStringList& texts);
    QStringList traceTexts() const;
    // Back to all data.
    void resetZoom();

    // hits and conversions (pixels of the chart widget):
    int seriesCount() const { return static_cast<int>(mGraphs.size()); }
    DepthGraph* seriesGraph(int position) const;
    // The topmost visible series under pos, -1 when none.
    int seriesAt(QPoint pos) const;
    bool isOverSeries(int position, QPoint pos) const;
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
    // A press on a series line or point.
    void seriesClicked(int position, Qt::MouseButton button);
    // The check box of a legend entry; the window keeps the model's Visible in step.
    void legendCheckToggled(int position, bool shown);

public slots:
    // While held (a window drags a marker), the chart neither zooms nor pans.
    void setMouseHeld(bool held) { mMouseHeld = held; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDepth();
    void rebuildLegend(const kestrane::fit::SeriesModel& model);
    void updateLegendWrap();
    void placeLegend();

    std::vector<DepthGraph*> mGraphs; // in model order
    std::vector<std::size_t> mSizes;
    std::vector<CheckLegendItem*> mLegendItems;
    DepthFrame* mFrame = nullptr;
    ChartOverlay* mOverlay = nullptr;
    QCPTextElement* mTitle = nullptr;
    QCPLayoutGrid* mLegendBox = nullptr;
    QCPRange mDataX{0, 1};
    QCPRange mDataY{0, 1};
    bool mFlat = true;
    bool mMouseHeld = false;
    enum class Gesture { None, Zoom, Pan } mGesture = Gesture::None;
    QRubberBand* mRubberBand = nullptr;
    QPoint mPressPos;
    QCPRange mPressX;
    QCPRange mPressY;
};
