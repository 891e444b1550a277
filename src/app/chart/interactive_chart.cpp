// The interactive chart base: layout, legend, depth, gestures, hits and the fitting of the axes.
#include "chart/interactive_chart.h"

#include "chart/check_legend_item.h"
#include "chart/depth_graph.h"
#include "chart/peak_labels.h"

#include <QRubberBand>
#include <QVariantAnimation>

#include <unordered_set>

namespace {

constexpr int kClickSlack = 3; // pixels a press may move and still count as a click

// Widens [lo, hi] by fractions of its span: lo 0, hi 10, below 0.05, above 0.1 gives [-0.5, 11]. A
// single value gets 5% of its size on each side (200 gives [190, 210]), or 1 at zero.
QCPRange Padded(double lo, double hi, double below, double above) {
    if (!(lo < hi)) {
        const double half = lo == 0 ? 1 : std::abs(lo) * 0.05;
        return QCPRange(lo - half, hi + half);
    }
    const double span = hi - lo;
    return QCPRange(lo - span * below, hi + span * above);
}

} // namespace

QColor ToQColor(kestrane::Color c) {
    // The low byte is red: 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

InteractiveChart::InteractiveChart(Manners manners, QWidget* parent)
    : QCustomPlot(parent), mManners(manners), mFlat(manners.Flat) {
    setMouseTracking(true);
    setAutoAddPlottableToLegend(false);
    setNoAntialiasingOnDrag(true);
    setInteractions(QCP::Interactions());
    setBackground(Qt::white);

    // Row 0 holds the title, which pushes the axis rectangle down to row 1.
    plotLayout()->insertRow(0);
    mTitle = new QCPTextElement(this, QString(),
                                QFont(font().family(), font().pointSize() + 3, QFont::Bold));
    plotLayout()->addElement(0, 0, mTitle);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1, Qt::DotLine));
        axis->setBasePen(QPen(QColor(0x60, 0x66, 0x70)));
    }
    // The marks layer sits just above the lines' main layer.
    addLayer(QStringLiteral("marks"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    // Buffered, so the drag line and trace can repaint this layer alone, without redrawing the
    // lines.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
    mFrame = new DepthFrame(this, axisRect());
    mOverlay = new ChartOverlay(this, axisRect());

    legend->setVisible(true);
    legend->setBorderPen(QPen(QColor(0xc8, 0xcc, 0xd0)));
    legend->setRowSpacing(0);
    legend->setColumnSpacing(10);
    // Taken out of the inset layout, so placeLegend can put it into the plot layout beside the
    // axis rectangle.
    axisRect()->insetLayout()->take(legend);
    placeLegend();

    mRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    mZoomAnimation = new QVariantAnimation(this);
    mZoomAnimation->setDuration(220);
    mZoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    mZoomAnimation->setStartValue(0.0);
    mZoomAnimation->setEndValue(1.0);
    // Each animation step moves both ranges by t from start to end; from [0, 100] to [20, 40], t =
    // 0.5 gives [10, 70].
    connect(mZoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        auto mix = [t](const QCPRange& a, const QCPRange& b) {
            return QCPRange(a.lower + (b.lower - a.lower) * t, a.upper + (b.upper - a.upper) * t);
        };
        xAxis->setRange(mix(mFromX, mToX));
        yAxis->setRange(mix(mFromY, mToY));
        replot(QCustomPlot::rpQueuedReplot);
    });
    // Run with no lines yet, it sets the frame depth, the grids and the margins for the starting
    // look.
    applyDepth();
    // Each line is cut from its envelope for the view just before it is drawn.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        const QCPRange x = xAxis->range();
        // The widest depth shift, so lines drawn shifted still have their points at the edges.
        const double shift = mFlat ? 0 : x.size() * 0.2;
        // At least 200 points, else four per pixel of width: an 800-pixel plot gets 3200.
        const int budget = std::max(200, axisRect()->width() * 4);
        for (DepthGraph* g : mLines) {
            // Deep look: with x in [0, 100], each line is cut for [-20, 120].
            g->fitToView(x.lower - shift, x.upper + shift, budget);
        }
    });
}

