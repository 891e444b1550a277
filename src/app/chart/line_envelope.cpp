// Building and cutting the envelope levels.
#include "chart/line_envelope.h"

#include <algorithm>

namespace {

constexpr int kFirstBucket = 8; // points per bucket of the first reduced level
// A line of at most this many points gets no reduced levels, and building stops at the first level
// that is no longer than this.
constexpr int kSmallest = 2000; // no level is made coarser than this many points

// The comparator for std::lower_bound over a level. It relies on each level being in ascending key
// order, which Reduce keeps when its input is already sorted by key.
bool KeyLess(const QCPGraphData& a, double key) {
    return a.key < key;
}

// Each bucket of `size` of the `count` points `at(i)` becomes its minimum and maximum, in key
// order.
template <typename At> QVector<QCPGraphData> Reduce(qsizetype count, int size, At at) {
    QVector<QCPGraphData> out;
    // Each bucket gives at most two points. The division rounds down, so the +2 covers a partial
    // last bucket: 10 points in buckets of 4 give 10/4*2+2 = 6, which is three buckets of two.
    out.reserve(count / size * 2 + 2);
    for (qsizetype start = 0; start < count; start += size) {
        const qsizetype end = std::min<qsizetype>(count, start + size);
        QCPGraphData lo = at(start);
        QCPGraphData hi = lo;
        qsizetype loAt = start;
        qsizetype hiAt = start;
        for (qsizetype i = start + 1; i < end; ++i) {
            const QCPGraphData d = at(i);
            if (d.value < lo.value) {
                lo = d;
                loAt = i;
            }
            if (d.value > hi.value) {
                hi = d;
                hiAt = i;
            }
        }
        // The extreme with the smaller index goes first, so the output stays in key order. Values
        // 3, 1, 5 give lo at index 1 and hi at index 2, so 1 then 5 is written. A flat or
        // one-point bucket has loAt == hiAt and writes a single point.
        out.append(loAt <= hiAt ? lo : hi);
        if (loAt != hiAt) {
            out.append(loAt <= hiAt ? hi : lo);
        }
    }
    return out;
}

} // namespace

QCPGraphData LineEnvelope::at(std::size_t i) const {
    const kestrane::SpectrumPoint p = mPoints.Point(i);
    return {p.X, p.Y};
}

// A binary search by X that reads points through Point(i), so only about log2(n) points are
// decoded. It returns the first index whose X is not below key, or size() when every X is below
// key. It assumes X ascends.
qsizetype LineEnvelope::lowerBound(double key) const {
    std::size_t first = 0;
    std::size_t count = mPoints.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (mPoints.Point(first + half).X < key) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return static_cast<qsizetype>(first);
}

void LineEnvelope::build(const kestrane::SharedPoints<kestrane::SpectrumPoint>& points) {
    mPoints = points;
    mLevels.clear();
    const auto n = static_cast<qsizetype>(mPoints.size());
    // Without levels, select always cuts the line's own points.
    if (n <= kSmallest) {
        return;
    }
    mLevels.push_back(
        Reduce(n, kFirstBucket, [this](qsizetype i) { return at(static_cast<std::size_t>(i)); }));
    // From there, pairs of buckets (four points) merge into one.
    while (mLevels.back().size() > kSmallest) {
        // Reduce runs to completion before push_back, so `finer` is read only while it still
        // refers to a live element. Each pass turns four points into at most two: 1,000,000 points
        // give at most 250,000, then 125,000, 62,500 and so on, down to at most 1,953.
        const QVector<QCPGraphData>& finer = mLevels.back();
        mLevels.push_back(Reduce(finer.size(), 4, [&finer](qsizetype i) { return finer[i]; }));
    }
}

QVector<QCPGraphData> LineEnvelope::full() const {
    QVector<QCPGraphData> all;
    all.reserve(static_cast<qsizetype>(mPoints.size()));
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        all.append(at(i));
    }
    return all;
}

QVector<QCPGraphData> LineEnvelope::select(double lo, double hi, int maxPoints) const {
    if (mPoints.empty()) {
        return {};
    }
    qsizetype first = lowerBound(lo);
    qsizetype last = lowerBound(hi);
    // lowerBound(hi) leaves out a point lying exactly at hi. Widening by one on each side takes it
    // back in and carries the line past both edges of the view.
    if (last - first <= maxPoints || mLevels.empty()) {
        first = std::max<qsizetype>(0, first - 1);
        last = std::min<qsizetype>(static_cast<qsizetype>(mPoints.size()), last + 1);
        QVector<QCPGraphData> cut;
        cut.reserve(last - first);
        for (qsizetype i = first; i < last; ++i) {
            cut.append(at(static_cast<std::size_t>(i)));
        }
        return cut;
    }
    const QVector<QCPGraphData>* chosen = &mLevels.back();
    // Levels are stored finest first, so the first one that fits is the finest that fits. The last
    // level is chosen even when it holds too many points.
    for (const QVector<QCPGraphData>& level : mLevels) {
        first = std::lower_bound(level.begin(), level.end(), lo, KeyLess) - level.begin();
        last = std::lower_bound(level.begin(), level.end(), hi, KeyLess) - level.begin();
        if (last - first <= maxPoints || &level == &mLevels.back()) {
            chosen = &level;
            break;
        }
    }
    // The same one-point widening as above, clamped to the chosen level.
    first = std::max<qsizetype>(0, first - 1);
    last = std::min<qsizetype>(chosen->size(), last + 1);
    return chosen->mid(first, last - first);
}
