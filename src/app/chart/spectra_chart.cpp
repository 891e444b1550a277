// The spectra chart view.
#include "chart/spectra_chart.h"

#include "chart/depth_graph.h"

#include <QMimeData>

SpectraChart::SpectraChart(QWidget* parent)
    : InteractiveChart(
          {.Flat = false, .ClickOnPress = false, .LaterLineWinsTie = false, .ZoomAnimated = true},
          parent) {
    setObjectName(QStringLiteral("ChartOut"));
    setAcceptDrops(true);
    setTitles(QStringLiteral("Спектры"), QStringLiteral("Дл.волны, нм"), QStringLiteral("I"));
    QFont axisTitle(QStringLiteral("Perpetua Titling MT"), font().pointSize() + 1);
    axisTitle.setStyleHint(QFont::Serif);
    yAxis->setLabelFont(axisTitle);
    setDataMargins(QMarginsF(0, 0.12, 0, 0.04));
    mLabels = new PeakLabels(this, axisRect());
}

SpectraChart::~SpectraChart() = default;

void SpectraChart::showSpectra(const kestrane::SpectrumSet& spectra) {
    std::vector<std::uint64_t> fingerprints;
    std::uint64_t whole = spectra.size();
    for (const kestrane::Spectrum& s : spectra) {
        fingerprints.push_back(PointsFingerprint(s.Points.Get()));
        whole = whole * 0x100000001B3ULL ^ fingerprints.back();
    }
    std::vector<DepthGraph*> graphs;
    std::vector<bool> reused(lines().size(), false);
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        DepthGraph* graph = nullptr;
        for (std::size_t j = 0; j < lines().size(); ++j) {
            if (!reused[j] && mIds[j] == spectra[i].Id && mFingerprints[j] == fingerprints[i]) {
                graph = lines()[j];
                reused[j] = true;
                break;
            }
        }
        if (graph == nullptr) {
            graph = new DepthGraph(xAxis, yAxis);
            graph->setPoints(spectra[i].Points);
        }
        graphs.push_back(graph);
    }
    replaceLines(std::move(graphs));
    mIds.clear();
    for (const kestrane::Spectrum& s : spectra) {
        mIds.push_back(s.Id);
    }
    mFingerprints = std::move(fingerprints);
    fitWhenChanged(whole, [&](DataBounds& bounds) {
        for (const kestrane::Spectrum& s : spectra) {
            bounds.add(s.Points.Get());
        }
    });
    std::vector<LegendEntry> legendEntries;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const QColor color = ToQColor(spectra[i].Color);
        lines()[i]->setPen(QPen(color, 1));
        lines()[i]->setName(QString::fromStdString(spectra[i].Title));
        lines()[i]->setVisible(spectra[i].Shown);
        legendEntries.push_back(
            {QString::fromStdString(spectra[i].Title), color, spectra[i].Shown});
    }
    showLegend(legendEntries);
    applyDepth();
    replot();
}

void SpectraChart::setPeakLabels(std::vector<PeakLabel> labels) {
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [this](const PeakLabel& l) {
                                    const DepthGraph* g = lineGraph(l.SpectrumPosition);
                                    return g == nullptr || !g->visible();
                                }),
                 labels.end());
    mLabels->setLabels(std::move(labels));
    depthApplied();
}

void SpectraChart::depthApplied() {
    if (mLabels == nullptr) {
        return;
    }
    std::vector<PeakLabel> labels = mLabels->labels();
    for (PeakLabel& l : labels) {
        l.DepthOffset = depthOffset(l.SpectrumPosition);
    }
    mLabels->setLabels(std::move(labels));
}

const std::vector<PeakLabel>& SpectraChart::peakLabels() const {
    return mLabels->labels();
}

std::optional<std::pair<int, int>> SpectraChart::markAt(QPoint pos) const {
    return mLabels->labelAt(pos);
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
