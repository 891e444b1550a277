// The peak of one line: the cases of the search rules, and the window search against a scan
// of the whole spectrum written here straight from the rules.
#include "error.h"
#include "peaks/peak_search.h"
#include "peaks/peak_window.h"
#include "support/sanitized_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrane {
namespace {

using testing::SanitizedScale;

// Both passes over every point, exactly as the rules read.
std::optional<std::size_t> FullScanPeak(const std::vector<SpectrumPoint>& pts, double lambda,
                                        double tolerance) {
    // The bounds are summed in long double, so a point such as 1.075 can fall inside 1.0 + 0.075
    // even though the double sum rounds onto it.
    const long double lo = static_cast<long double>(lambda) - static_cast<long double>(tolerance);
    const long double hi = static_cast<long double>(lambda) + static_cast<long double>(tolerance);
    // The floor: a sample must lie strictly above −42 to be taken by either pass, so a lone sample
    // of exactly −42 gives no peak.
    double best = -42.0;
    std::optional<std::size_t> found;
    // Nothing compares above this start value, so the window's first sample never counts as rising
    // and a local maximum needs a rise from an earlier sample inside the window.
    double prev = 1.7e308;
    bool prevRising = false;
    // Pass 1 looks for local maxima. For points 0.90…1.10 with λ 1.0 ± 0.075, 0.95 (9) starts the
    // window as not rising, 1.00 (7) falls, 1.05 (8) rises and 1.10 (3) falls, so index 3 is
    // taken.
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const long double x = pts[k].X;
        // A point without a wavelength fails this and the break test too, so it is skipped without
        // ending the loop.
        if (x > lo) {
            const bool rising = pts[k].Y > prev;
            // prevRising is only true after an earlier point was read, so k − 1 is never below 0.
            // The strict > keeps the first of equal maxima, and a plateau ends on its first point
            // because the equal second point is not rising.
            if (prevRising && !rising && pts[k - 1].Y > best) {
                found = k - 1;
                best = pts[k - 1].Y;
            }
            prevRising = rising;
            prev = pts[k].Y;
        }
        // The break comes after the point is read, so the first point past hi still ends a rise. A
        // point exactly on hi is read too and can be taken, and one past hi can never be.
        if (x > hi)
            break;
    }
    // Pass 2 runs only when pass 1 took nothing, and best is then still the floor.
    if (found)
        return found;
    // Here both bounds are strict, so a point exactly on hi that pass 1 could take is left out.
    // The strict > again keeps the earliest of equal heights.
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const long double x = pts[k].X;
        if (lo < x && x < hi && pts[k].Y > best) {
            found = k;
            best = pts[k].Y;
        }
    }
    return found;
}

// One fixture for the search rules, run through both FindPeak and the full scan.
struct PeakCase {
    const char* Name;
    std::vector<SpectrumPoint> Points;
    double Lambda;
    double Tolerance;
    // Empty when neither pass takes a point.
    std::optional<std::size_t> Expected;
};

class PeakSearchTest : public ::testing::TestWithParam<PeakCase> {};

// Holding both searches to one expectation pins down the reference scan as well as the search.
TEST_P(PeakSearchTest, PicksThePointOfTheRules) {
    const PeakCase& c = GetParam();
    EXPECT_EQ(FindPeak(c.Points, c.Lambda, c.Tolerance), c.Expected);
    EXPECT_EQ(FullScanPeak(c.Points, c.Lambda, c.Tolerance), c.Expected);
}

// An empty optional, for cases where no point is taken.
const std::optional<std::size_t> kNone;

