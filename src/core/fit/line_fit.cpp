// Fits of chart series and the removal of fit lines.
#include "fit/line_fit.h"

#include "error.h"

#include <algorithm>

namespace kestrane::fit {

PointArray SeriesPoints(const Series& series) {
    PointArray points;
    points.reserve(series.Points.size());
    for (const SeriesPoint& p : series.Points) {
        points.push_back(PointF{ToSingle(p.X), ToSingle(p.Y)});
    }
    return points;
}

PointArray SeriesPointRange(const Series& series, int First, int Last) {
    PointArray points;
    // The count is widened to long long so that comparing it with the int Last neither narrows the
    // size nor turns a negative Last into a huge unsigned value.
    const auto count = static_cast<long long>(series.Points.size());
    if (Last < First || First < 1 || Last > count) {
        return points;
    }
    points.reserve(static_cast<std::size_t>(Last - First + 1));
    for (int n = First; n <= Last; ++n) {
        // Point numbers start at 1, so number n is at index n - 1; First = 2 and Last = 4 copy
        // indices 1 to 3, giving three points.
        const SeriesPoint& p = series.Points[static_cast<std::size_t>(n - 1)];
        points.push_back(PointF{ToSingle(p.X), ToSingle(p.Y)});
    }
    return points;
}

bool FitSeries(const SeriesModel& chart, int SeriesIndex, FittedLine& Fit) {
    if (SeriesIndex < 0 || static_cast<std::size_t>(SeriesIndex) >= chart.Count()) {
        return false;
    }
    // False can also come from FitLine itself, when the points admit no fit.
    return FitLine(SeriesPoints(chart.Items[static_cast<std::size_t>(SeriesIndex)]), Fit);
}

bool FitSeriesRange(const SeriesModel& chart, int SeriesIndex, int First, int Last,
                    FittedLine& Fit) {
    // The index is checked before Items is read, and || stops at the first failed test, so a bad
    // index never reaches the Points lookup.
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
        // With Tag equal to kAnyFitTag, each FastLine series matches whatever its own tag.
        return s.Kind == SeriesKind::FastLine && (Tag == kAnyFitTag || s.Tag == Tag);
    });
}

} // namespace kestrane::fit
