// Straight-line fits through ALGLIB and the removal of fit lines.
#include "fit/line_fit.h"

#include "error.h"

#include <algorithm>
#include <cmath>
#include <libalglib/interpolation.h>

namespace kestrane::fit {

TPointArr SeriesPoints(const Series& series) {
    TPointArr points;
    points.reserve(series.Points.size());
    for (const SeriesPoint& p : series.Points) {
        points.push_back(PointF{ToSingle(p.X), ToSingle(p.Y)});
    }
    return points;
}

TPointArr SeriesPointRange(const Series& series, int First, int Last) {
    TPointArr points;
    const auto count = static_cast<long long>(series.Points.size());
    if (Last < First || First < 1 || Last > count) {
        return points;
    }
    points.reserve(static_cast<std::size_t>(Last - First + 1));
    for (int n = First; n <= Last; ++n) {
        const SeriesPoint& p = series.Points[static_cast<std::size_t>(n - 1)];
        points.push_back(PointF{ToSingle(p.X), ToSingle(p.Y)});
    }
    return points;
}

bool FitLine(const TPointArr& points, TLineFit& Fit) {
    const auto n = static_cast<alglib::ae_int_t>(points.size());
    if (n == 0) {
        return false;
    }
    for (const PointF& p : points) {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            throw Error("Invalid floating point operation");
        }
    }
    constexpr alglib::ae_int_t m = 2;
    alglib::real_1d_array y;
    alglib::real_2d_array f;
    y.setlength(n);
    f.setlength(n, m);
    for (alglib::ae_int_t i = 0; i < n; ++i) {
        const PointF& p = points[static_cast<std::size_t>(i)];
        y[i] = p.Y;
        f[i][0] = 1;
        for (alglib::ae_int_t j = 1; j < m; ++j) {
            f[i][j] = static_cast<double>(p.X) * f[i][j - 1];
        }
    }
    alglib::ae_int_t info = 0;
    alglib::real_1d_array c;
    alglib::lsfitreport report;
    try {
        alglib::lsfitlinear(y, f, n, m, info, c, report);
    } catch (const alglib::ap_error& e) {
        throw Error(e.msg);
    }
    if (info < 0) {
        return false;
    }
    Fit.Slope = c[1];
    Fit.Intercept = c[0];
    Fit.Err = report.avgrelerror;
    return true;
}

bool FitSeries(const SeriesModel& chart, int SeriesIndex, TLineFit& Fit) {
    if (SeriesIndex < 0 || static_cast<std::size_t>(SeriesIndex) >= chart.Count()) {
        return false;
    }
    return FitLine(SeriesPoints(chart.Items[static_cast<std::size_t>(SeriesIndex)]), Fit);
}

bool FitSeriesRange(const SeriesModel& chart, int SeriesIndex, int First, int Last, TLineFit& Fit) {
    if (SeriesIndex < 0 || static_cast<std::size_t>(SeriesIndex) >= chart.Count() || First > Last ||
        First < 1 ||
        static_cast<std::size_t>(Last) >
            chart.Items[static_cast<std::size_t>(SeriesIndex)].Points.size()) {
        throw Error("bad borders");
    }
    return FitLine(
        SeriesPointRange(chart.Items[static_cast<std::size_t>(SeriesIndex)], First, Last), Fit);
}

void RemoveFitSeries(SeriesModel& chart, std::uint8_t Tag) {
    std::erase_if(chart.Items, [Tag](const Series& s) {
        return s.Kind == SeriesKind::FastLine && (Tag == kAnyFitTag || s.Tag == Tag);
    });
}

} // namespace kestrane::fit
