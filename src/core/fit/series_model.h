// The chart series of the curves and I-V windows as plain data: the Qt charts draw this model
// and the window commands change it.
#pragma once

#include "spectra/spectrum.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kestrane::fit {

enum class SeriesKind {
    Line,     // a curve drawn through its points
    FastLine, // fit lines: RemoveFitSeries only ever removes these
    Points,   // point markers without a connecting line
};

struct SeriesPoint {
    double X = 0;
    double Y = 0;
};

struct Series {
    std::string Title;
    kestrane::Color Color = 0; // 0x00BBGGRR
    int Tag = 0;
    SeriesKind Kind = SeriesKind::Line;
    bool Visible = true; // legend check box; hidden series still take part in every command
    int PenWidth = 1;
    SharedPoints<SeriesPoint> Points; // ascending X, equal X in order of adding; shared with copies

    // Inserts after every point whose X is not greater (NaN sorts last).
    void AddXY(double x, double y);
    // Replaces the points by `points` put in ascending X; equal X keep their given order.
    void SetPoints(std::vector<SeriesPoint> points);
};

// The ordered series of one chart.
class SeriesModel {
public:
    std::vector<Series> Items;

    std::size_t Count() const { return Items.size(); }
    bool Empty() const { return Items.empty(); }
    void Clear() { Items.clear(); }

    // Appends the series as it is.
    Series& Append(Series series);
    // Appends the series with the colour the chart picks for a series that brings none.
    Series& AppendAutoColor(Series series);
    // The first palette colour no series of the chart uses; when all are taken, the one at
    // the series count.
    Color FreePaletteColor() const;
};

// The chart's automatic palette, 20 colours.
const std::vector<Color>& SeriesPalette();

} // namespace kestrane::fit
