// Building and cutting the envelope levels.
#include "chart/line_envelope.h"

#include <algorithm>

namespace {

constexpr int kFirstBucket = 8; // points per bucket of the first reduced level
constexpr int kSmallest = 2000; // no level is made coarser than this many points

bool KeyLess(const QCPGraphData& a, double key) {
    return a.key < key;
}

// Each bucket of `size` points of `in` becomes its minimum and maximum, in key order.
QVector<QCPGraphData> Reduce(const QVector<QCPGraphData>& in, int size) {
    QVector<QCPGraphData> out;
    out.reserve(in.size() / size * 2 + 2);
    for (qsizetype start = 0; start < in.size(); start += size) {
        const qsizetype end = std::min<qsizetype>(in.size(), start + size);
        qsizetype lo = start;
        qsizetype hi = start;
        for (qsizetype i = start + 1; i < end; ++i) {
            if (in[i].value < in[lo].value) {
                lo = i;
            }
            if (in[i].value > in[hi].value) {
                hi = i;
            }
        }
        out.append(in[std::min(lo, hi)]);
        if (lo != hi) {
            out.append(in[std::max(lo, hi)]);
        }
    }
    return out;
}

} // namespace

void LineEnvelope::build(const std::vector<kestrane::SpectrumPoint>& points) {
    mLevels.clear();
    QVector<QCPGraphData> all;
    all.reserve(static_cast<qsizetype>(points.size()));
    for (const kestrane::SpectrumPoint& p : points) {
        all.append(QCPGraphData(p.X, p.Y));
    }
    mLevels.push_back(std::move(all));
    if (mLevels.front().size() <= kSmallest) {
        return;
    }
    mLevels.push_back(Reduce(mLevels.front(), kFirstBucket));
    // From there, pairs of buckets (four points) merge into one.
    while (mLevels.back().size() > kSmallest) {
        mLevels.push_back(Reduce(mLevels.back(), 4));
    }
}

QVector<QCPGraphData> LineEnvelope::select(double lo, double hi, int maxPoints) const {
    if (mLevels.empty()) {
        return {};
    }
    const QVector<QCPGraphData>* chosen = &mLevels.back();
    qsizetype first = 0;
    qsizetype last = 0;
    for (const QVector<QCPGraphData>& level : mLevels) {
        first = std::lower_bound(level.begin(), level.end(), lo, KeyLess) - level.begin();
        last = std::lower_bound(level.begin(), level.end(), hi, KeyLess) - level.begin();
        if (last - first <= maxPoints || &level == &mLevels.back()) {
            chosen = &level;
            break;
        }
    }
    first = std::max<qsizetype>(0, first - 1);
    last = std::min<qsizetype>(chosen->size(), last + 1);
    return chosen->mid(first, last - first);
}
