// The vector kernels of the band model: every instruction set gives the bits of the plain
// loops written out in the order the header states, on lengths with and without a tail.
#include "bands/band_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kestrane::bands {
namespace {

// Fills n values from a fixed seed, so every run and every kernel sees the same data. Each value
// is a uniform draw in [−1, 1) times 2^e, with e from −20 to 19. The exponent comes from the same
// engine, drawn between the uniform draws.
std::vector<double> Random(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<double> v(n);
    for (double& x : v) {
        // Spread over many magnitudes, so that a changed order of additions shows.
        x = uniform(random) * std::ldexp(1.0, static_cast<int>(random() % 40) - 20);
    }
    return v;
}

// All three instruction sets. Each test skips any that MomentKernelSupported reports as
// unavailable, so the comparisons cover only what this processor can run.
const MomentKernel kKernels[] = {MomentKernel::Plain, MomentKernel::Avx2, MomentKernel::Avx512};

// The parameter is a length: the nodes of the convolution, the elements of the dot product, the
// lines of the moment and placing tests, or the samples of the exponential.
class BandKernels : public testing::TestWithParam<std::size_t> {};

TEST_P(BandKernels, ConvolutionIsTheStatedOrderOfSums) {
    const std::size_t nodes = GetParam();
    // Odd and even tap counts: the AVX-512 form takes the taps in pairs.
    for (const std::size_t taps : {1, 2, 7, 8}) {
        // Rows of kMoments values. Node i reads rows i to i + taps − 1, so nodes + taps − 1 rows
        // are needed; for example, 37 nodes and 8 taps take 44 rows.
        const std::vector<double> sums = Random((nodes + taps - 1) * kMoments, 1);
        std::vector<std::vector<double>> kernels = {
            Random(taps * kMoments, 2), Random(taps * kMoments, 3), Random(taps * kMoments, 4)};
        const double* k[3] = {kernels[0].data(), kernels[1].data(), kernels[2].data()};
        // One to three kernel sets are convolved in one call over the same sums.
        for (std::size_t count = 1; count <= 3; ++count) {
            for (MomentKernel kernel : kKernels) {
                if (!MomentKernelSupported(kernel)) {
                    continue;
                }
                std::vector<std::vector<double>> out(3, std::vector<double>(nodes));
                double* o[3] = {out[0].data(), out[1].data(), out[2].data()};
                ConvolveMomentsWith(kernel, sums.data(), k, count, taps, nodes, o);
                for (std::size_t j = 0; j < count; ++j) {
                    for (std::size_t i = 0; i < nodes; ++i) {
                        // The reference: each moment lane sums its taps in order t = 0, 1, …, and
                        // the four lanes are then added as two pairs. EXPECT_EQ demands the same
                        // bits, with no tolerance.
                        double lane[kMoments] = {};
                        for (std::size_t t = 0; t < taps; ++t) {
                            for (std::size_t m = 0; m < kMoments; ++m) {
                                lane[m] += sums[(i + t) * kMoments + m] * k[j][t * kMoments + m];
                            }
                        }
                        EXPECT_EQ(out[j][i], (lane[0] + lane[1]) + (lane[2] + lane[3]))
                            << "kernel " << static_cast<int>(kernel) << " set " << j << " at " << i
                            << ", " << taps << " taps";
                    }
                }
            }
        }
    }
}

TEST_P(BandKernels, DotProductIsTheStatedOrderOfSums) {
    const std::size_t n = GetParam();
    const std::vector<double> a = Random(n, 5);
    const std::vector<double> b = Random(n, 6);
    double lanes[16] = {};
    // Whole blocks of 16. For n = 37 that is 32, and the last 5 products are added one by one
    // after the lanes are combined; for n = 3 every lane stays zero.
    const std::size_t whole = n / 16 * 16;
    for (std::size_t i = 0; i < whole; ++i) {
        lanes[i % 16] += a[i] * b[i];
    }
    // Lane L of vector q is running sum 4q + L: the vectors pairwise, then the lanes.
    double v[4];
    for (std::size_t l = 0; l < 4; ++l) {
        v[l] = (lanes[l] + lanes[4 + l]) + (lanes[8 + l] + lanes[12 + l]);
    }
    double expected = (v[0] + v[1]) + (v[2] + v[3]);
    // The tail is added to the combined block sum in index order.
    for (std::size_t i = whole; i < n; ++i) {
        expected += a[i] * b[i];
    }
    for (MomentKernel kernel : kKernels) {
        if (MomentKernelSupported(kernel)) {
            EXPECT_EQ(DotWith(kernel, a.data(), b.data(), n), expected)
                << "kernel " << static_cast<int>(kernel);
        }
    }
}

// Each line adds c·(1, d, d²/2, d³/6) into the kMoments slots at its node's offset.
TEST_P(BandKernels, MomentsAddInLineOrderOnRepeatedNodes) {
    const std::size_t lines = GetParam();
    constexpr std::size_t kNodes = 5;
    const std::vector<double> delta = Random(lines, 7);
    std::vector<std::vector<double>> coef;
    std::vector<std::vector<std::size_t>> offset(4, std::vector<std::size_t>(lines));
    for (std::size_t s = 0; s < 4; ++s) {
        coef.push_back(Random(lines, 8 + static_cast<unsigned>(s)));
        for (std::size_t i = 0; i < lines; ++i) {
            // Nodes visited again and out of order, each set in its own.
            offset[s][i] = ((i * 3 + s) % kNodes) * kMoments;
        }
    }
    const double* c[4] = {coef[0].data(), coef[1].data(), coef[2].data(), coef[3].data()};
    // Each set on nodes of its own, and all on the first set's nodes (one amplitude).
    for (const bool shared : {false, true}) {
        const std::size_t* o[4] = {offset[0].data(), offset[1].data(), offset[2].data(),
                                   offset[3].data()};
        if (shared) {
            // Every set reads set 0's offsets, so all sets write the same node positions.
            o[1] = o[2] = o[3] = o[0];
        }
        for (std::size_t sets = 1; sets <= 4; ++sets) {
            // Both the expected and the kernel buffers start at 0.25, so a kernel that overwrote
            // instead of adding would differ.
            std::vector<std::vector<double>> expected(sets,
                                                      std::vector<double>(kNodes * kMoments, 0.25));
            for (std::size_t s = 0; s < sets; ++s) {
                for (std::size_t i = 0; i < lines; ++i) {
                    const double d = delta[i];
                    const double powers[kMoments] = {1, d, d * d * 0.5, d * d * d * (1.0 / 6)};
                    for (std::size_t m = 0; m < kMoments; ++m) {
                        expected[s][o[s][i] + m] += c[s][i] * powers[m];
                    }
                }
            }
            for (MomentKernel kernel : kKernels) {
                if (!MomentKernelSupported(kernel)) {
                    continue;
                }
                std::vector<std::vector<double>> sums(sets,
                                                      std::vector<double>(kNodes * kMoments, 0.25));
                // Pointers past the sets in use stay null.
                double* into[4] = {};
                for (std::size_t s = 0; s < sets; ++s) {
                    into[s] = sums[s].data();
                }
                AddMomentsWith(kernel, o, delta.data(), c, sets, lines, into);
                EXPECT_EQ(sums, expected) << "kernel " << static_cast<int>(kernel) << ", " << sets
                                          << (shared ? ", shared" : "");
            }
        }
    }
}

TEST_P(BandKernels, PlacingIsElementByElement) {
    const std::size_t lines = GetParam();
    constexpr std::size_t kUppers = 7;
    constexpr std::size_t kPad = 40;
    // The step of a 1024-node grid over 320–340 nm.
    const double h = 20.0 / 1023;
    std::vector<double> position(lines);
    std::vector<double> lever(lines);
    std::vector<std::uint32_t> upper(lines);
    std::vector<std::uint32_t> group(lines);
    std::mt19937 random(12);
    for (std::size_t i = 0; i < lines; ++i) {
        // Every third line halfway between two nodes: the rounding's ties.
        position[i] = 320 + (static_cast<double>(i % 1000) + (i % 3 == 0 ? 0.5 : 0.3)) * h;
        lever[i] = position[i] - 330;
        upper[i] = static_cast<std::uint32_t>(random() % kUppers);
        group[i] = static_cast<std::uint32_t>(random() % 2);
    }
    const std::vector<double> weight = Random(lines, 13);
    const std::vector<double> unitTable = Random(kUppers, 14);
    const std::vector<double> trotTable = Random(kUppers, 15);
    const std::vector<double> tvibTable = Random(kUppers, 16);
    const std::vector<double> intensity = {3.5, 0.25};
    LinePlacing in{};
    in.Position = position.data();
    in.Weight = weight.data();
    in.Lever = lever.data();
    in.Upper = upper.data();
    in.Group = group.data();
    // Scale and Offset map a position p to p + 0.01 + 3e-4·(p − 330): a shift plus a stretch about
    // 330 nm.
    in.Scale = 1 + 3e-4;
    in.Offset = 0.01 - 3e-4 * 330;
    in.X0 = 320;
    in.InvH = 1 / h;
    in.H = h;
    in.Pad = kPad;
    in.GroupStride = 5000;
    in.UpperUnit = unitTable.data();
    in.UpperTrot = trotTable.data();
    in.UpperTvib = tvibTable.data();
    in.Intensity = intensity.data();
    for (MomentKernel kernel : kKernels) {
        if (!MomentKernelSupported(kernel)) {
            continue;
        }
        std::vector<std::size_t> slotOffset(lines);
        std::vector<std::size_t> groupOffset(lines);
        // One buffer holds the five outputs back to back (Delta, Unit, Trot, Tvib, Stretch), each
        // lines long.
        std::vector<double> out(5 * lines);
        in.SlotOffset = slotOffset.data();
        in.GroupOffset = groupOffset.data();
        in.Delta = out.data();
        in.Unit = in.Delta + lines;
        in.Trot = in.Unit + lines;
        in.Tvib = in.Trot + lines;
        in.Stretch = in.Tvib + lines;
        PlaceLinesWith(kernel, in, lines);
        for (std::size_t i = 0; i < lines; ++i) {
            // t is the corrected position as a fractional node index counted from X0.
            const double t = (position[i] * in.Scale + in.Offset - in.X0) * in.InvH;
            const auto slot = NearestSlot(in, position[i]);
            // The slot counts from the start of the padded array, so the node index is slot − Pad.
            // ASSERT_EQ ends the test at the first wrong slot, because every check after it
            // depends on that slot.
            ASSERT_EQ(slotOffset[i], static_cast<std::size_t>(slot) * kMoments) << i;
            EXPECT_EQ(groupOffset[i], group[i] * in.GroupStride + slotOffset[i]) << i;
            // Delta is the node minus the line, in nm, with the node lying at t = slot − Pad.
            EXPECT_EQ(in.Delta[i], -(t - static_cast<double>(slot - in.Pad)) * h) << i;
            const double unit = weight[i] * unitTable[upper[i]];
            EXPECT_EQ(in.Unit[i], unit) << i;
            // Trot, Tvib and Stretch each scale the same product of the line's unit and its
            // group's intensity.
            const double c = unit * intensity[group[i]];
            EXPECT_EQ(in.Trot[i], c * trotTable[upper[i]]) << i;
            EXPECT_EQ(in.Tvib[i], c * tvibTable[upper[i]]) << i;
            EXPECT_EQ(in.Stretch[i], c * lever[i]) << i;
        }
    }
}

TEST_P(BandKernels, ExponentialIsWithinTwoUlpOfTheLibrary) {
    const std::size_t n = GetParam();
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Over the whole range, the ends and beyond them included.
        x[i] = -760 +
               1480 * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n - 1, 1));
    }
    // A rate not exactly −1, so rate·x is a rounded product; the reference forms the same product.
    const double rate = -1.0000000000000002;
    std::vector<double> plain(n);
    ScaledExpWith(MomentKernel::Plain, x.data(), rate, n, plain.data());
    for (std::size_t i = 0; i < n; ++i) {
        const double y = rate * x[i];
        // Below −708 the expected value is taken as 0, and above 709 as infinity; both ends must
        // match exactly. Every other value must fall within two steps of the next double above the
        // expected one.
        const double expected = y < -708 ? 0.0 : y > 709 ? INFINITY : std::exp(y);
        if (std::isinf(expected) || expected == 0) {
            EXPECT_EQ(plain[i], expected) << y;
        } else {
            EXPECT_LE(std::fabs(plain[i] - expected),
                      2 * (std::nextafter(expected, INFINITY) - expected))
                << y;
        }
    }
    // Every supported kernel must then equal Plain bit for bit, not merely within the tolerance.
    for (MomentKernel kernel : kKernels) {
        if (MomentKernelSupported(kernel)) {
            std::vector<double> out(n);
            ScaledExpWith(kernel, x.data(), rate, n, out.data());
            EXPECT_EQ(out, plain) << "kernel " << static_cast<int>(kernel);
        }
    }
}

