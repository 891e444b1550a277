// The chart of a series list (temperature curves and their fit lines, I-V curves): titles,
// colours, pen widths and kinds of the model's series. The rest (legend, depth, gestures,
// tracing, hits) is the interactive chart's.
#pragma once

#include "chart/interactive_chart.h"
#include "fit/series_model.h"

class SeriesChart : public InteractiveChart {
    Q_OBJECT
public:
    explicit SeriesChart(QWidget* parent = nullptr);
    ~SeriesChart() override;

    // rendering:
    // Replaces the drawn series by the model's; the axes fit the data whenever the points
    // changed.
    void showSeries(const kestrane::fit::SeriesModel& model);
    // Fit lines drawn thicker and darker than their curve's points, so they show over them.
    void setFitLinesOnTop(bool onTop) { mFitLinesOnTop = onTop; }

    // hits (pixels of the chart widget):
    int seriesCount() const { return lineCount(); }
    DepthGraph* seriesGraph(int position) const { return lineGraph(position); }
    // The topmost visible series under pos, -1 when none.
    int seriesAt(QPoint pos) const { return lineAt(pos); }
    bool isOverSeries(int position, QPoint pos) const { return isOverLine(position, pos); }

private:
    bool mFitLinesOnTop = false;
};
