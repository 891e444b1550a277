// The spectra chart view.
#include "chart/spectra_chart.h"

#include "chart/check_legend_item.h"
#include "chart/depth_graph.h"

#include <QMimeData>
#include <QRubberBand>
#include <QVariantAnimation>

#include <algorithm>
#include <limits>

namespace {

constexpr int kClickSlack = 3; // pixels a press may move and still count as a click

QColor ToQColor(kestrane::Color c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QCPRange Padded(double lo, double hi, double below, double above) {
    if (!(lo < hi)) {
        const double half = lo == 0 ? 1 : std::abs(lo) * 0.05;
        return QCPRange(lo - half, hi + half);
    }
    const double span = hi - lo;
    return QCPRange(lo - span * below, hi + span * above);
}

} // namespace

SpectraChart::SpectraChart(QWidget* parent) : QCustomPlot(parent) {
    setObjectName(QStringLiteral("ChartOut"));
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoAddPlottableToLegend(false);
    setNoAntialiasingOnDrag(true);
    setInteractions(QCP::Interactions());
    setBackground(Qt::white);

    plotLayout()->insertRow(0);
    mTitle = new QCPTextElement(this, QStringLiteral("Спектры"),
                                QFont(font().family(), font().pointSize() + 3, QFont::Bold));
    plotLayout()->addElement(0, 0, mTitle);
    xAxis->setLabel(QStringLiteral("Дл.волны, нм"));
    yAxis->setLabel(QStringLiteral("I"));
    QFont axisTitle(QStringLiteral("Perpetua Titling MT"), font().pointSize() + 1);
    axisTitle.setStyleHint(QFont::Serif);
    yAxis->setLabelFont(axisTitle);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1, Qt::DotLine));
        axis->setBasePen(QPen(QColor(0x60, 0x66, 0x70)));
    }

    addLayer(QStringLiteral("marks"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
    mFrame = new DepthFrame(this, axisRect());
    mLabels = new PeakLabels(this, axisRect());
    mOverlay = new ChartOverlay(this, axisRect());

    legend->setVisible(true);
    legend->setBorderPen(QPen(QColor(0xc8, 0xcc, 0xd0)));
    legend->setRowSpacing(0);
    legend->setColumnSpacing(10);
    axisRect()->insetLayout()->take(legend);
    placeLegend();

    mRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    mZoomAnimation = new QVariantAnimation(this);
    mZoomAnimation->setDuration(220);
    mZoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    mZoomAnimation->setStartValue(0.0);
    mZoomAnimation->setEndValue(1.0);
    connect(mZoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        auto mix = [t](const QCPRange& a, const QCPRange& b) {
            return QCPRange(a.lower + (b.lower - a.lower) * t, a.upper + (b.upper - a.upper) * t);
        };
        xAxis->setRange(mix(mFromX, mToX));
        yAxis->setRange(mix(mFromY, mToY));
        replot(QCustomPlot::rpQueuedReplot);
    });
    applyDepth();
    // Each line is cut from its envelope for the view just before it is drawn.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        const QCPRange x = xAxis->range();
        // The widest depth shift, so lines drawn shifted still have their points at the edges.
        const double shift = mFlat ? 0 : x.size() * 0.2;
        const int budget = std::max(200, axisRect()->width() * 4);
        for (DepthGraph* g : mGraphs) {
            g->fitToView(x.lower - shift, x.upper + shift, budget);
        }
    });
}

SpectraChart::~SpectraChart() = default;