InteractiveChart::~InteractiveChart() {
    // Each line removed looks through the legend for its entry: empty it first.
    ClearLegend(legend);
}

void InteractiveChart::setTitles(const QString& title, const QString& bottom, const QString& left) {
    mTitle->setText(title);
    xAxis->setLabel(bottom);
    yAxis->setLabel(left);
}

QString InteractiveChart::title() const {
    return mTitle->text();
}

void InteractiveChart::replaceLines(std::vector<DepthGraph*> lines) {
    // Lines still listed are kept as they are; only the others are removed.
    const std::unordered_set<DepthGraph*> kept(lines.begin(), lines.end());
    bool cleared = false;
    for (DepthGraph* old : mLines) {
        if (!kept.contains(old)) {
            // The legend is cleared at most once, and only when some line is removed.
            if (!cleared) {
                // Removing a line looks through the legend for its entry; the caller shows
                // the legend again.
                ClearLegend(legend);
                // Emptied together with the legend, so legendItemAt finds nothing until showLegend
                // runs.
                mLegendItems.clear();
                cleared = true;
            }
            removePlottable(old);
        }
    }
    mLines = std::move(lines);
}

void InteractiveChart::fitAxes(const DataBounds& bounds) {
    if (bounds.empty()) {
        // No finite points: both axes show [0, 1].
        mDataX = QCPRange(0, 1);
        mDataY = QCPRange(0, 1);
    } else {
        mDataX = Padded(bounds.XLo, bounds.XHi, mDataMargins.left(), mDataMargins.right());
        mDataY = Padded(bounds.YLo, bounds.YHi, mDataMargins.bottom(), mDataMargins.top());
    }
    // Stopped first, or the next animation step would overwrite the fitted ranges.
    mZoomAnimation->stop();
    xAxis->setRange(mDataX);
    yAxis->setRange(mDataY);
}

void InteractiveChart::showLegend(const std::vector<LegendEntry>& entries) {
    ClearLegend(legend);
    mLegendItems.clear();
    for (const LegendEntry& e : entries) {
        // Items keep the order of the entries, so legend position i and line position i are used
        // as the same index.
        mLegendItems.push_back(new CheckLegendItem(legend, e.Title, e.Color, e.Checked));
    }
    updateLegendWrap();
}

void InteractiveChart::updateLegendWrap() {
    if (mLegendSide != LegendSide::Top) {
        // On the right, the legend does not wrap, and its items are placed as they are.
        legend->setWrap(0);
        PlaceLegendItems(legend, mLegendItems);
        return;
    }
    WrapLegendToWidth(legend, mLegendItems, width());
}

