// The peak records the search produces and the statistics, exports and curves read.
#pragma once

#include "spectra/spectrum.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kestrane {

// The marked peak points of one spectrum. Each mark remembers the line-table row it was
// found for, so peaks are paired with lines by row, never by position.
struct SpectrumMarks {
    // Shared with the copies undo keeps, as the spectra's points are.
    SharedPoints<std::size_t> MarkedPoints; // point indices, in the order of the active rows
    SharedPoints<int> MarkedRows;           // line-table row of each entry of MarkedPoints
    int SpectrumId = -1;
};

struct PeakPoint {
    double X = 0;
    double Y = 0;
    int LineRow = 0; // the line-table row this peak belongs to
};

struct CurvePeaks {
    std::vector<PeakPoint> Points;
    std::string Title;
    ::kestrane::Color Color = 0;
};

} // namespace kestrane