void SpectraChart::showSpectra(const kestrane::SpectrumSet& spectra) {
    bool structural = spectra.size() != mIds.size();
    for (std::size_t i = 0; !structural && i < spectra.size(); ++i) {
        structural = spectra[i].Id != mIds[i] || spectra[i].Points.size() != mSizes[i];
    }
    if (structural) {
        std::vector<DepthGraph*> graphs;
        std::vector<bool> reused(mGraphs.size(), false);
        for (const kestrane::Spectrum& s : spectra) {
            DepthGraph* graph = nullptr;
            for (std::size_t j = 0; j < mGraphs.size(); ++j) {
                if (!reused[j] && mIds[j] == s.Id && mSizes[j] == s.Points.size()) {
                    graph = mGraphs[j];
                    reused[j] = true;
                    break;
                }
            }
            if (graph == nullptr) {
                graph = new DepthGraph(xAxis, yAxis);
                graph->setPoints(s.Points);
            }
            graphs.push_back(graph);
        }
        for (std::size_t j = 0; j < mGraphs.size(); ++j) {
            if (!reused[j]) {
                removePlottable(mGraphs[j]);
            }
        }
        mGraphs = std::move(graphs);
        mIds.clear();
        mSizes.clear();
        double xlo = std::numeric_limits<double>::infinity();
        double xhi = -xlo;
        double ylo = xlo;
        double yhi = -xlo;
        for (const kestrane::Spectrum& s : spectra) {
            mIds.push_back(s.Id);
            mSizes.push_back(s.Points.size());
            if (s.Points.empty()) {
                continue;
            }
            xlo = std::min(xlo, s.Points.front().X);
            xhi = std::max(xhi, s.Points.back().X);
            for (const kestrane::SpectrumPoint& p : s.Points) {
                ylo = std::min(ylo, p.Y);
                yhi = std::max(yhi, p.Y);
            }
        }
        if (xlo <= xhi) {
            mDataX = Padded(xlo, xhi, 0, 0);
            mDataY = Padded(ylo, yhi, 0.04, 0.12);
        } else {
            mDataX = QCPRange(0, 1);
            mDataY = QCPRange(0, 1);
        }
        mZoomAnimation->stop();
        xAxis->setRange(mDataX);
        yAxis->setRange(mDataY);
    }
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        mGraphs[i]->setPen(QPen(ToQColor(spectra[i].Color), 1));
        mGraphs[i]->setName(QString::fromStdString(spectra[i].Title));
        mGraphs[i]->setVisible(spectra[i].Shown);
    }
    rebuildLegend(spectra);
    applyDepth();
    replot();
}

void SpectraChart::rebuildLegend(const kestrane::SpectrumSet& spectra) {
    legend->clearItems();
    mLegendItems.clear();
    for (const kestrane::Spectrum& s : spectra) {
        auto* item = new CheckLegendItem(legend, QString::fromStdString(s.Title), ToQColor(s.Color),
                                         s.Shown);
        legend->addItem(item);
        mLegendItems.push_back(item);
    }
    updateLegendWrap();
}

void SpectraChart::updateLegendWrap() {
    if (mLegendSide != LegendSide::Top) {
        legend->setWrap(0);
        return;
    }
    WrapLegendToWidth(legend, mLegendItems, width());
}

void SpectraChart::placeLegend() {
    if (mLegendBox != nullptr) {
        mLegendBox->take(legend);
        plotLayout()->remove(mLegendBox); // deletes the box and its spacers
        mLegendBox = nullptr;
    }
    plotLayout()->simplify();
    if (!legend->visible()) {
        return;
    }
    // The legend sits in a box between stretching spacers, so it keeps its own size: centred
    // above the chart, or at the top of a column on the right.
    mLegendBox = new QCPLayoutGrid;
    if (mLegendSide == LegendSide::Top) {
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
    } else {
        plotLayout()->addElement(1, 1, mLegendBox);
        plotLayout()->setColumnStretchFactor(0, 1);
        plotLayout()->setColumnStretchFactor(1, 0.001);
        mLegendBox->addElement(0, 0, legend);
        mLegendBox->addElement(1, 0, new QCPLayoutElement(this));
        mLegendBox->setRowStretchFactors({0.001, 1});
        legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
        legend->setWrap(0);
    }
}

void SpectraChart::setLegendShown(bool shown) {
    legend->setVisible(shown);
    placeLegend();
    replot();
}

bool SpectraChart::legendShown() const {
    return legend->visible();
}

