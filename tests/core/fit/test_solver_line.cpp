// The stack-only two-column fit against the linked ALGLIB solver it stands in for: every line
// it takes must come out bit for bit as the solver's (slope, intercept, mean relative error,
// success), since all three are written with full digits. Compared at run time, so the check
// holds for whatever solver build and processor the tests run on.
#include "fit/straight_line.h"
#include "two_threads.h"

#include "support/sanitized_scale.h"

#include "error.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kestrane::fit;

namespace {

// What one path made of the points: its line in full digits, or its refusal, or its error.
template <class Fit> std::string Outcome(const PointArray& points, Fit fit) {
    FittedLine line{-1, -1, -1};
    try {
        if (!fit(points, line)) {
            return "no line";
        }
    } catch (const kestrane::Error& e) {
        return std::string("error: ") + e.what();
    }
    char text[256];
    std::snprintf(text, sizeof text, "slope %a intercept %a err %a", line.Slope, line.Intercept,
                  line.Err);
    return text;
}

// Empty when FitLine and the solver agree to the bit, errors included; otherwise both.
std::string Mismatch(const PointArray& points) {
    const std::string solver = Outcome(points, FitLineBySolver);
    const std::string ours = Outcome(points, FitLine);
    return solver == ours ? std::string() : solver + " | " + ours;
}

bool TakenQuickly(const PointArray& points) {
    FittedLine line;
    return FitLineTwoColumns(points.data(), points.size(), line);
}

struct HardCase {
    const char* name;
    PointArray points;
    bool quick; // whether the two-column path may answer it itself
};

PointArray Ramp(std::size_t n, float x0, float dx, float y0, float dy) {
    PointArray p(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = {x0 + dx * static_cast<float>(i), y0 + dy * static_cast<float>(i)};
    }
    return p;
}

PointArray UlpApart(float x, std::size_t n) {
    PointArray p(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = {x, static_cast<float>(i % 3) - 1};
        x = std::nextafter(x, 2 * x);
    }
    return p;
}

class SolverLineHardCases : public ::testing::TestWithParam<HardCase> {};

TEST_P(SolverLineHardCases, MatchTheSolverToTheBit) {
    const HardCase& c = GetParam();
    EXPECT_EQ(Mismatch(c.points), "");
    EXPECT_EQ(TakenQuickly(c.points), c.quick);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SolverLineHardCases,
    ::testing::Values(
        HardCase{"two_points", {{1.5F, 2}, {3.25F, -7}}, true},
        HardCase{"one_point", {{2, 3}}, false},
        HardCase{"boltzmann", Ramp(14, 18000, 2100, 4.5F, -0.41F), true},
        HardCase{"all_y_zero", Ramp(5, 1, 1, 0, 0), true},
        HardCase{"zeros_and_negatives", {{-2, 0}, {-1, -3}, {0, 0}, {1, 2.5F}, {2, -1}}, true},
        HardCase{"one_x_repeated", {{4, 1}, {4, 2}, {4, 3}}, false},
        HardCase{"two_x_repeated", {{4, 1}, {4, 2}, {5, 3}, {5, 1}}, true},
        HardCase{"x_one_ulp_apart", UlpApart(12345.678F, 6), false},
        HardCase{"x_zero", {{0, 1}, {0, 2}}, false},
        HardCase{"huge_offset", Ramp(9, 3e8F, 64, 1, 1e-3F), false},
        // The solver goes by SVD where the columns differ too much in scale, and its error
        // estimate throws on the last two.
        HardCase{"tiny_x", Ramp(7, 1e-30F, 1e-30F, 2, 1), false},
        HardCase{"denormal_x", Ramp(4, 1e-44F, 1e-44F, 1, -1), false},
        HardCase{"largest_x", {{3e38F, -3e38F}, {-3e38F, 3e38F}, {1e38F, 2}}, false},
        HardCase{"largest_y", {{1, 3e38F}, {2, -3e38F}, {3, 1e38F}}, true},
        HardCase{"denormal_y", {{1, 1e-44F}, {2, -3e-45F}, {3, 1e-45F}, {4, 0}}, true},
        HardCase{"most_points_on_stack", Ramp(kTwoColumnPoints, -3, 0.25F, 7, -0.5F), true},
        HardCase{"beyond_the_stack", Ramp(kTwoColumnPoints + 1, -3, 0.25F, 7, -0.5F), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SolverLine, NonFiniteValuesThrowTheSolversMessageOnBothPaths) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const PointArray& points : {PointArray{{1, 2}, {inf, 3}}, PointArray{{1, nan}, {2, 3}}}) {
        FittedLine line;
        EXPECT_FALSE(FitLineTwoColumns(points.data(), points.size(), line));
        EXPECT_THROW(FitLine(points, line), kestrane::Error);
        EXPECT_THROW(FitLineBySolver(points, line), kestrane::Error);
    }
    FittedLine untouched{1, 2, 3};
    EXPECT_FALSE(FitLine({}, untouched));
    EXPECT_EQ(untouched.Slope, 1);
}

// Kinds of point sets: what Boltzmann plots give, and what strains the arithmetic.
enum class Kind {
    Boltzmann,     // upper-level energies in cm⁻¹ against ln(Iλ/gA)
    NearlySame,    // x a few ulps apart
    FarOffset,     // a narrow spread far from zero
    SmallIntegers, // repeated x, y with zeros and negatives
    TwoPoints,
    WideRange, // magnitudes from 1e-30 to 1e30, either sign
    Count
};

PointArray RandomPoints(Kind kind, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> count(2, 40);
    const std::size_t n = kind == Kind::TwoPoints ? 2 : static_cast<std::size_t>(count(rng));
    PointArray p(n);
    const double t = 3000 + 17000 * unit(rng);
    const double a = -5 + 15 * unit(rng);
    const double offset = std::pow(10.0, 3 + 6 * unit(rng));
    const double spread = offset * std::pow(10.0, -8 + 7 * unit(rng));
    const float base = static_cast<float>(100 + 1e5 * unit(rng));
    for (std::size_t i = 0; i < n; ++i) {
        double x = 0;
        double y = 0;
        switch (kind) {
        case Kind::Boltzmann:
            x = 10000 + 70000 * unit(rng);
            y = a - x / (0.6950348 * t) + 0.05 * (unit(rng) - 0.5);
            break;
        case Kind::NearlySame: {
            float f = base;
            for (int k = static_cast<int>(8 * unit(rng)); k > 0; --k) {
                f = std::nextafter(f, 2 * f);
            }
            x = f;
            y = std::round(4 * unit(rng)) - 2 + 0.1 * unit(rng);
            break;
        }
        case Kind::FarOffset:
            x = offset + spread * unit(rng);
            y = 1 - 1e-4 * (x - offset) + 1e-3 * unit(rng);
            break;
        case Kind::SmallIntegers:
            x = std::round(6 * unit(rng)) - 3;
            y = std::round(6 * unit(rng)) - 3;
            break;
        case Kind::TwoPoints:
            x = 1e4 * (unit(rng) - 0.5);
            y = 10 * (unit(rng) - 0.5);
            break;
        case Kind::WideRange:
        case Kind::Count:
            x = (unit(rng) < 0.5 ? -1 : 1) * std::pow(10.0, 60 * unit(rng) - 30);
            y = (unit(rng) < 0.5 ? -1 : 1) * std::pow(10.0, 60 * unit(rng) - 30);
            break;
        }
        p[i] = {static_cast<float>(x), static_cast<float>(y)};
    }
    return p;
}

// A million seeded sets (20,000 under the sanitizers, which check memory, not bits), shared out
// over both cores: every one the two-column path takes is the solver's to the bit, and it takes
// nearly all that are not ill-conditioned.
TEST(SolverLine, MillionRandomSetsMatchTheSolverToTheBit) {
    constexpr std::size_t kBatches = kestrane::testing::SanitizedScale<std::size_t>(1000, 20);
    constexpr std::size_t kPerBatch = 1000;
    constexpr auto kKinds = static_cast<std::size_t>(Kind::Count);
    std::vector<std::array<std::size_t, kKinds>> taken(kBatches);
    std::vector<std::array<std::size_t, kKinds>> seen(kBatches);
    std::vector<std::string> firstMismatch(kBatches);
    kestrane::ForEachOnTwoThreads(kBatches, 2, 8, [&](std::size_t batch) {
        std::mt19937_64 rng(0x5eed0000 + batch);
        taken[batch].fill(0);
        seen[batch].fill(0);
        for (std::size_t i = 0; i < kPerBatch; ++i) {
            const auto kind = static_cast<Kind>(i % kKinds);
            const PointArray points = RandomPoints(kind, rng);
            const std::string mismatch = Mismatch(points);
            if (!mismatch.empty() && firstMismatch[batch].empty()) {
                firstMismatch[batch] = "batch " + std::to_string(batch) + " set " +
                                       std::to_string(i) + ": " + mismatch;
            }
            ++seen[batch][static_cast<std::size_t>(kind)];
            taken[batch][static_cast<std::size_t>(kind)] += TakenQuickly(points) ? 1 : 0;
        }
    });
    std::array<std::size_t, kKinds> takenAll{};
    std::array<std::size_t, kKinds> seenAll{};
    for (std::size_t b = 0; b < kBatches; ++b) {
        ASSERT_EQ(firstMismatch[b], "");
        for (std::size_t k = 0; k < kKinds; ++k) {
            takenAll[k] += taken[b][k];
            seenAll[k] += seen[b][k];
        }
    }
    const auto share = [&](Kind k) {
        const auto i = static_cast<std::size_t>(k);
        return static_cast<double>(takenAll[i]) / static_cast<double>(seenAll[i]);
    };
    // What the command runs fit goes the short way; what strains it partly goes to the solver.
    // (A few Boltzmann and two-point sets have two x close together.) The far-offset sets
    // straddle the solver's switch to SVD, so both paths are held to it there.
    EXPECT_GT(share(Kind::Boltzmann), 0.999);
    EXPECT_GT(share(Kind::TwoPoints), 0.999);
    EXPECT_GT(share(Kind::SmallIntegers), 0.9);
    EXPECT_GT(share(Kind::FarOffset), 0.05);
    EXPECT_LT(share(Kind::FarOffset), 0.5);
}

} // namespace
