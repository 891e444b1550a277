// Min/max envelopes of a line at halving resolutions. A view of a million-point spectrum is
// drawn from a few thousand points per pixel-column budget without losing a single peak: every
// bucket keeps its lowest and highest point, in their own order.
#pragma once

#include "spectra/spectrum.h"

#include <qcustomplot.h>

#include <vector>

class LineEnvelope {
public:
    void build(const std::vector<kestrane::SpectrumPoint>& points);
    bool empty() const { return mLevels.empty() || mLevels.front().isEmpty(); }
    std::size_t fullSize() const { return mLevels.empty() ? 0 : mLevels.front().size(); }
    // The finest level whose points within [lo, hi] number at most maxPoints (the coarsest
    // otherwise), cut to that range plus one point on either side.
    QVector<QCPGraphData> select(double lo, double hi, int maxPoints) const;
    const QVector<QCPGraphData>& full() const { return mLevels.front(); }

private:
    std::vector<QVector<QCPGraphData>> mLevels; // level 0: every point
};