void InteractiveChart::placeLegend() {
    if (mLegendBox != nullptr) {
        // The legend is taken out before the box is removed, so it is not deleted along with the
        // box.
        mLegendBox->take(legend);
        plotLayout()->remove(mLegendBox); // deletes the box and its spacers
        mLegendBox = nullptr;
    }
    // Drops the empty row or column the old box left, so the grid indices below are known: title
    // in row 0, axis rectangle in row 1.
    plotLayout()->simplify();
    if (!legend->visible()) {
        return;
    }
    // The legend sits in a box between stretching spacers, so it keeps its own size: centred
    // above the chart, or at the top of a column on the right.
    mLegendBox = new QCPLayoutGrid;
    if (mLegendSide == LegendSide::Top) {
        // The new row 1 moves the axis rectangle down to row 2; the tiny stretch keeps the legend
        // row at its minimum height.
        plotLayout()->insertRow(1);
        plotLayout()->addElement(1, 0, mLegendBox);
        plotLayout()->setRowStretchFactor(1, 0.001);
        plotLayout()->setRowStretchFactor(2, 1);
        mLegendBox->addElement(0, 0, new QCPLayoutElement(this));
        mLegendBox->addElement(0, 1, legend);
        mLegendBox->addElement(0, 2, new QCPLayoutElement(this));
        mLegendBox->setColumnStretchFactors({1, 0.001, 1});
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
        updateLegendWrap();
    } else {
        // Beside the axis rectangle in a new column 1; the tiny stretch gives column 0 almost all
        // of the width.
        plotLayout()->addElement(1, 1, mLegendBox);
        plotLayout()->setColumnStretchFactor(0, 1);
        plotLayout()->setColumnStretchFactor(1, 0.001);
        mLegendBox->addElement(0, 0, legend);
        // The spacer below takes the spare height, so the legend stays at the top of its column.
        mLegendBox->addElement(1, 0, new QCPLayoutElement(this));
        mLegendBox->setRowStretchFactors({0.001, 1});
        legend->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
        updateLegendWrap();
    }
}

void InteractiveChart::setLegendShown(bool shown) {
    legend->setVisible(shown);
    placeLegend();
    replot();
}

bool InteractiveChart::legendShown() const {
    return legend->visible();
}

void InteractiveChart::setLegendSide(LegendSide side) {
    mLegendSide = side;
    placeLegend();
    replot();
}

void InteractiveChart::setFlat(bool flat) {
    mFlat = flat;
    applyDepth();
    replot();
}

QPoint InteractiveChart::depthOffset(int position) const {
    // Flat look or a negative position: no shift.
    if (mFlat || position < 0) {
        return {};
    }
    const int n = std::max(1, lineCount());
    const int step = std::clamp(140 / n, 4, 14);
    // Half a step in from the frame; with 20 lines, position 3 gets 7 * 3 + 3 = 24, drawn at (24,
    // -24).
    const int d = step * position + step / 2;
    return {d, -d};
}

void InteractiveChart::applyDepth() {
    const int n = lineCount();
    for (int i = 0; i < n; ++i) {
        mLines[static_cast<std::size_t>(i)]->setDepthOffset(depthOffset(i));
    }
    // The total depth is step times line count, the same step as depthOffset: 20 lines give 140,
    // and the last line sits at 136.
    const int depth = mFlat ? 0 : std::clamp(140 / std::max(n, 1), 4, 14) * std::max(n, 1);
    mFrame->setDepth(depth);
    // The axis grids show only in the flat look; in depth, the frame draws the grid on its walls.
    xAxis->grid()->setVisible(mFlat);
    yAxis->grid()->setVisible(mFlat);
    // In depth, the top and right margins grow by the depth, so the shifted back wall stays inside
    // the widget.
    axisRect()->setMinimumMargins(mFlat ? QMargins(15, 12, 18, 15)
                                        : QMargins(15, depth + 10, depth + 18, 15));
    // Flat: later lines over earlier ones. Deep: the front line is drawn last.
    QCPLayer* main = layer(QStringLiteral("main"));
    for (int k = 0; k < n; ++k) {
        // Each setLayer adds the line after those set before it, so this loop sets the draw order:
        // in depth, position n - 1 goes first and position 0 is drawn last, in front.
        mLines[static_cast<std::size_t>(mFlat ? k : n - 1 - k)]->setLayer(main);
    }
    // Subclasses get this call after every offset and layer change.
    depthApplied();
}

void InteractiveChart::setDragLine(std::optional<int> x) {
    mOverlay->setDragLine(x);
    // Only the buffered overlay layer is repainted.
    layer(QStringLiteral("overlay"))->replot();
}

void InteractiveChart::setTrace(std::optional<QPoint> at, const QStringList& texts) {
    mOverlay->setTrace(at, texts);
    layer(QStringLiteral("overlay"))->replot();
}