void SpectraChart::setLegendSide(LegendSide side) {
    mLegendSide = side;
    placeLegend();
    replot();
}

QPoint SpectraChart::depthOffset(int position) const {
    if (mFlat || position < 0) {
        return {};
    }
    const int n = std::max<int>(1, static_cast<int>(mGraphs.size()));
    const int step = std::clamp(140 / n, 4, 14);
    const int d = step * position + step / 2;
    return {d, -d};
}

void SpectraChart::applyDepth() {
    const int n = static_cast<int>(mGraphs.size());
    for (int i = 0; i < n; ++i) {
        mGraphs[static_cast<std::size_t>(i)]->setDepthOffset(depthOffset(i));
    }
    const int depth = mFlat ? 0 : std::clamp(140 / std::max(n, 1), 4, 14) * std::max(n, 1);
    mFrame->setDepth(depth);
    xAxis->grid()->setVisible(mFlat);
    yAxis->grid()->setVisible(mFlat);
    axisRect()->setMinimumMargins(mFlat ? QMargins(15, 12, 18, 15)
                                        : QMargins(15, depth + 10, depth + 18, 15));
    orderLines();
    refreshLabelOffsets();
}

void SpectraChart::orderLines() {
    // Flat: later spectra over earlier ones. Deep: the front spectrum is drawn last.
    QCPLayer* main = layer(QStringLiteral("main"));
    const int n = static_cast<int>(mGraphs.size());
    for (int k = 0; k < n; ++k) {
        mGraphs[static_cast<std::size_t>(mFlat ? k : n - 1 - k)]->setLayer(main);
    }
}

void SpectraChart::setFlat(bool flat) {
    mFlat = flat;
    applyDepth();
    replot();
}

void SpectraChart::setPeakLabels(std::vector<PeakLabel> labels) {
    labels.erase(
        std::remove_if(labels.begin(), labels.end(),
                       [this](const PeakLabel& l) {
                           return l.SpectrumPosition < 0 || l.SpectrumPosition >= graphCount() ||
                                  !mGraphs[static_cast<std::size_t>(l.SpectrumPosition)]->visible();
                       }),
        labels.end());
    mLabels->setLabels(std::move(labels));
    refreshLabelOffsets();
}

void SpectraChart::refreshLabelOffsets() {
    std::vector<PeakLabel> labels = mLabels->labels();
    for (PeakLabel& l : labels) {
        l.DepthOffset = depthOffset(l.SpectrumPosition);
    }
    mLabels->setLabels(std::move(labels));
}

const std::vector<PeakLabel>& SpectraChart::peakLabels() const {
    return mLabels->labels();
}

void SpectraChart::setDragLine(std::optional<int> x) {
    mOverlay->setDragLine(x);
    layer(QStringLiteral("overlay"))->replot();
}

void SpectraChart::setTrace(std::optional<QPoint> at, const QStringList& texts) {
    mOverlay->setTrace(at, texts);
    layer(QStringLiteral("overlay"))->replot();
}

