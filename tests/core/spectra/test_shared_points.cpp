// Shared points: copies share one buffer until one of them writes, and a write never shows in
// another copy (an undo step must keep what it saw).
#include "spectra/spectrum.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(SharedPoints, CopiesShareUntilOneWrites) {
    Spectrum a;
    a.Points = {{1, 10}, {2, 20}};
    const Spectrum kept = a;
    EXPECT_TRUE(kept.Points.SharesWith(a.Points));

    a.Points.Edit()[1].Y = 99;
    EXPECT_FALSE(kept.Points.SharesWith(a.Points));
    EXPECT_EQ(kept.Points[1].Y, 20);
    EXPECT_EQ(a.Points[1].Y, 99);

    Spectrum b = a;
    b.Points.push_back({3, 30});
    EXPECT_EQ(a.Points.size(), 2U);
    EXPECT_EQ(b.Points.size(), 3U);

    Spectrum c = a;
    c.SetPointsInReadingOrder({{5, 1}, {4, 2}});
    EXPECT_EQ(a.Points[0].X, 1);
    EXPECT_EQ(c.Points[0].X, 4);
}

TEST(SharedPoints, AnUnsharedBufferIsChangedInPlace) {
    Spectrum a;
    a.Points = {{1, 10}};
    const SpectrumPoint* before = a.Points.data();
    a.Points.Edit()[0].Y = 5;
    EXPECT_EQ(a.Points.data(), before);
    a.Points.clear();
    EXPECT_TRUE(a.Points.empty());
    EXPECT_EQ(a.Points.begin(), a.Points.end());
    const std::vector<SpectrumPoint>& view = a.Points;
    EXPECT_TRUE(view.empty());
}

} // namespace
} // namespace kestrane
