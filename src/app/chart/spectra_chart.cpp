// The spectra chart view.
#include "chart/spectra_chart.h"

#include "chart/depth_graph.h"

#include <QMimeData>

#include <optional>
#include <unordered_map>

// The four options go to InteractiveChart unchanged; this constructor only names the widget,
// accepts drops, sets titles and fonts, and creates the peak labels.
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
    // The margins are left, top, right, bottom, so only the top (0.12) and bottom (0.04) are
    // nonzero.
    setDataMargins(QMarginsF(0, 0.12, 0, 0.04));
    // The labels are created last; until then mLabels is null and depthApplied returns early.
    mLabels = new PeakLabels(this, axisRect());
}

SpectraChart::~SpectraChart() = default;

void SpectraChart::showSpectra(const kestrane::SpectrumSet& spectra) {
    // A spectrum whose points are the very buffer shown last time keeps its graph without
    // reading them; the others are matched by id and fingerprint, as an undo brings back
    // points equal to those drawn.
    std::unordered_map<int, std::vector<std::size_t>> byId;
    // One id can sit at several positions, so each id keeps all of them; take tries them in order
    // and the first unclaimed match wins.
    for (std::size_t j = 0; j < mIds.size(); ++j) {
        byId[mIds[j]].push_back(j);
    }
    // Indexed like lines(). lines() and mIds stay the same length because both are rebuilt from
    // the same set at the end of each call.
    std::vector<bool> reused(lines().size(), false);
    // Returns the first unclaimed earlier position with this id for which same holds, and claims
    // it so no later spectrum gets the same graph; nullopt for an unknown id or when every
    // candidate is taken or differs.
    const auto take = [&](int id, auto same) -> std::optional<std::size_t> {
        const auto found = byId.find(id);
        if (found == byId.end()) {
            return std::nullopt;
        }
        for (const std::size_t j : found->second) {
            if (!reused[j] && same(j)) {
                reused[j] = true;
                return j;
            }
        }
        return std::nullopt;
    };
    std::vector<std::uint64_t> fingerprints(spectra.size());
    std::vector<DepthGraph*> graphs(spectra.size(), nullptr);
    std::vector<std::size_t> unmatched;
    // The first pass only compares buffers, so an unchanged spectrum never has its points read;
    // its fingerprint is carried over.
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const kestrane::Spectrum& s = spectra[i];
        if (const auto j =
                take(s.Id, [&](std::size_t k) { return mPoints[k].SharesWith(s.Points); })) {
            graphs[i] = lines()[*j];
            fingerprints[i] = mFingerprints[*j];
        } else {
            unmatched.push_back(i);
        }
    }
    for (const std::size_t i : unmatched) {
        const kestrane::Spectrum& s = spectra[i];
        fingerprints[i] = PointsFingerprint(s.Points);
        if (const auto j =
                take(s.Id, [&](std::size_t k) { return mFingerprints[k] == fingerprints[i]; })) {
            graphs[i] = lines()[*j];
        } else {
            graphs[i] = new DepthGraph(xAxis, yAxis);
            graphs[i]->setPoints(s.Points);
        }
    }
    // Starts from the count and folds in each fingerprint with the 64-bit FNV prime, wrapping
    // modulo 2^64. A change of count, order or any fingerprint changes the key.
    std::uint64_t whole = spectra.size();
    for (const std::uint64_t f : fingerprints) {
        whole = whole * 0x100000001B3ULL ^ f;
    }
    // The graphs are handed over in the set's order, so from here lines()[i] belongs to
    // spectra[i], which the styling loop below relies on.
    replaceLines(std::move(graphs));
    mIds.clear();
    mPoints.clear();
    for (const kestrane::Spectrum& s : spectra) {
        mIds.push_back(s.Id);
        // Keeping the shared points lets the next call recognise an untouched buffer with
        // SharesWith.
        mPoints.push_back(s.Points);
    }
    mFingerprints = std::move(fingerprints);
    // The bounds come from every spectrum, hidden ones included.
    fitWhenChanged(whole, [&](DataBounds& bounds) {
        for (const kestrane::Spectrum& s : spectra) {
            bounds.add(s.Points);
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
    // Depth is applied after visibility is set, and the chart is replotted last.
    applyDepth();
    replot();
}

void SpectraChart::setPeakLabels(std::vector<PeakLabel> labels) {
    // Labels on a missing or hidden spectrum are dropped; depthApplied then gives the rest their
    // depth offsets.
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
    // The labels are copied, each gets its spectrum's current depthOffset, and the list is set
    // back.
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
    // A standard wheel notch is 120 units, so one notch gives steps = 1.0.
    const double steps = event->angleDelta().y() / 120.0;
    const QPointF pos = event->position();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl zooms both axes about the cursor: one notch forward scales the ranges by 0.85, one
        // notch back by 1/0.85 ≈ 1.18.
        const double factor = std::pow(0.85, steps);
        xAxis->scaleRange(factor, xAxis->pixelToCoord(pos.x()));
        yAxis->scaleRange(factor, yAxis->pixelToCoord(pos.y()));
    } else if (event->modifiers() & Qt::ShiftModifier) {
        yAxis->moveRange(yAxis->range().size() * 0.1 * steps);
    } else {
        // Without modifiers X pans by a tenth of its range per notch against the wheel direction:
        // 400–800 nm with one notch forward becomes 360–760.
        xAxis->moveRange(-xAxis->range().size() * 0.1 * steps);
    }
    // A queued replot merges a burst of wheel events into one redraw.
    replot(QCustomPlot::rpQueuedReplot);
    event->accept();
}

void SpectraChart::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL drag is accepted here; the drop filters out URLs that are not local files.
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
    // A drop with no local file is left unaccepted and emits nothing.
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        emit filesDropped(paths);
    }
}
