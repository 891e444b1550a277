// The suggested cold/hot split of a two-slope Boltzmann plot.
#include "curves/group_break.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrane {
namespace {

// Points 1 … n at F = 50 i; slope −1/200 up to point `knee`, then −1/900 after a small step
// down (so that the knee point belongs to one segment only); a small alternating wobble
// keeps every segment from fitting exactly.
std::vector<BoltzmannPoint> TwoSlopes(int n, int knee, double wobble) {
    std::vector<BoltzmannPoint> points;
    const double kneeF = 50.0 * knee;
    for (int i = 1; i <= n; ++i) {
        const double F = 50.0 * i;
        const double y = F <= kneeF ? -F / 200 : -kneeF / 200 - 0.05 - (F - kneeF) / 900;
        points.push_back({F, y + (i % 2 == 0 ? wobble : -wobble), i});
    }
    return points;
}

struct BreakCase {
    int n, knee;
    double wobble;
};

class GroupBreakKnee : public ::testing::TestWithParam<BreakCase> {};

TEST_P(GroupBreakKnee, SplitsAtTheKnee) {
    const BreakCase& c = GetParam();
    const GroupBreak b = SuggestGroupBreak({TwoSlopes(c.n, c.knee, c.wobble)});
    ASSERT_TRUE(b.Found);
    EXPECT_EQ(b.Cold, (GroupRange{1, c.knee}));
    EXPECT_EQ(b.Hot, (GroupRange{c.knee + 1, c.n}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupBreakKnee,
                         ::testing::Values(BreakCase{23, 9, 0}, BreakCase{23, 9, 0.01},
                                           BreakCase{24, 5, 0.005}, BreakCase{12, 3, 0.002},
                                           BreakCase{12, 9, 0.002}));

TEST(GroupBreak, ResidualIsTheSumOfBothSegments) {
    const auto curve = TwoSlopes(12, 6, 0.01);
    const GroupBreak b = SuggestGroupBreak({curve});
    ASSERT_TRUE(b.Found);
    const std::vector<BoltzmannPoint> cold(curve.begin(), curve.begin() + b.Cold.To);
    const std::vector<BoltzmannPoint> hot(curve.begin() + b.Cold.To, curve.end());
    EXPECT_NEAR(b.ResidualSum, LineResidualSum(cold) + LineResidualSum(hot), 1e-15);
    EXPECT_GT(b.ResidualSum, 0);
    EXPECT_LT(b.ResidualSum, 12 * 0.01 * 0.01);
}

TEST(GroupBreak, AllCurvesVoteAndLeftOutLinesDoNotCount) {
    // One curve bends at 6, a second, shorter one at 6 too but with a wild point at line 3.
    auto a = TwoSlopes(14, 6, 0.001);
    auto b = TwoSlopes(13, 6, 0.001);
    b[2].Y += 0.5;
    const GroupBreak both = SuggestGroupBreak({a, b});
    ASSERT_TRUE(both.Found);
    EXPECT_EQ(both.Hot.To, 13); // the shortest curve bounds the hot group
    LineExclusion out;
    out.Exclude(3);
    const GroupBreak clean = SuggestGroupBreak({a, b}, out);
    ASSERT_TRUE(clean.Found);
    EXPECT_EQ(clean.Cold, (GroupRange{1, 6}));
    EXPECT_LT(clean.ResidualSum, both.ResidualSum);
}

TEST(GroupBreak, TooFewPoints) {
    EXPECT_FALSE(SuggestGroupBreak({}).Found);
    EXPECT_FALSE(SuggestGroupBreak({TwoSlopes(5, 2, 0)}).Found);
    EXPECT_TRUE(SuggestGroupBreak({TwoSlopes(6, 3, 0)}).Found);
    LineExclusion out;
    out.Exclude(1);
    EXPECT_FALSE(SuggestGroupBreak({TwoSlopes(6, 3, 0)}, out).Found);
}

} // namespace
} // namespace kestrane
