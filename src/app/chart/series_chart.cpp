// The series chart view.
#include "chart/series_chart.h"

#include "chart/check_legend_item.h"
#include "chart/depth_graph.h"
#include "chart/peak_labels.h"

#include <QRubberBand>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kClickSlack = 3; // pixels a press may move and still count as a click

QColor ToQColor(kestrane::Color c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QCPRange Padded(double lo, double hi, double margin) {
    if (!(lo < hi)) {
        const double half = lo == 0 ? 1 : std::abs(lo) * 0.05;
        return QCPRange(lo - half, hi + half);
    }
    const double span = hi - lo;
    return QCPRange(lo - span * margin, hi + span * margin);
}

std::vector<kestrane::SpectrumPoint> AsLinePoints(const kestrane::fit::Series& series) {
    std::vector<kestrane::SpectrumPoint> points;
    points.reserve(series.Points.size());
    for (const kestrane::fit::SeriesPoint& p : series.Points) {
        points.push_back({p.X, p.Y});
    }
    return points;
}

} // namespace

SeriesChart::SeriesChart(QWidget* parent) : QCustomPlot(parent) {
    setMouseTracking(true);
    setAutoAddPlottableToLegend(false);
    setNoAntialiasingOnDrag(true);
    setInteractions(QCP::Interactions());
    setBackground(Qt::white);

    plotLayout()->insertRow(0);
    mTitle = new QCPTextElement(this, QString(),
                                QFont(font().family(), font().pointSize() + 3, QFont::Bold));
    plotLayout()->addElement(0, 0, mTitle);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1, Qt::DotLine));
        axis->setBasePen(QPen(QColor(0x60, 0x66, 0x70)));
    }
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
    mFrame = new DepthFrame(this, axisRect());
    mOverlay = new ChartOverlay(this, axisRect());

    legend->setVisible(true);
    legend->setBorderPen(QPen(QColor(0xc8, 0xcc, 0xd0)));
    legend->setRowSpacing(0);
    legend->setColumnSpacing(10);
    axisRect()->insetLayout()->take(legend);
    placeLegend();
    mRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    applyDepth();
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        const QCPRange x = xAxis->range();
        const double shift = mFlat ? 0 : x.size() * 0.2;
        const int budget = std::max(200, axisRect()->width() * 4);
        for (DepthGraph* g : mGraphs) {
            g->fitToView(x.lower - shift, x.upper + shift, budget);
        }
    });
}

SeriesChart::~SeriesChart() = default;

void SeriesChart::setTitles(const QString& title, const QString& bottom, const QString& left) {
    mTitle->setText(title);
    xAxis->setLabel(bottom);
    yAxis->setLabel(left);
}

QString SeriesChart::title() const {
    return mTitle->text();
}

void SeriesChart::showSeries(const kestrane::fit::SeriesModel& model) {
    bool structural = model.Count() != mGraphs.size();
    for (std::size_t i = 0; !structural && i < model.Count(); ++i) {
        structural = model.Items[i].Points.size() != mSizes[i];
    }
    for (DepthGraph* g : mGraphs) {
        removePlottable(g);
    }
    mGraphs.clear();
    mSizes.clear();
    double xlo = std::numeric_limits<double>::infinity();
    double xhi = -xlo;
    double ylo = xlo;
    double yhi = -xlo;
    for (const kestrane::fit::Series& s : model.Items) {
        auto* graph = new DepthGraph(xAxis, yAxis);
        graph->setPoints(AsLinePoints(s));
        const QColor color = ToQColor(s.Color);
        graph->setPen(QPen(color, std::max(1, s.PenWidth)));
        graph->setName(QString::fromStdString(s.Title));
        graph->setVisible(s.Visible);
        graph->setLineStyle(s.Kind == kestrane::fit::SeriesKind::Points ? QCPGraph::lsNone
                                                                        : QCPGraph::lsLine);
        if (s.Kind != kestrane::fit::SeriesKind::FastLine) {
            graph->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color.darker(130)), color, 6));
        }
        mGraphs.push_back(graph);
        mSizes.push_back(s.Points.size());
        for (const kestrane::fit::SeriesPoint& p : s.Points) {
            if (std::isfinite(p.X) && std::isfinite(p.Y)) {
                xlo = std::min(xlo, p.X);
                xhi = std::max(xhi, p.X);
                ylo = std::min(ylo, p.Y);
                yhi = std::max(yhi, p.Y);
            }
        }
    }
    if (xlo <= xhi) {
        mDataX = Padded(xlo, xhi, 0.03);
        mDataY = Padded(ylo, yhi, 0.06);
    } else {
        mDataX = QCPRange(0, 1);
        mDataY = QCPRange(0, 1);
    }
    if (structural) {
        xAxis->setRange(mDataX);
        yAxis->setRange(mDataY);
    }
    rebuildLegend(model);
    applyDepth();
    replot();
}