INSTANTIATE_TEST_SUITE_P(
    Rules, PeakSearchTest,
    ::testing::Values(
        // The window's first point never qualifies, so (1.05, 8) wins over (0.95, 9).
        PeakCase{"FirstWindowPointNeverQualifies",
                 {{0.90, 5}, {0.95, 9}, {1.00, 7}, {1.05, 8}, {1.10, 3}},
                 1.0,
                 0.075,
                 3},
        PeakCase{"EqualMaximaShorterWavelength",
                 {{1.0, 1}, {1.01, 5}, {1.02, 2}, {1.03, 5}, {1.04, 1}},
                 1.02,
                 0.075,
                 1},
        PeakCase{"HigherLaterMaximumWins",
                 {{1.0, 1}, {1.01, 5}, {1.02, 2}, {1.03, 6}, {1.04, 1}},
                 1.02,
                 0.075,
                 3},
        PeakCase{"FlatTopFirstPoint",
                 {{1.0, 1}, {1.01, 5}, {1.02, 5}, {1.03, 2}, {1.04, 1}},
                 1.02,
                 0.075,
                 1},
        PeakCase{"RisingThroughWindowPass2TakesLastInside",
                 {{0.9, 1}, {0.95, 2}, {1.0, 3}, {1.05, 4}, {1.1, 5}},
                 1.0,
                 0.075,
                 3},
        PeakCase{"PointAtLoNeverTaken", {{0.5, 1}, {0.75, 100}, {1.5, 1}}, 1.0, 0.25, kNone},
        // 1.0 + 0.075 in extended precision lies above the double 1.075.
        PeakCase{
            "PointNearHiInsideByExtendedSum", {{0.5, 1}, {1.075, 100}, {1.2, 1}}, 1.0, 0.075, 1},
        PeakCase{"PointAt337125InsideByExtendedSum",
                 {{336.9, 1}, {337.125, 100}, {337.3, 1}},
                 337.05,
                 0.075,
                 1},
        PeakCase{
            "PointAtExactHiTakenInPass1", {{0.9, 1}, {1.2, 2}, {1.5, 10}, {2.0, 1}}, 1.25, 0.25, 2},
        PeakCase{
            "PointAtExactHiNotInPass2", {{0.9, 1}, {1.2, 3}, {1.5, 10}, {2.0, 20}}, 1.25, 0.25, 1},
        PeakCase{"SinglePointTakenByPass2", {{0.5, 1}, {1.0, 7}, {1.5, 1}}, 1.0, 0.075, 1},
        PeakCase{"SinglePointAtFloorNotTaken", {{0.5, 1}, {1.0, -42}, {1.5, 1}}, 1.0, 0.075, kNone},
        PeakCase{"MaximumAtFloorNotTakenFallsBack",
                 {{0.9, -50}, {0.95, -45}, {1.0, -42}, {1.02, -43}, {1.05, -41}, {1.1, -40}},
                 1.0,
                 0.075,
                 4},
        PeakCase{"EmptyWindow", {{0.5, 1}, {1.5, 1}}, 1.0, 0.075, kNone},
        PeakCase{"NoPoints", {}, 1.0, 0.075, kNone},
        PeakCase{"LastPointNeverQualifiesInPass1", {{0.95, 1}, {1.0, 2}, {1.05, 9}}, 1.0, 0.075, 2},
        PeakCase{"PointsWithoutWavelengthNeverTaken",
                 {{0.9, 1}, {0.95, 2}, {1.0, 9}, {std::nan(""), 50}, {std::nan(""), 1}},
                 1.0,
                 0.075,
                 2},
        PeakCase{"ZeroToleranceFindsNothing", {{0.9, 1}, {1.0, 5}, {1.1, 1}}, 1.0, 0.0, kNone},
        PeakCase{
            "NegativeToleranceFindsNothing", {{0.9, 1}, {1.0, 5}, {1.1, 1}}, 1.0, -0.2, kNone}),
    [](const auto& info) { return std::string(info.param.Name); });