TEST(BandKernelsExp, DenseSamplesOfTheReducedRangeAreWithinTwoUlp) {
    // Every reduced argument r over many k: the polynomial and the two-part ln 2.
    std::mt19937 random(21);
    // 100000 uniform arguments with rate 1, through ScaledExp's own choice of kernel, so reduced
    // arguments at many multiples of ln 2 are met.
    std::uniform_real_distribution<double> uniform(-708, 709);
    std::vector<double> x(100000);
    for (double& v : x) {
        v = uniform(random);
    }
    // Zero, a tiny negative value and ln 2 / 2 are added as fixed points.
    x.push_back(0);
    x.push_back(-1e-300);
    x.push_back(std::log(2.0) / 2);
    std::vector<double> out(x.size());
    ScaledExp(x.data(), 1, x.size(), out.data());
    int worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double expected = std::exp(x[i]);
        double at = expected;
        int ulp = 0;
        // Measures the ulp distance by stepping from the library value toward the kernel's result.
        // The cap of 100 stops a far-off result from looping for long, and it still fails the
        // final check.
        while (at != out[i] && ulp < 100) {
            at = out[i] > at ? std::nextafter(at, INFINITY) : std::nextafter(at, 0.0);
            ++ulp;
        }
        worst = std::max(worst, ulp);
    }
    EXPECT_LE(worst, 2);
}

// Lengths below one block, with a tail after whole blocks, and whole blocks only.
INSTANTIATE_TEST_SUITE_P(Lengths, BandKernels, testing::Values(1, 3, 16, 37, 64, 1023));

} // namespace
} // namespace kestrane::bands
