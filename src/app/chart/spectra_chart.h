// The spectra chart: one line per spectrum, legend with check boxes, peak labels, the
// three-dimensional look, zoom and pan. It renders the spectrum set and reports hits and mouse
// events; what they mean for the workspace is decided by the window.
#pragma once

#include "chart/peak_labels.h"
#include "spectra/spectrum.h"

#include <qcustomplot.h>

#include <optional>
#include <vector>

class DepthGraph;
class DepthFrame;
class CheckLegendItem;
class QRubberBand;
class QVariantAnimation;

class SpectraChart : public QCustomPlot {
    Q_OBJECT
public:
    enum class LegendSide { Top, Right };

    explicit SpectraChart(QWidget* parent = nullptr);
    ~SpectraChart() override;

    // rendering:
    // Brings the lines in step with the set; points are copied only for new spectra.
    void showSpectra(const kestrane::SpectrumSet& spectra);
    void setPeakLabels(std::vector<PeakLabel> labels);
    void setFlat(bool flat);
    bool isFlat() const { return mFlat; }
    void setLegendShown(bool shown);
    bool legendShown() const;
    void setLegendSide(LegendSide side);
    LegendSide legendSide() const { return mLegendSide; }
    void setDragLine(std::optional<int> x);
    void setTrace(std::optional<QPoint> at, const QStringList& texts);
    void setZoomAnimated(bool animated) { mAnimated = animated; }
    // Zoom to the given ranges, or back to all data.
    void zoomTo(const QCPRange& x, const QCPRange& y);
    void resetZoom();

    // hits and conversions (pixels of the chart widget):
    std::optional<std::pair<int, int>> markAt(QPoint pos) const;
    int spectrumAt(QPoint pos) const; // the line under pos, -1 when none
    bool isOverSpectrum(int position, QPoint pos) const;
    QPointF valueAt(int position, QPoint pos) const; // axis values, depth offset removed
    QPoint pixelOf(int position, double x, double y) const;
    QPoint depthOffset(int position) const;
    int legendItemAt(QPoint pos) const; // -1 when none
    QRect legendItemRect(int position) const;
    bool isOverLegend(QPoint pos) const;
    QRect plotRect() const { return axisRect()->rect(); }
    int graphCount() const { return static_cast<int>(mGraphs.size()); }
    DepthGraph* spectrumGraph(int position) const;
    const std::vector<PeakLabel>& peakLabels() const;
    ChartOverlay* overlay() const { return mOverlay; }

signals:
    void chartMousePressed(QPoint pos, Qt::MouseButton button);
    void chartMouseMoved(QPoint pos);
    void chartMouseReleased(QPoint pos, Qt::MouseButton button);
    void chartMouseLeft();
    void seriesClicked(int position, Qt::MouseButton button);
    void legendClicked(Qt::MouseButton button);
    void legendCheckToggled(int position, bool shown);
    void filesDropped(const QStringList& paths);

public slots:
    // The window holds a mark between press and release; the chart then neither zooms nor pans.
    void setMarkHeld(bool held) { mMarkHeld = held; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Gesture { None, Zoom, Pan, Click };
    void applyDepth();
    void orderLines();
    void rebuildLegend(const kestrane::SpectrumSet& spectra);
    void updateLegendWrap();
    void placeLegend();
    void refreshLabelOffsets();
    QCPRange dataRangeX() const;
    QCPRange dataRangeY() const;

    std::vector<DepthGraph*> mGraphs; // in set order
    std::vector<int> mIds;
    std::vector<std::size_t> mSizes;
    std::vector<CheckLegendItem*> mLegendItems;
    DepthFrame* mFrame = nullptr;
    PeakLabels* mLabels = nullptr;
    ChartOverlay* mOverlay = nullptr;
    QCPTextElement* mTitle = nullptr;
    QCPLayoutGrid* mLegendBox = nullptr; // keeps the legend compact beside free space
    QRubberBand* mRubberBand = nullptr;
    QVariantAnimation* mZoomAnimation = nullptr;
    bool mFlat = false;
    bool mAnimated = true;
    bool mMarkHeld = false;
    LegendSide mLegendSide = LegendSide::Top;
    Gesture mGesture = Gesture::None;
    Qt::MouseButton mGestureButton = Qt::NoButton;
    QPoint mPressPos;
    QCPRange mPressX;
    QCPRange mPressY;
    QCPRange mDataX{0, 1};
    QCPRange mDataY{0, 1};
    QCPRange mFromX, mFromY, mToX, mToY;
};
