// The two-segment split of a Boltzmann plot.
#include "curves/group_break.h"

#include "fit/straight_line.h"

#include <algorithm>
#include <limits>

namespace kestrane {

double LineResidualSum(const std::vector<BoltzmannPoint>& points) {
    // Fewer than three points returns 0 outright, without summing.
    if (points.size() < 3) {
        return 0;
    }
    return fit::SumsAboutMeans(
               points.size(), [&](std::size_t i) { return points[i].X; },
               [&](std::size_t i) { return points[i].Y; })
        .ResidualFromSums();
}

GroupBreak SuggestGroupBreak(const std::vector<std::vector<BoltzmannPoint>>& curves,
                             const LineExclusion& excluded, int minPoints) {
    GroupBreak best;
    if (curves.empty()) {
        return best;
    }
    // N is the shortest curve's length, so points of longer curves past N fall in neither group.
    std::size_t n = curves.front().size();
    for (const auto& c : curves) {
        n = std::min(n, c.size());
    }
    // Starting at infinity lets the first split with enough points win; the strict < below keeps
    // the smaller k on a tie.
    best.ResidualSum = std::numeric_limits<double>::infinity();
    std::vector<BoltzmannPoint> cold, hot;
    // k is the cold group's size before exclusion: k = 3 puts indices 0 to 2 (points 1 to 3) cold
    // and indices 3 to N − 1 hot.
    for (std::size_t k = 1; k < n; ++k) {
        double total = 0;
        bool enough = true;
        for (const auto& curve : curves) {
            cold.clear();
            hot.clear();
            for (std::size_t i = 0; i < n; ++i) {
                if (!excluded.Excludes(curve[i].LineRow)) {
                    (i < k ? cold : hot).push_back(curve[i]);
                }
            }
            // One curve with too few kept points rules this k out for all curves, since one pair
            // of ranges must serve every curve.
            if (static_cast<int>(cold.size()) < minPoints ||
                static_cast<int>(hot.size()) < minPoints) {
                enough = false;
                break;
            }
            total += LineResidualSum(cold) + LineResidualSum(hot);
        }
        if (enough && total < best.ResidualSum) {
            best.Found = true;
            best.ResidualSum = total;
            best.Cold = {1, static_cast<int>(k)};
            best.Hot = {static_cast<int>(k) + 1, static_cast<int>(n)};
        }
    }
    // Without any split the sum goes back to 0 instead of staying infinite.
    if (!best.Found) {
        best.ResidualSum = 0;
    }
    return best;
}

} // namespace kestrane
