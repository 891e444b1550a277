// Random orders of the I-V commands on small curves: nothing crashes, a refused derivative
// leaves the chart as it was, and the chart's invariants hold after every step.
#include "error.h"
#include "fit/line_fit.h"
#include "iv/iv_processing.h"
#include "support/sanitized_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kestrane::iv;

namespace {

// Draws one of six sizes with equal odds. 620 fills three of the six slots, so half the curves are
// longer than the 501-sample derivative window. The rest have 0, 3 or 40 points, which lets
// refusals and empty curves come up too.
IVCurve RandomCurve(std::mt19937& random) {
    std::uniform_int_distribution<int> size(0, 5);
    const int sizes[] = {0, 3, 40, 620, 620, 620};
    const int n = sizes[size(random)];
    std::uniform_real_distribution<double> step(0.001, 0.1);
    std::uniform_real_distribution<double> value(-5, 5);
    IVCurve c;
    // Titles are "c" plus a number below 100, so two curves in one chart can share a title.
    c.Title = std::to_string(random() % 100);
    c.Title.insert(0, 1, 'c');
    // X starts anywhere in [-5, 5) and grows by a positive step at each point, so every curve is
    // loaded in strictly rising X, which CheckInvariants then demands of every later command.
    double x = value(random);
    for (int i = 0; i < n; ++i) {
        x += step(random);
        // Y is a noisy copy of x, so curves rise on average but are jagged.
        c.Points.push_back({x, value(random) + x});
    }
    return c;
}

// Invariants that must hold after any command. The stage is one of the known stages: at most
// kStageCompared, or kStageNone.
void CheckInvariants(const kestrane::fit::SeriesModel& chart, const ProcessingState& state) {
    const std::uint8_t stage = state.ProcessingStage;
    ASSERT_TRUE(stage <= kStageCompared || stage == kStageNone) << int(stage);
    for (const IVCurve& c : chart.Items) {
        for (std::size_t i = 1; i < c.Points.size(); ++i) {
            // Equal neighbouring X passes, so only a descent is a fault. This is the order that
            // fitting, trimming and mirroring must keep.
            ASSERT_FALSE(c.Points[i].X < c.Points[i - 1].X) << c.Title << " point " << i;
        }
        // Only fit lines may be drawn as FastLine. A derivative that kept a fit's kind without its
        // tag would fail here.
        if (c.Kind == kestrane::fit::SeriesKind::FastLine) {
            ASSERT_EQ(c.Tag, kIVFitTag);
        }
    }
    // 0.1 is the state's default and 0.0 is what a trim leaves, so any other left cutoff means a
    // command moved it on its own.
    ASSERT_TRUE(state.LeftCutoff == 0.1 || state.LeftCutoff == 0.0);
}

TEST(IVCommandSequences, RandomOrdersKeepTheChartSound) {
    // A fixed seed makes every failing sequence reproducible.
    std::mt19937 random(2024);
    int derived = 0, refused = 0, mirrored = 0, compared = 0;
    // Load, fit, d1, d2, mirror, compare, markers, trim, clear: the later steps of the chain
    // more often, so that sequences get that far.
    std::discrete_distribution<int> pick({2, 1, 1, 3, 3, 3, 1, 1, 1});
    for (int run = 0; run < kestrane::testing::SanitizedScale(60, 30); ++run) {
        kestrane::fit::SeriesModel chart;
        // Every run starts from an empty chart and a fresh state, then applies 25 random commands.
        ProcessingState state;
        for (int step = 0; step < 25; ++step) {
            const int command = pick(random);
            // The stage before the command lets the refused derivative, mirror and compare
            // branches check the gate they passed through.
            const std::uint8_t stageBefore = state.ProcessingStage;
            switch (command) {
            case 0:
                chart.AppendAutoColor(RandomCurve(random));
                break;
            case 1:
                // '.' is the decimal separator used in the fit lines' titles.
                FitAllCurves(chart, state, '.');
                break;
            case 2:
            case 3: {
                // The count is taken first because a refused derivative must leave exactly this
                // many curves.
                const std::size_t count = chart.Count();
                try {
                    // Command 2 asks for the first derivative and command 3 for the second.
                    DifferentiateAll(chart, state, command == 2 ? 1 : 2);
                    // A derivation of an empty chart changes nothing, so it is not counted as
                    // reaching the command.
                    derived += count > 0 ? 1 : 0;
                } catch (const kestrane::Error&) {
                    // A refusal, for example a curve shorter than the window, must happen before
                    // any curve or the stage changes.
                    ASSERT_EQ(chart.Count(), count);
                    ASSERT_EQ(state.ProcessingStage, stageBefore);
                    ++refused;
                }
                break;
            }
            case 4:
                // MirrorAll reports true only when it ran, and it may run only straight after the
                // second derivative.
                if (MirrorAll(chart, state)) {
                    ASSERT_EQ(stageBefore, kStageSecondDerivative);
                    ++mirrored;
                }
                break;
            case 5:
                // Comparison runs only on mirrored curves, and it appends the reference curve
                // last.
                if (CompareWithTheory(chart, state)) {
                    ASSERT_EQ(stageBefore, kStageMirrored);
                    ASSERT_EQ(chart.Items.back().Title, "Theory");
                    ++compared;
                }
                break;
            case 6:
                state.ShowCutoffs = !state.ShowCutoffs;
                break;
            case 7: {
                std::uniform_real_distribution<double> limit(-6, 60);
                // The limits may come in either order and may lie outside the data. TrimAll
                // returns false and does nothing while the markers are hidden (command 6 toggles
                // them).
                TrimAll(chart, state, limit(random), limit(random));
                // Whatever the trim left, the cutoff fractions go back to 0.1 and 0.9, so the next
                // trim again starts from those marker positions.
                state.LeftCutoff = 0.1;
                state.RightCutoff = 0.9;
                break;
            }
            default:
                // Clear empties the chart but leaves the state, including its stage, as it was.
                chart.Clear();
                break;
            }
            CheckInvariants(chart, state);
        }
    }
    // The sequences must reach every command, not only the refusals.
    EXPECT_GT(derived, 5);
    // Refusals are counted apart so that a run made only of refusals cannot pass as coverage.
    EXPECT_GT(refused, 5);
    EXPECT_GT(mirrored, 2);
    EXPECT_GT(compared, 1);
}

} // namespace
