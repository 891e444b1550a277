// The curves window's point selection.
#include "curves/point_selection.h"

#include "curves/temperature_curves.h"
#include "error.h"
#include "spectra/large_buffer.h"
#include "two_threads.h"

#include <string>

namespace kestrane {

namespace {

// Any series not of kind FastLine counts as a curve, the same test the export uses.
bool IsCurve(const fit::Series& series) {
    return series.Kind != fit::SeriesKind::FastLine;
}

} // namespace

void PointSelection::RecordCurves(const std::vector<CurvePeaks>& allPeaks,
                                  const CoefficientTable& table, float firstK,
                                  PeakIntensityRule rule) {
    // LeftOutByRule is indexed by peak-table entry, and ChartTemperatures reads it by curve
    // position, so both rely on the same order.
    LeftOutByRule = LinesLeftOutByRule(allPeaks, rule);
    // Sizing CurveLines before the loop lets each task write only its own slot, so the two threads
    // never grow a shared vector.
    CurveLines.assign(allPeaks.size(), {});
    ForEachOnTwoThreads(allPeaks.size(), kTwoThreadItems, 32, [&](std::size_t i) {
        std::vector<int>& rows = CurveLines[i];
        try {
            // Only the line row of each Boltzmann point is kept; the point values themselves are
            // dropped.
            for (const BoltzmannPoint& p : BoltzmannPoints(allPeaks[i], table, firstK, rule)) {
                rows.push_back(p.LineRow);
            }
        } catch (const Error&) {
            // A curve whose points throw keeps no lines, so LineOf answers 0 for each of its
            // points.
            rows.clear(); // that curve was not built either
        }
    });
}

int PointSelection::LineOf(std::size_t series, std::size_t point) const {
    // Indexes beyond what RecordCurves stored yield 0, the value for an unknown line.
    if (series >= CurveLines.size() || point >= CurveLines[series].size()) {
        return 0;
    }
    return CurveLines[series][point];
}

std::vector<std::vector<BoltzmannPoint>> SelectionCurves(const fit::SeriesModel& chart,
                                                         const PointSelection& selection) {
    std::vector<std::vector<BoltzmannPoint>> curves;
    // LineOf gets the chart index i, so points match their lines only while curves hold the chart
    // positions they were recorded at.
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
    // No excluded lines gives an empty table, which leaves every point in the fits.
    if (selection.Excluded.Lines.empty()) {
        return leftOut;
    }
    for (std::size_t i = 0; i < chart.Items.size(); ++i) {
        // Every series gets an entry, a fit line one that is all false, so entry i stays aligned
        // with chart series i.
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

namespace {

// Which kinds of fit lines the chart holds.
struct ChartFits {
    bool Standard = false;
    bool Hot = false;
    bool Visible = false;
};

ChartFits FitsOnChart(const fit::SeriesModel& chart) {
    ChartFits fits;
    for (const fit::Series& series : chart.Items) {
        if (!IsCurve(series)) {
            // Only non-curve series are read, and each flag stays true once any series with its
            // tag has been seen.
            fits.Standard = fits.Standard || series.Tag == kStandardFitTag;
            fits.Hot = fits.Hot || series.Tag == kHotFitTag;
            fits.Visible = fits.Visible || series.Tag == kVisibleFitTag;
        }
    }
    return fits;
}

// The confidence is kept so the row still shows the level asked for; only the problem text is set.
TemperatureResult NotProcessed(double confidence) {
    TemperatureResult t;
    t.Confidence = confidence;
    t.Problem = kGroupNotProcessedText;
    return t;
}

} // namespace

std::vector<SpectrumTemperatures> ChartTemperatures(const fit::SeriesModel& chart,
                                                    const PointSelection& selection,
                                                    const CurvesWindowState& state) {
    TemperatureSettings settings;
    settings.ColdGroup = state.ColdGroup;
    settings.HotGroup = state.HotGroup;
    settings.Excluded = selection.Excluded;
    // The results describe the fits the chart shows: without the standard fits, group I is
    // the whole curve where "Обработать МНК видимое" fitted it, and a group no command fitted
    // says so.
    const ChartFits fits = FitsOnChart(chart);
    // byFits holds only without standard fits but with hot or whole-curve ones; with standard
    // fits, or no fits at all, the stored groups are used as set.
    const bool byFits = !fits.Standard && (fits.Hot || fits.Visible);
    // Curve positions are collected first so the parallel loop can index rows by curve and still
    // reach each curve's chart series.
    std::vector<std::size_t> curveSeries;
    for (std::size_t i = 0; i < chart.Items.size(); ++i) {
        if (IsCurve(chart.Items[i])) {
            curveSeries.push_back(i);
        }
    }
    // Ten thousand rows take megabytes: in huge pages their first touch is not the step's
    // largest cost.
    std::vector<SpectrumTemperatures> rows = LargeVector<SpectrumTemperatures>(curveSeries.size());
    ForEachOnTwoThreads(curveSeries.size(), kTwoThreadItems, 32, [&](std::size_t curve) {
        const std::size_t i = curveSeries[curve];
        const fit::Series& series = chart.Items[i];
        std::vector<BoltzmannPoint> points;
        points.reserve(series.Points.size());
        for (std::size_t j = 0; j < series.Points.size(); ++j) {
            points.push_back({series.Points[j].X, series.Points[j].Y, selection.LineOf(i, j)});
        }
        SpectrumTemperatures row;
        if (byFits && fits.Visible) {
            TemperatureSettings whole = settings;
            whole.ColdGroup = {1, static_cast<int>(points.size())};
            row = CurveTemperatures(points, whole);
        } else {
            row = CurveTemperatures(points, settings);
        }
        // A group that is not valid and has no reason is taken to lie outside the curve.
        for (TemperatureResult* r : {&row.Cold, &row.Hot}) {
            if (!r->Valid && r->Problem.empty()) {
                r->Problem = kGroupOutsideCurveText;
            }
        }
        // These replace any computed result for a group that no fit on the chart covers, after the
        // check above has run.
        if (byFits && !fits.Visible) {
            row.Cold = NotProcessed(settings.Confidence);
        }
        if (byFits && !fits.Hot) {
            row.Hot = NotProcessed(settings.Confidence);
        }
        if (curve < selection.LeftOutByRule.size() && !selection.LeftOutByRule[curve].empty()) {
            std::string lines;
            for (const int line : selection.LeftOutByRule[curve]) {
                lines += (lines.empty() ? "" : ", ") + std::to_string(line);
            }
            const std::string note = "без линий " + lines + ": интенсивность не больше 0";
            for (TemperatureResult* r : {&row.Cold, &row.Hot}) {
                r->Problem = r->Problem.empty() ? note : r->Problem + "; " + note;
            }
        }
        row.Title = series.Title;
        // Index counts curves from 1 and skips fit lines.
        row.Index = static_cast<int>(curve + 1);
        rows[curve] = std::move(row);
    });
    return rows;
}

void RefitChart(fit::SeriesModel& chart, const CurvesWindowState& state,
                const PointSelection& selection, char separator) {
    const ChartFits fits = FitsOnChart(chart);
    // The left-out table is taken once from the chart as it stands before any refit.
    const PointsLeftOut leftOut = SelectionLeftOut(chart, selection);
    // Each kind present is fitted again in the order standard, hot, whole-curve; their results are
    // dropped, so a group that does not fit a curve is not reported here, and a throw leaves the
    // later kinds as they were.
    if (fits.Standard) {
        StandardProcessing(chart, state, separator, leftOut);
    }
    if (fits.Hot) {
        ProcessHotGroup(chart, state, separator, leftOut);
    }
    if (fits.Visible) {
        ProcessWholeCurves(chart, separator, leftOut);
    }
}

} // namespace kestrane
