// The chart series model: point ordering and the automatic colours.
#include "fit/series_model.h"

#include <algorithm>
#include <cmath>

namespace kestrane::fit {

namespace {

// A strict weak order even with NaN (placed after every number), so sorting stays defined.
bool XLess(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

} // namespace

void Series::AddXY(double x, double y) {
    const auto at = std::upper_bound(Points.begin(), Points.end(), x,
                                     [](double v, const SeriesPoint& p) { return XLess(v, p.X); }) -
                    Points.begin();
    std::vector<SeriesPoint>& points = Points.Edit();
    points.insert(points.begin() + at, SeriesPoint{x, y});
}

void Series::SetPoints(std::vector<SeriesPoint> points) {
    const auto less = [](const SeriesPoint& a, const SeriesPoint& b) { return XLess(a.X, b.X); };
    // Points mostly come in order already; the sort would cost a buffer every time.
    if (!std::is_sorted(points.begin(), points.end(), less)) {
        std::stable_sort(points.begin(), points.end(), less);
    }
    Points = std::move(points);
}

Series& SeriesModel::Append(Series series) {
    Items.push_back(std::move(series));
    return Items.back();
}

Series& SeriesModel::AppendAutoColor(Series series) {
    series.Color = FreePaletteColor();
    return Append(std::move(series));
}

Color SeriesModel::FreePaletteColor() const {
    const auto& palette = SeriesPalette();
    for (Color c : palette) {
        bool used =
            std::any_of(Items.begin(), Items.end(), [c](const Series& s) { return s.Color == c; });
        if (!used) {
            return c;
        }
    }
    return palette[Items.size() % palette.size()];
}

const std::vector<Color>& SeriesPalette() {
    // Readable on a white background; 0x00BBGGRR.
    static const std::vector<Color> palette = {
        0x0000FF, 0x008000, 0xFF0000, 0x0080FF, 0x800080, 0x808000, 0x000080,
        0x008080, 0xFF00FF, 0x404040, 0x00C000, 0x800000, 0x4080FF, 0xC08000,
        0x8000FF, 0x0000C0, 0x408000, 0xFF8080, 0x004080, 0x808080,
    };
    return palette;
}

} // namespace kestrane::fit