// FirstPointAbove gives the index of the first point whose X is strictly above the bound, so the
// two points at 2 are passed over for a bound of 2.
TEST(PeakSearchWindow, BisectionFindsFirstPointAbove) {
    const std::vector<SpectrumPoint> pts{{1, 0}, {2, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(FirstPointAbove(pts, 0.5L), 0U);
    EXPECT_EQ(FirstPointAbove(pts, 2.0L), 3U);
    EXPECT_EQ(FirstPointAbove(pts, 1.5L), 1U);
    // With no point above the bound it gives the point count, 4 here.
    EXPECT_EQ(FirstPointAbove(pts, 3.0L), 4U);
}

// The guess from even spacing must never change the answer, however uneven the spacing.
TEST(PeakSearchWindow, FirstPointAboveMatchesLinearCountOnUnevenSpectra) {
    // A fixed seed makes every failing trial reproducible from its printed number.
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < SanitizedScale(2000, 500); ++trial) {
        std::vector<SpectrumPoint> pts;
        double x = -5;
        // At least one point, so n − 1 below is a valid index.
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 300)(rng);
        for (std::size_t i = 0; i < n; ++i) {
            const int jump = std::uniform_int_distribution<int>(0, 20)(rng);
            // The steps are never negative, so X never decreases.
            x += jump == 20 ? 1000.0 : jump == 0 ? 0.0 : 0.001 * jump; // clusters and gaps
            pts.push_back({x, 0});
        }
        for (int j = 0; j < 20; ++j) {
            // Bounds on a sample's own X, then moved by −1e−4, 0 or +1e−4 by j % 3, land just
            // below, exactly on and just above samples.
            long double lo = pts[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)].X;
            lo += (j % 3 - 1) * 1e-4L;
            // The first two bounds lie below and above every point, where the answers must be 0
            // and n.
            if (j == 0)
                lo = -1e9L;
            if (j == 1)
                lo = 1e9L;
            std::size_t expected = 0;
            // The linear count uses the same strict test in long double as the bisection.
            while (expected < n && !(static_cast<long double>(pts[expected].X) > lo))
                ++expected;
            ASSERT_EQ(FirstPointAbove(pts, lo), expected)
                << trial << " " << static_cast<double>(lo);
        }
    }
}

// Random spectra on a coarse grid, so that many points land exactly on lo or hi, with ties
// in X and Y, plateaus and values around the floor; lines placed on points, between points,
// at the grid edges and outside the spectrum.
TEST(PeakSearchWindow, MatchesFullScanOnRandomSpectra) {
    std::mt19937_64 rng(20261212);
    // A zero tolerance leaves no open window, so both searches must find nothing for it.
    const double tolerances[] = {0.075, 0.25, 0.5, 1.0, 0.0, 3.0};
    // Counts the comparisons so that the end can check that the loops really ran.
    int compared = 0;
    for (int trial = 0; trial < SanitizedScale(3000, 750); ++trial) {
        // n may be 0, which tests the empty spectrum.
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 60)(rng);
        std::vector<SpectrumPoint> pts;
        // Every X stays on the 0.25 grid, so sums with the tolerances below land exactly on
        // points.
        double x = std::uniform_int_distribution<int>(0, 8)(rng) * 0.25;
        for (std::size_t i = 0; i < n; ++i) {
            x += std::uniform_int_distribution<int>(0, 2)(rng) * 0.25; // equal X happen too
            // Kind 0 copies the last value into a plateau, and kind 1 puts in a NaN on every fifth
            // trial.
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            // The range straddles the floor of −42, so samples at, below and above it all occur.
            double y = std::uniform_int_distribution<int>(-50, 20)(rng);
            if (kind == 0 && !pts.empty())
                y = pts.back().Y; // plateau
            if (kind == 1 && trial % 5 == 0)
                y = std::nan(""); // an intensity that compares false with everything
            pts.push_back({x, y});
        }
        // Points without a wavelength come last in a spectrum and are never looked at.
        if (trial % 7 == 0)
            for (int k = 0; k < 1 + trial % 3; ++k)
                pts.push_back({std::nan(""), 100.0});
        const double tol = tolerances[trial % 6];
        for (int j = 0; j < 12; ++j) {
            // Lines on a 0.125 grid from −0.5 to 20 fall on points, halfway between them and below
            // the first.
            double lambda = std::uniform_int_distribution<int>(-4, 160)(rng) * 0.125;
            // The last line of each trial sits a tolerance above a real point, so that point lies
            // exactly on lo.
            if (j == 11 && n > 0)
                lambda = pts[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)].X + tol;
            ASSERT_EQ(FindPeak(pts, lambda, tol), FullScanPeak(pts, lambda, tol))
                << "trial " << trial << " lambda " << lambda << " tolerance " << tol;
            ++compared;
        }
    }
    // Real wavelengths in nm, where lo and hi rounded to double would differ from the
    // extended bounds.
    for (int trial = 0; trial < SanitizedScale(2000, 500); ++trial) {
        std::vector<SpectrumPoint> pts;
        // Steps of 1 to 3 grid units make X strictly increasing from near 300.
        double x = 300.0 + std::uniform_int_distribution<int>(0, 100)(rng) * 0.005;
        for (int i = 0; i < 200; ++i) {
            x += std::uniform_int_distribution<int>(1, 3)(rng) * 0.005;
            pts.push_back({x, std::uniform_real_distribution<double>(-50, 1000)(rng)});
        }
        for (int j = 0; j < 10; ++j) {
            const SpectrumPoint& p = pts[std::uniform_int_distribution<std::size_t>(0, 199)(rng)];
            // Even j puts the chosen point on hi and odd j on lo, as far as double arithmetic
            // goes.
            const double lambda = (j % 2 == 0) ? p.X - 0.075 : p.X + 0.075;
            ASSERT_EQ(FindPeak(pts, lambda, 0.075), FullScanPeak(pts, lambda, 0.075))
                << "lambda " << lambda;
            ++compared;
        }
    }
    // Full runs give 3000 × 12 + 2000 × 10 = 56000 comparisons and reduced runs 750 × 12 + 500 ×
    // 10 = 14000, so each bound is cleared only when every loop ran.
    EXPECT_GT(compared, SanitizedScale(50000, 12000));
}