void SpectraChart::zoomTo(const QCPRange& x, const QCPRange& y) {
    mZoomAnimation->stop();
    if (!mAnimated) {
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

void SpectraChart::resetZoom() {
    zoomTo(mDataX, mDataY);
}

std::optional<std::pair<int, int>> SpectraChart::markAt(QPoint pos) const {
    return mLabels->labelAt(pos);
}

DepthGraph* SpectraChart::spectrumGraph(int position) const {
    return position >= 0 && position < graphCount() ? mGraphs[static_cast<std::size_t>(position)]
                                                    : nullptr;
}

bool SpectraChart::isOverSpectrum(int position, QPoint pos) const {
    const DepthGraph* g = spectrumGraph(position);
    if (g == nullptr || !g->visible()) {
        return false;
    }
    const double d = g->selectTest(pos, false);
    return d >= 0 && d < selectionTolerance();
}

int SpectraChart::spectrumAt(QPoint pos) const {
    int best = -1;
    double bestDistance = selectionTolerance();
    for (int i = 0; i < graphCount(); ++i) {
        const DepthGraph* g = mGraphs[static_cast<std::size_t>(i)];
        if (!g->visible()) {
            continue;
        }
        const double d = g->selectTest(pos, false);
        if (d >= 0 && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPointF SpectraChart::valueAt(int position, QPoint pos) const {
    const QPoint p = pos - depthOffset(position);
    return {xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y())};
}

QPoint SpectraChart::pixelOf(int position, double x, double y) const {
    return QPoint(qRound(xAxis->coordToPixel(x)), qRound(yAxis->coordToPixel(y))) +
           depthOffset(position);
}

int SpectraChart::legendItemAt(QPoint pos) const {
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

QRect SpectraChart::legendItemRect(int position) const {
    return position >= 0 && position < static_cast<int>(mLegendItems.size())
               ? mLegendItems[static_cast<std::size_t>(position)]->outerRect()
               : QRect();
}

bool SpectraChart::isOverLegend(QPoint pos) const {
    return legend->visible() && legend->layout() != nullptr && legend->outerRect().contains(pos);
}

void SpectraChart::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    mPressPos = pos;
    mGesture = Gesture::None;
    emit chartMousePressed(pos, event->button());
    if (mMarkHeld) {
        return;
    }
    if (isOverLegend(pos)) {
        if (event->button() == Qt::LeftButton) {
            const int i = legendItemAt(pos);
            if (i >= 0) {
                CheckLegendItem* item = mLegendItems[static_cast<std::size_t>(i)];
                item->setChecked(!item->checked());
                emit legendCheckToggled(i, item->checked());
            }
        } else {
            emit legendClicked(event->button());
        }
        return;
    }
    mGestureButton = event->button();
    mPressX = xAxis->range();
    mPressY = yAxis->range();
    mGesture = event->button() == Qt::LeftButton ? Gesture::Zoom : Gesture::Pan;
}

void SpectraChart::mouseMoveEvent(QMouseEvent* event) {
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

void SpectraChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    const bool moved = (pos - mPressPos).manhattanLength() > kClickSlack;
    if (mGesture == Gesture::Zoom && moved) {
        mRubberBand->hide();
        if (pos.x() > mPressPos.x()) {
            const QRect r = QRect(mPressPos, pos).normalized();
            zoomTo(QCPRange(xAxis->pixelToCoord(r.left()), xAxis->pixelToCoord(r.right())),
                   QCPRange(yAxis->pixelToCoord(r.bottom()), yAxis->pixelToCoord(r.top())));
        } else {
            resetZoom();
        }
    } else if (mGesture != Gesture::None && !moved) {
        const int i = spectrumAt(pos);
        if (i >= 0) {
            emit seriesClicked(i, event->button());
        }
    }
    mGesture = Gesture::None;
    emit chartMouseReleased(pos, event->button());
}

void SpectraChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !mMarkHeld && !isOverLegend(event->pos())) {
        resetZoom();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void SpectraChart::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    const QPointF pos = event->position();
    if (event->modifiers() & Qt::ControlModifier) {
        const double factor = std::pow(0.85, steps);
        xAxis->scaleRange(factor, xAxis->pixelToCoord(pos.x()));
        yAxis->scaleRange(factor, yAxis->pixelToCoord(pos.y()));
    } else if (event->modifiers() & Qt::ShiftModifier) {
        yAxis->moveRange(yAxis->range().size() * 0.1 * steps);
    } else {
        xAxis->moveRange(-xAxis->range().size() * 0.1 * steps);
    }
    replot(QCustomPlot::rpQueuedReplot);
    event->accept();
}

void SpectraChart::leaveEvent(QEvent* event) {
    QCustomPlot::leaveEvent(event);
    emit chartMouseLeft();
}

void SpectraChart::resizeEvent(QResizeEvent* event) {
    updateLegendWrap();
    QCustomPlot::resizeEvent(event);
}

void SpectraChart::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void SpectraChart::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        emit filesDropped(paths);
    }
}