QStringList InteractiveChart::traceTexts() const {
    return mOverlay->traceTexts();
}

void InteractiveChart::zoomTo(const QCPRange& x, const QCPRange& y) {
    // A running animation is stopped, and the new one starts from wherever the ranges are now.
    mZoomAnimation->stop();
    if (!mManners.ZoomAnimated) {
        xAxis->setRange(x);
        yAxis->setRange(y);
        replot();
        return;
    }
    mFromX = xAxis->range();
    mFromY = yAxis->range();
    mToX = x;
    mToY = y;
    mZoomAnimation->start();
}

void InteractiveChart::resetZoom() {
    // Goes back to the ranges of the last fitAxes.
    zoomTo(mDataX, mDataY);
}

DepthGraph* InteractiveChart::lineGraph(int position) const {
    return position >= 0 && position < lineCount() ? mLines[static_cast<std::size_t>(position)]
                                                   : nullptr;
}

bool InteractiveChart::isOverLine(int position, QPoint pos) const {
    const DepthGraph* g = lineGraph(position);
    if (g == nullptr || !g->visible()) {
        return false;
    }
    const double d = g->selectTest(pos, false);
    // selectTest returns a negative number for no hit; a hit also has to come nearer than the
    // selection tolerance.
    return d >= 0 && d < selectionTolerance();
}

