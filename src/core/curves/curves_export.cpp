// "Curves.txt": the temperature curves as text columns.
#include "curves/curves_export.h"

#include "text/atomic_file.h"
#include "text/number_format.h"

namespace kestrane {

namespace {

// Pads on the left to the width; text already that wide or wider comes back unchanged, so a long
// value widens its column instead of being cut.
std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool IsCurve(const fit::Series& s) {
    return s.Kind != fit::SeriesKind::FastLine;
}

} // namespace

std::string FormatCurvesExport(const fit::SeriesModel& chart) {
    std::string out = "F(K)";
    for (std::size_t p = 0; p < chart.Count(); ++p) {
        if (IsCurve(chart.Items[p])) {
            // The number is p + 1 over all series, fit lines included, so a curve after a fit line
            // skips a number: curves at positions 0 and 2 with a fit line at 1 give LnZ1 and LnZ3.
            out += '\t' + RightAligned("LnZ", 10) + std::to_string(p + 1);
        }
    }
    out += "\r\n";
    if (chart.Empty()) {
        return out;
    }
    // Every row takes its x from the first series, whatever its kind, and there are as many rows
    // as it has points.
    const std::vector<fit::SeriesPoint>& first = chart.Items.front().Points;
    for (std::size_t j = 0; j < first.size(); ++j) {
        out += text::FormatFixed(first[j].X, 5, 2);
        for (const fit::Series& s : chart.Items) {
            if (!IsCurve(s)) {
                continue;
            }
            out += '\t';
            // A curve with fewer points than the first series gets "--", padded to the same width
            // of 10 as the numbers.
            out += j < s.Points.size() ? text::FormatFixed(s.Points[j].Y, 10, 4)
                                       : RightAligned("--", 10);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace kestrane
