// Min/max envelopes of a line at halving resolutions. A view of a million-point spectrum is
// drawn from a few thousand points per pixel-column budget without losing a single peak: every
// bucket keeps its lowest and highest point, in their own order. The line's own points are the
// finest level: they are shared with the spectrum, not copied, and points left in a file's bytes
// are read where they lie, so only the part a view cuts from them is ever decoded.
#pragma once

#include "spectra/spectrum.h"

#include <qcustomplot.h>

#include <vector>

class LineEnvelope {
public:
    void build(const kestrane::SharedPoints<kestrane::SpectrumPoint>& points);
    bool empty() const { return mPoints.empty(); }
    std::size_t fullSize() const { return mPoints.size(); }
    // The finest level whose points within [lo, hi] number at most maxPoints (the coarsest
    // otherwise), cut to that range plus one point on either side.
    QVector<QCPGraphData> select(double lo, double hi, int maxPoints) const;
    // Every point.
    QVector<QCPGraphData> full() const;

private:
    QCPGraphData at(std::size_t i) const;
    qsizetype lowerBound(double key) const;

    kestrane::SharedPoints<kestrane::SpectrumPoint> mPoints;
    std::vector<QVector<QCPGraphData>> mLevels; // coarser levels, finest first
};