void SeriesChart::rebuildLegend(const kestrane::fit::SeriesModel& model) {
    legend->clearItems();
    mLegendItems.clear();
    for (const kestrane::fit::Series& s : model.Items) {
        auto* item = new CheckLegendItem(legend, QString::fromStdString(s.Title), ToQColor(s.Color),
                                         s.Visible);
        legend->addItem(item);
        mLegendItems.push_back(item);
    }
    updateLegendWrap();
}

void SeriesChart::updateLegendWrap() {
    WrapLegendToWidth(legend, mLegendItems, width());
}

void SeriesChart::placeLegend() {
    if (mLegendBox != nullptr) {
        mLegendBox->take(legend);
        plotLayout()->remove(mLegendBox);
        mLegendBox = nullptr;
    }
    plotLayout()->simplify();
    if (!legend->visible()) {
        return;
    }
    // Centred above the plot between stretching spacers, so the legend keeps its own size.
    mLegendBox = new QCPLayoutGrid;
    plotLayout()->insertRow(1);
    plotLayout()->addElement(1, 0, mLegendBox);
    plotLayout()->setRowStretchFactor(1, 0.001);
    plotLayout()->setRowStretchFactor(2, 1);
    mLegendBox->addElement(0, 0, new QCPLayoutElement(this));
    mLegendBox->addElement(0, 1, legend);
    mLegendBox->addElement(0, 2, new QCPLayoutElement(this));
    mLegendBox->setColumnStretchFactors({1, 0.001, 1});
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    updateLegendWrap();
}

void SeriesChart::setLegendShown(bool shown) {
    legend->setVisible(shown);
    placeLegend();
    replot();
}

bool SeriesChart::legendShown() const {
    return legend->visible();
}

void SeriesChart::setFlat(bool flat) {
    mFlat = flat;
    applyDepth();
    replot();
}

QPoint SeriesChart::depthOffset(int position) const {
    if (mFlat || position < 0) {
        return {};
    }
    const int n = std::max(1, seriesCount());
    const int step = std::clamp(140 / n, 4, 14);
    const int d = step * position + step / 2;
    return {d, -d};
}

void SeriesChart::applyDepth() {
    const int n = seriesCount();
    for (int i = 0; i < n; ++i) {
        mGraphs[static_cast<std::size_t>(i)]->setDepthOffset(depthOffset(i));
    }
    const int depth = mFlat ? 0 : std::clamp(140 / std::max(n, 1), 4, 14) * std::max(n, 1);
    mFrame->setDepth(depth);
    xAxis->grid()->setVisible(mFlat);
    yAxis->grid()->setVisible(mFlat);
    axisRect()->setMinimumMargins(mFlat ? QMargins(15, 12, 18, 15)
                                        : QMargins(15, depth + 10, depth + 18, 15));
    // Deep: the front series is drawn last.
    QCPLayer* main = layer(QStringLiteral("main"));
    for (int k = 0; k < n; ++k) {
        mGraphs[static_cast<std::size_t>(mFlat ? k : n - 1 - k)]->setLayer(main);
    }
}

void SeriesChart::setTrace(std::optional<QPoint> at, const QStringList& texts) {
    mOverlay->setTrace(at, texts);
    layer(QStringLiteral("overlay"))->replot();
}

QStringList SeriesChart::traceTexts() const {
    return mOverlay->traceTexts();
}

void SeriesChart::resetZoom() {
    xAxis->setRange(mDataX);
    yAxis->setRange(mDataY);
    replot();
}

DepthGraph* SeriesChart::seriesGraph(int position) const {
    return position >= 0 && position < seriesCount() ? mGraphs[static_cast<std::size_t>(position)]
                                                     : nullptr;
}

bool SeriesChart::isOverSeries(int position, QPoint pos) const {
    const DepthGraph* g = seriesGraph(position);
    if (g == nullptr || !g->visible()) {
        return false;
    }
    const double d = g->selectTest(pos, false);
    return d >= 0 && d < selectionTolerance();
}