int InteractiveChart::lineAt(QPoint pos) const {
    int best = -1;
    double bestDistance = selectionTolerance();
    for (int i = 0; i < lineCount(); ++i) {
        const DepthGraph* g = mLines[static_cast<std::size_t>(i)];
        if (!g->visible()) {
            continue;
        }
        const double d = g->selectTest(pos, false);
        // Lines at or beyond the tolerance never count.
        if (d < 0 || d >= selectionTolerance()) {
            continue;
        }
        // With equal distances, LaterLineWinsTie lets the higher position replace the earlier one;
        // without it, the first line found keeps the hit.
        if (best < 0 || d < bestDistance || (mManners.LaterLineWinsTie && d == bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPointF InteractiveChart::valueAt(int position, QPoint pos) const {
    // The line's depth offset is removed first, so the values match its unshifted data.
    const QPoint p = pos - depthOffset(position);
    return {xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y())};
}

QPoint InteractiveChart::pixelOf(int position, double x, double y) const {
    return QPoint(qRound(xAxis->coordToPixel(x)), qRound(yAxis->coordToPixel(y))) +
           depthOffset(position);
}

int InteractiveChart::legendItemAt(QPoint pos) const {
    if (!legend->visible()) {
        return -1;
    }
    for (std::size_t i = 0; i < mLegendItems.size(); ++i) {
        // The first item whose outer rectangle holds the point wins.
        if (mLegendItems[i]->outerRect().contains(pos)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QRect InteractiveChart::legendItemRect(int position) const {
    const CheckLegendItem* item = legendItem(position);
    return item != nullptr ? item->outerRect() : QRect();
}

CheckLegendItem* InteractiveChart::legendItem(int position) const {
    return position >= 0 && position < static_cast<int>(mLegendItems.size())
               ? mLegendItems[static_cast<std::size_t>(position)]
               : nullptr;
}

bool InteractiveChart::isOverLegend(QPoint pos) const {
    // When the legend is hidden, placeLegend has taken it out of the layout and it has none, so
    // its stale rectangle is not used.
    return legend->visible() && legend->layout() != nullptr && legend->outerRect().contains(pos);
}

void InteractiveChart::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    mPressPos = pos;
    mGesture = Gesture::None;
    // Emitted first, so a handler can hold the mouse, and this press then starts no gesture.
    emit chartMousePressed(pos, event->button());
    if (mMouseHeld) {
        return;
    }
    if (isOverLegend(pos)) {
        const int i = legendItemAt(pos);
        if (event->button() != Qt::LeftButton) {
            emit legendClicked(event->button());
        } else if (i >= 0) {
            // A left press toggles the entry's check box and, through the shared index, the
            // visibility of the line at that position.
            CheckLegendItem* item = mLegendItems[static_cast<std::size_t>(i)];
            item->setChecked(!item->checked());
            if (DepthGraph* g = lineGraph(i)) {
                g->setVisible(item->checked());
            }
            replot();
            emit legendCheckToggled(i, item->checked());
        }
        return;
    }
    if (mManners.ClickOnPress) {
        // Press-time hit: the line is reported and no gesture starts, so the release later reports
        // nothing.
        const int hit = lineAt(pos);
        if (hit >= 0) {
            // The handler may remove the line; nothing below touches it.
            emit seriesClicked(hit, event->button());
            return;
        }
    }
    // The ranges are saved at the press, so panning measures from them and does not add up step by
    // step.
    mPressX = xAxis->range();
    mPressY = yAxis->range();
    // The left button draws a zoom box; any other button pans.
    mGesture = event->button() == Qt::LeftButton ? Gesture::Zoom : Gesture::Pan;
}

void InteractiveChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    // A Manhattan distance of up to 3 pixels still counts as a click.
    const bool moved = (pos - mPressPos).manhattanLength() > kClickSlack;
    if (mGesture == Gesture::Zoom && moved) {
        mRubberBand->setGeometry(QRect(mPressPos, pos).normalized());
        mRubberBand->show();
    } else if (mGesture == Gesture::Pan && moved) {
        const QRect r = axisRect()->rect();
        // Pixel movement turns into data units: 100 pixels in an 800-pixel-wide plot with an x
        // span of 50 moves the range by 6.25.
        const double dx = (pos.x() - mPressPos.x()) * mPressX.size() / std::max(1, r.width());
        const double dy = (pos.y() - mPressPos.y()) * mPressY.size() / std::max(1, r.height());
        xAxis->setRange(mPressX.lower - dx, mPressX.upper - dx);
        // Pixel y grows downwards, so dy is added, and the data follow the mouse.
        yAxis->setRange(mPressY.lower + dy, mPressY.upper + dy);
        replot(QCustomPlot::rpQueuedReplot);
    }
    emit chartMouseMoved(pos);
}

void InteractiveChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    const bool moved = (pos - mPressPos).manhattanLength() > kClickSlack;
    if (mGesture == Gesture::Zoom && moved) {
        mRubberBand->hide();
        // Dragged to the right: zoom into the box; to the left: back to all data.
        if (pos.x() > mPressPos.x()) {
            const QRect r = QRect(mPressPos, pos).normalized();
            // The box's bottom pixel gives the lower y value, because pixel y grows downwards.
            zoomTo(QCPRange(xAxis->pixelToCoord(r.left()), xAxis->pixelToCoord(r.right())),
                   QCPRange(yAxis->pixelToCoord(r.bottom()), yAxis->pixelToCoord(r.top())));
        } else {
            resetZoom();
        }
    } else if (mGesture != Gesture::None && !moved && !mManners.ClickOnPress) {
        const int i = lineAt(pos);
        if (i >= 0) {
            emit seriesClicked(i, event->button());
        }
    }
    mGesture = Gesture::None;
    emit chartMouseReleased(pos, event->button());
}

void InteractiveChart::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double-click resets the zoom unless the mouse is held or over the legend; everything
    // else goes to QCustomPlot.
    if (event->button() == Qt::LeftButton && !mMouseHeld && !isOverLegend(event->pos())) {
        resetZoom();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void InteractiveChart::leaveEvent(QEvent* event) {
    QCustomPlot::leaveEvent(event);
    emit chartMouseLeft();
}

void InteractiveChart::resizeEvent(QResizeEvent* event) {
    // The legend is rewrapped to the new width before the base class lays the plot out again.
    updateLegendWrap();
    QCustomPlot::resizeEvent(event);
}
