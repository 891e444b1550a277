// The two-segment split of a Boltzmann plot.
#include "curves/group_break.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane {

double LineResidualSum(const std::vector<BoltzmannPoint>& points) {
    if (points.size() < 3) {
        return 0;
    }
    const auto n = static_cast<double>(points.size());
    double sx = 0, sy = 0;
    for (const BoltzmannPoint& p : points) {
        sx += p.X;
        sy += p.Y;
    }
    const double xm = sx / n, ym = sy / n;
    double sxx = 0, sxy = 0, syy = 0;
    for (const BoltzmannPoint& p : points) {
        sxx += (p.X - xm) * (p.X - xm);
        sxy += (p.X - xm) * (p.Y - ym);
        syy += (p.Y - ym) * (p.Y - ym);
    }
    if (sxx == 0) {
        return syy;
    }
    return std::max(0.0, syy - sxy * sxy / sxx);
}

GroupBreak SuggestGroupBreak(const std::vector<std::vector<BoltzmannPoint>>& curves,
                             const LineExclusion& excluded, int minPoints) {
    GroupBreak best;
    if (curves.empty()) {
        return best;
    }
    std::size_t n = curves.front().size();
    for (const auto& c : curves) {
        n = std::min(n, c.size());
    }
    best.ResidualSum = std::numeric_limits<double>::infinity();
    std::vector<BoltzmannPoint> cold, hot;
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
    if (!best.Found) {
        best.ResidualSum = 0;
    }
    return best;
}

} // namespace kestrane
