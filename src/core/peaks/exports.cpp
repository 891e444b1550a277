// The bytes of the peak and statistics exports.
#include "peaks/exports.h"

#include "text/atomic_file.h"
#include "text/cp1251.h"
#include "text/number_format.h"
#include "text/written_title.h"

#include <cmath>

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

const PeakPoint* PeakOfLine(const CurvePeaks& curve, int lineRow) {
    for (const PeakPoint& p : curve.Points)
        if (p.LineRow == lineRow)
            return &p;
    return nullptr;
}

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
    for (const PeakPoint& first : peakTable.front().Points) {
        out += Wavelength(first.X);
        for (const CurvePeaks& curve : peakTable) {
            const PeakPoint* peak = PeakOfLine(curve, first.LineRow);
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