// The open window's two ends by bisection against a scan of the whole spectrum, and the search
// on a container column's floats against the search on the same values as points.
TEST(PeakSearchWindow, OpenWindowAndColumnSearchMatchScans) {
    std::mt19937_64 rng(1213);
    for (int trial = 0; trial < SanitizedScale(3000, 750); ++trial) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 60)(rng);
        std::vector<SpectrumPoint> pts;
        std::vector<float> xs, ys;
        double x = std::uniform_int_distribution<int>(0, 8)(rng) * 0.25;
        for (std::size_t i = 0; i < n; ++i) {
            x += std::uniform_int_distribution<int>(0, 2)(rng) * 0.25;
            double y = std::uniform_int_distribution<int>(-50, 20)(rng);
            // Every ninth point, from the fifth on, repeats the last intensity as a plateau.
            if (i % 9 == 4 && !pts.empty())
                y = pts.back().Y;
            pts.push_back({x, y});
        }
        if (trial % 7 == 0)
            for (int k = 0; k < 1 + trial % 3; ++k)
                pts.push_back({std::nan(""), 100.0});
        // The grid X and integer Y convert to float exactly, so the float column must give the
        // same answer as the doubles.
        for (const SpectrumPoint& p : pts) {
            xs.push_back(static_cast<float>(p.X));
            ys.push_back(static_cast<float>(p.Y));
        }
        const peak_window::ColumnSamples column{xs.data(), ys.data(), xs.size()};
        // Tolerances of 0.5, 0.25 and 0.75 are all exact in binary.
        const double tol = trial % 4 == 0 ? 0.5 : 0.25 * (1 + trial % 3);
        for (int j = 0; j < 12; ++j) {
            const double lambda = std::uniform_int_distribution<int>(-4, 160)(rng) * 0.125;
            const auto window =
                peak_window::OpenWindow(peak_window::PointSamples{pts}, lambda, tol);
            std::size_t begin = 0;
            // A NaN wavelength fails the comparison, so with no wavelength above lo this scan runs
            // on to the end of the tail.
            while (begin < pts.size() && !(pts[begin].X > lambda - tol))
                ++begin;
            std::size_t end = begin;
            while (end < pts.size() && pts[end].X < lambda + tol)
                ++end;
            // A window past every wavelength starts where the points without one do.
            ASSERT_EQ(window.Begin, std::min(begin, n)) << trial << " " << lambda;
            // When begin is past every point, end equals begin and both sides count zero points.
            ASSERT_EQ(window.End - window.Begin, end - begin) << trial << " " << lambda;
            // The float column search must pick the same index as the search over the points.
            ASSERT_EQ(peak_window::FindPeakIn(column, lambda, tol), FindPeak(pts, lambda, tol))
                << trial << " " << lambda;
        }
    }
}

} // namespace
} // namespace kestrane
