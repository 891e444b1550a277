// The series chart view.
#include "chart/series_chart.h"

#include "chart/depth_graph.h"

namespace {

// Only X and Y are carried over into the points the depth graph takes.
std::vector<kestrane::SpectrumPoint> AsLinePoints(const kestrane::fit::Series& series) {
    std::vector<kestrane::SpectrumPoint> points;
    points.reserve(series.Points.size());
    for (const kestrane::fit::SeriesPoint& p : series.Points) {
        points.push_back({p.X, p.Y});
    }
    return points;
}

} // namespace

SeriesChart::SeriesChart(QWidget* parent)
    : InteractiveChart(
          {.Flat = true, .ClickOnPress = true, .LaterLineWinsTie = true, .ZoomAnimated = false},
          parent) {
    setDataMargins(QMarginsF(0.03, 0.06, 0.03, 0.06));
}

SeriesChart::~SeriesChart() = default;

void SeriesChart::showSeries(const kestrane::fit::SeriesModel& model) {
    // The fingerprint starts from the series count and folds in each series' points fingerprint:
    // multiply, then XOR, because * binds tighter than ^. Unsigned overflow wraps. Series order
    // changes the result.
    std::uint64_t fingerprint = model.Count();
    std::vector<DepthGraph*> graphs;
    std::vector<LegendEntry> legendEntries;
    for (const kestrane::fit::Series& s : model.Items) {
        fingerprint = fingerprint * 0x100000001B3ULL ^ PointsFingerprint(s.Points.Get());
        auto* graph = new DepthGraph(xAxis, yAxis);
        graph->setPoints(AsLinePoints(s));
        const QColor color = ToQColor(s.Color);
        const bool fitLine = s.Kind == kestrane::fit::SeriesKind::FastLine;
        // With mFitLinesOnTop set, FastLine series get a darker pen of at least 2 px. Every other
        // series gets its own colour, at least 1 px, so a PenWidth of 0 still draws.
        graph->setPen(mFitLinesOnTop && fitLine ? QPen(color.darker(160), std::max(2, s.PenWidth))
                                                : QPen(color, std::max(1, s.PenWidth)));
        graph->setName(QString::fromStdString(s.Title));
        graph->setVisible(s.Visible);
        graph->setLineStyle(s.Kind == kestrane::fit::SeriesKind::Points ? QCPGraph::lsNone
                                                                        : QCPGraph::lsLine);
        // Every kind except FastLine gets 6 px circles. Points series have no line, so they show
        // markers only.
        if (s.Kind != kestrane::fit::SeriesKind::FastLine) {
            graph->setScatterStyle(
                QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color.darker(130)), color, 6));
        }
        graphs.push_back(graph);
        legendEntries.push_back({QString::fromStdString(s.Title), color, s.Visible});
    }
    replaceLines(std::move(graphs));
    fitWhenChanged(fingerprint, [&](DataBounds& bounds) {
        for (const kestrane::fit::Series& s : model.Items) {
            bounds.add(s.Points.Get());
        }
    });
    showLegend(legendEntries);
    // Lines, bounds and legend are set before the depth is applied, and the chart is replotted
    // last.
    applyDepth();
    replot();
}
