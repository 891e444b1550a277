// The bytes of the peak and statistics exports.
#include "peaks/exports.h"

#include "text/atomic_file.h"
#include "text/cp1251.h"
#include "text/number_format.h"
#include "text/written_title.h"

#include <cmath>

#include <algorithm>

namespace kestrane {
namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Wavelength(double x) {
    return text::FormatFixed(x, 5, 2);
}
std::string Intensity(double y, PeakIntensityRule rule) {
    // The baseline and area rules give small values on normalised spectra: below 1 they are
    // written with five significant digits instead of four decimals that could round to 0.
    if (rule != PeakIntensityRule::HighestSample && y != 0 && std::abs(y) < 1 && std::isfinite(y)) {
        const std::string digits = text::FormatGeneral(y, 5, '.');
        return digits.size() >= 10 ? digits : std::string(10 - digits.size(), ' ') + digits;
    }
    return text::FormatFixed(y, 10, 4);
}

// A curve's points by line row, the first of equal rows first: the Origin table looks up
// every row of the first spectrum in every spectrum, which a scan per lookup makes quadratic.
class PeaksByLine {
public:
    explicit PeaksByLine(const CurvePeaks& curve) : points_(curve.Points) {
        order_.resize(points_.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return points_[a].LineRow < points_[b].LineRow;
        });
    }

    const PeakPoint* Find(int lineRow) const {
        const auto found =
            std::lower_bound(order_.begin(), order_.end(), lineRow,
                             [&](std::size_t i, int row) { return points_[i].LineRow < row; });
        if (found == order_.end() || points_[*found].LineRow != lineRow)
            return nullptr;
        return &points_[*found];
    }

private:
    const std::vector<PeakPoint>& points_;
    std::vector<std::size_t> order_;
};

} // namespace

std::string PeaksFileText(const std::vector<CurvePeaks>& peakTable, PeakIntensityRule rule) {
    std::string out;
    for (const CurvePeaks& curve : peakTable) {
        out += "//--------------------" + text::WrittenTitle(curve.Title) +
               "--------------------\\\\" + kLineEnd;
        for (const PeakPoint& p : curve.Points)
            out += Wavelength(p.X) + "\t" + Intensity(p.Y, rule) + kLineEnd;
        out += std::string("//") + std::string(40, '-') + "\\\\" + kLineEnd;
    }
    return out;
}

std::string PeaksForOriginFileText(const std::vector<CurvePeaks>& peakTable,
                                   PeakIntensityRule rule) {
    std::string out = "lambda";
    for (std::size_t n = 1; n <= peakTable.size(); ++n)
        out += "\tI" + std::to_string(n);
    out += kLineEnd;
    if (peakTable.empty())
        return out;
    std::vector<PeaksByLine> curves;
    curves.reserve(peakTable.size());
    for (const CurvePeaks& curve : peakTable)
        curves.emplace_back(curve);
    for (const PeakPoint& first : peakTable.front().Points) {
        out += Wavelength(first.X);
        for (const PeaksByLine& curve : curves) {
            const PeakPoint* peak = curve.Find(first.LineRow);
            out += "\t";
            out += peak ? Intensity(peak->Y, rule) : kMissingCell;
        }
        out += kLineEnd;
    }
    return out;
}

std::string StatsFileText(const StatsTable& table) {
    std::string out;
    const int lastColumn = table.ColumnCount() - 2;
    for (int r = 0; r < table.RowCount() - 1; ++r) {
        for (int c = 0; c < lastColumn; ++c)
            out += table.Cell(c, r) + "\t";
        if (lastColumn >= 0)
            out += table.Cell(lastColumn, r);
        out += kLineEnd;
    }
    return out;
}

} // namespace kestrane
