// The curves window's point selection.
#include "curves/point_selection.h"

#include "error.h"

namespace kestrane {

namespace {

bool IsCurve(const fit::Series& series) {
    return series.Kind != fit::SeriesKind::FastLine;
}

} // namespace

void PointSelection::RecordCurves(const std::vector<CurvePeaks>& peakTable,
                                  const CoefficientTable& table, float firstK) {
    CurveLines.clear();
    for (const CurvePeaks& peaks : peakTable) {
        std::vector<int> rows;
        try {
            for (const BoltzmannPoint& p : BoltzmannPoints(peaks, table, firstK)) {
                rows.push_back(p.LineRow);
            }
        } catch (const Error&) {
            rows.clear(); // that curve was not built either
        }
        CurveLines.push_back(std::move(rows));
    }
}

int PointSelection::LineOf(std::size_t series, std::size_t point) const {
    if (series >= CurveLines.size() || point >= CurveLines[series].size()) {
        return 0;
    }
    return CurveLines[series][point];
}

std::vector<std::vector<BoltzmannPoint>> SelectionCurves(const fit::SeriesModel& chart,
                                                         const PointSelection& selection) {
    std::vector<std::vector<BoltzmannPoint>> curves;
    for (std::size_t i = 0; i < chart.Items.size(); ++i) {
        const fit::Series& series = chart.Items[i];
        if (!IsCurve(series)) {
            continue;
        }
        std::vector<BoltzmannPoint> curve;
        curve.reserve(series.Points.size());
        for (std::size_t j = 0; j < series.Points.size(); ++j) {
            curve.push_back({series.Points[j].X, series.Points[j].Y, selection.LineOf(i, j)});
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

PointsLeftOut SelectionLeftOut(const fit::SeriesModel& chart, const PointSelection& selection) {
    PointsLeftOut leftOut;
    if (selection.Excluded.Lines.empty()) {
        return leftOut;
    }
    for (std::size_t i = 0; i < chart.Items.size(); ++i) {
        std::vector<bool> points(chart.Items[i].Points.size(), false);
        if (IsCurve(chart.Items[i])) {
            for (std::size_t j = 0; j < points.size(); ++j) {
                const int line = selection.LineOf(i, j);
                points[j] = line != 0 && selection.Excluded.Excludes(line);
            }
        }
        leftOut.push_back(std::move(points));
    }
    return leftOut;
}

std::vector<SpectrumTemperatures> ChartTemperatures(const fit::SeriesModel& chart,
                                                    const PointSelection& selection,
                                                    const CurvesWindowState& state) {
    TemperatureSettings settings;
    settings.ColdGroup = state.ColdGroup;
    settings.HotGroup = state.HotGroup;
    settings.Excluded = selection.Excluded;
    const std::vector<std::vector<BoltzmannPoint>> curves = SelectionCurves(chart, selection);
    std::vector<SpectrumTemperatures> rows;
    std::size_t curve = 0;
    for (const fit::Series& series : chart.Items) {
        if (!IsCurve(series)) {
            continue;
        }
        SpectrumTemperatures row = CurveTemperatures(curves[curve], settings);
        for (TemperatureResult* r : {&row.Cold, &row.Hot}) {
            if (!r->Valid && r->Problem.empty()) {
                r->Problem = kGroupOutsideCurveText;
            }
        }
        row.Title = series.Title;
        row.Index = static_cast<int>(++curve);
        rows.push_back(std::move(row));
    }
    return rows;
}

void RefitChart(fit::SeriesModel& chart, const CurvesWindowState& state,
                const PointSelection& selection, char separator) {
    bool standard = false;
    bool hot = false;
    bool visible = false;
    for (const fit::Series& series : chart.Items) {
        if (!IsCurve(series)) {
            standard = standard || series.Tag == kStandardFitTag;
            hot = hot || series.Tag == kHotFitTag;
            visible = visible || series.Tag == kVisibleFitTag;
        }
    }
    const PointsLeftOut leftOut = SelectionLeftOut(chart, selection);
    if (standard) {
        StandardProcessing(chart, state, separator, leftOut);
    }
    if (hot) {
        ProcessHotGroup(chart, state, separator, leftOut);
    }
    if (visible) {
        ProcessWholeCurves(chart, separator, leftOut);
    }
}

} // namespace kestrane