int SeriesChart::seriesAt(QPoint pos) const {
    int best = -1;
    double bestDistance = selectionTolerance();
    for (int i = 0; i < seriesCount(); ++i) {
        const DepthGraph* g = mGraphs[static_cast<std::size_t>(i)];
        if (!g->visible()) {
            continue;
        }
        const double d = g->selectTest(pos, false);
        // Ties go to the later series.
        if (d >= 0 && d < selectionTolerance() && (best < 0 || d <= bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPointF SeriesChart::valueAt(int position, QPoint pos) const {
    const QPoint p = pos - depthOffset(position);
    return {xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y())};
}

QPoint SeriesChart::pixelOf(int position, double x, double y) const {
    return QPoint(qRound(xAxis->coordToPixel(x)), qRound(yAxis->coordToPixel(y))) +
           depthOffset(position);
}

int SeriesChart::legendItemAt(QPoint pos) const {
    if (!legend->visible()) {
        return -1;
    }
    for (std::size_t i = 0; i < mLegendItems.size(); ++i) {
        if (mLegendItems[i]->outerRect().contains(pos)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QRect SeriesChart::legendItemRect(int position) const {
    const CheckLegendItem* item = legendItem(position);
    return item != nullptr ? item->outerRect() : QRect();
}

CheckLegendItem* SeriesChart::legendItem(int position) const {
    return position >= 0 && position < static_cast<int>(mLegendItems.size())
               ? mLegendItems[static_cast<std::size_t>(position)]
               : nullptr;
}

bool SeriesChart::isOverLegend(QPoint pos) const {
    return legend->visible() && legend->layout() != nullptr && legend->outerRect().contains(pos);
}

void SeriesChart::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    mPressPos = pos;
    mGesture = Gesture::None;
    emit chartMousePressed(pos, event->button());
    if (mMouseHeld) {
        return;
    }
    if (isOverLegend(pos)) {
        const int i = legendItemAt(pos);
        if (event->button() == Qt::LeftButton && i >= 0) {
            CheckLegendItem* item = mLegendItems[static_cast<std::size_t>(i)];
            item->setChecked(!item->checked());
            mGraphs[static_cast<std::size_t>(i)]->setVisible(item->checked());
            replot();
            emit legendCheckToggled(i, item->checked());
        }
        return;
    }
    const int hit = seriesAt(pos);
    if (hit >= 0) {
        // The handler may remove the series; nothing below touches it.
        emit seriesClicked(hit, event->button());
        return;
    }
    mPressX = xAxis->range();
    mPressY = yAxis->range();
    mGesture = event->button() == Qt::LeftButton ? Gesture::Zoom : Gesture::Pan;
}

void SeriesChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    const bool moved = (pos - mPressPos).manhattanLength() > kClickSlack;
    if (mGesture == Gesture::Zoom && moved) {
        mRubberBand->setGeometry(QRect(mPressPos, pos).normalized());
        mRubberBand->show();
    } else if (mGesture == Gesture::Pan && moved) {
        const QRect r = axisRect()->rect();
        const double dx = (pos.x() - mPressPos.x()) * mPressX.size() / std::max(1, r.width());
        const double dy = (pos.y() - mPressPos.y()) * mPressY.size() / std::max(1, r.height());
        xAxis->setRange(mPressX.lower - dx, mPressX.upper - dx);
        yAxis->setRange(mPressY.lower + dy, mPressY.upper + dy);
        replot(QCustomPlot::rpQueuedReplot);
    }
    emit chartMouseMoved(pos);
}

void SeriesChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    const bool moved = (pos - mPressPos).manhattanLength() > kClickSlack;
    if (mGesture == Gesture::Zoom && moved) {
        mRubberBand->hide();
        // Dragged to the right: zoom into the box; to the left: back to all data.
        if (pos.x() > mPressPos.x()) {
            const QRect r = QRect(mPressPos, pos).normalized();
            xAxis->setRange(xAxis->pixelToCoord(r.left()), xAxis->pixelToCoord(r.right()));
            yAxis->setRange(yAxis->pixelToCoord(r.bottom()), yAxis->pixelToCoord(r.top()));
            replot();
        } else {
            resetZoom();
        }
    }
    mGesture = Gesture::None;
    emit chartMouseReleased(pos, event->button());
}

void SeriesChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !mMouseHeld && !isOverLegend(event->pos())) {
        resetZoom();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void SeriesChart::leaveEvent(QEvent* event) {
    QCustomPlot::leaveEvent(event);
    emit chartMouseLeft();
}

void SeriesChart::resizeEvent(QResizeEvent* event) {
    updateLegendWrap();
    QCustomPlot::resizeEvent(event);
}
