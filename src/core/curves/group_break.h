// Where the cold group should end: the split of a Boltzmann plot into two straight segments
// with the least total squared residual, as a hint beside the user's own group ranges.
#pragma once

#include "curves/curves_chart_operations.h"
#include "curves/temperature_results.h"

#include <vector>

namespace kestrane {

inline constexpr int kMinGroupPoints = 3; // two points always fit exactly

struct GroupBreak {
    bool Found = false;
    GroupRange Cold;        // 1 … k
    GroupRange Hot;         // k + 1 … N
    double ResidualSum = 0; // Σ over both segments (and every curve) of the squared residuals
};

// Tries every k with at least minPoints points (not left out) in each group; N is the point
// count of the shortest curve, so the groups fit every curve. Each segment has its own
// least-squares line; the residuals of all curves add up. Ties go to the smaller k. Not
// Found when no split leaves each group enough points.
GroupBreak SuggestGroupBreak(const std::vector<std::vector<BoltzmannPoint>>& curves,
                             const LineExclusion& excluded = {}, int minPoints = kMinGroupPoints);

// Σ (y − ŷ)² of the least-squares line through the points (0 for fewer than three).
double LineResidualSum(const std::vector<BoltzmannPoint>& points);

} // namespace kestrane
