// Savitzky-Golay coefficients and the derivative filter: published fractions, scipy's values,
// the end rule, the spacing rule and the fast window sums against the plain loop.
#include "error.h"
#include "fit/savgol.h"
#include "fit/savgol_kernel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

using namespace kestrane::fit;

namespace {

struct FractionCase {
    int nl, nr, m, ld;
    std::vector<double> numerators;
    double denominator;
};

class SavGolFractions : public ::testing::TestWithParam<FractionCase> {};

TEST_P(SavGolFractions, MatchPublishedValues) {
    const FractionCase& c = GetParam();
    const std::vector<double> got = SavGolCoefficients(c.nl, c.nr, c.m, c.ld);
    ASSERT_EQ(got.size(), c.numerators.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], c.numerators[i] / c.denominator, 1e-14) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Published, SavGolFractions,
    ::testing::Values(FractionCase{2, 2, 2, 0, {-3, 12, 17, 12, -3}, 35},
                      FractionCase{2, 2, 2, 1, {-2, -1, 0, 1, 2}, 10},
                      FractionCase{2, 2, 2, 2, {2, -1, -2, -1, 2}, 14},
                      FractionCase{2, 2, 3, 1, {1, -8, 0, 8, -1}, 12},
                      // Asymmetric window: the line through three points, value at the left.
                      FractionCase{0, 2, 1, 0, {5, 2, -1}, 6}));

struct MessageCase {
    int nl, nr, m, ld;
    const char* message;
};

class SavGolMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SavGolMessages, RefuseInTheOrderOfTheTests) {
    const MessageCase& c = GetParam();
    try {
        SavGolCoefficients(c.nl, c.nr, c.m, c.ld);
        FAIL() << "no exception";
    } catch (const kestrane::Error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

constexpr const char* kDerivativeMessage =
    "I'm aint' sure this thing handles derivatives higher than 5. No way, I suppose.";

INSTANTIATE_TEST_SUITE_P(Arguments, SavGolMessages,
                         ::testing::Values(MessageCase{2, 2, 5, 1, "Bad arguments"},
                                           MessageCase{-1, 2, 1, 9, "Bad arguments"},
                                           MessageCase{2, -1, 1, 0, "Bad arguments"},
                                           MessageCase{2, 2, 2, 6, kDerivativeMessage},
                                           MessageCase{2, 2, 2, 3, "Bad arguments"},
                                           MessageCase{2, 2, 2, -1, "Bad arguments"}));

// Runs a Python script with arguments and reads the numbers it prints; nullopt when Python
// or a module it needs is missing.
std::optional<std::vector<double>> PythonNumbers(const std::string& script,
                                                 const std::string& arguments) {
    // ctest runs tests in parallel processes: each needs its own script file.
    const std::string file =
        ::testing::TempDir() + "kestrane_savgol_check_" + std::to_string(getpid()) + ".py";
    if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    } else {
        return std::nullopt;
    }
    const std::string command =
        std::string(KESTRANE_PYTHON) + " " + file + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, got);
    }
    if (pclose(pipe) != 0 || out.empty()) {
        return std::nullopt;
    }
    std::istringstream values(out);
    std::vector<double> numbers;
    for (double v; values >> v;) {
        numbers.push_back(v);
    }
    return numbers;
}

struct WindowCase {
    int half, m, ld;
    double tolerance; // relative to the largest coefficient
};

void ExpectClose(const WindowCase& c, const std::vector<double>& reference, double scale) {
    const std::vector<double> ours = SavGolCoefficients(c.half, c.half, c.m, c.ld);
    ASSERT_EQ(ours.size(), reference.size());
    double largest = 0;
    for (double v : reference) {
        largest = std::max(largest, std::fabs(v));
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i] * scale, reference[i], c.tolerance * largest)
            << "half " << c.half << " m " << c.m << " ld " << c.ld << " entry " << i;
    }
}

// savgol_coeffs(use="dot") includes ld! (delta 1); ours is the polynomial's t^ld coefficient.
TEST(SavGolCoefficients, AgreeWithScipy) {
    // scipy's least squares on the unscaled Vandermonde matrix is itself off by about 5e-10
    // for (100, 4, 2); the exact test below holds ours to much less.
    const WindowCase cases[] = {{2, 2, 0, 1e-13},  {5, 3, 1, 1e-13},   {25, 3, 2, 1e-12},
                                {100, 4, 2, 2e-9}, {250, 3, 1, 1e-12}, {250, 3, 2, 1e-12}};
    // One Python run for every case (importing scipy is the slow part): the coefficients of
    // each case in turn, as many numbers as its window has samples.
    const std::string script = "import sys, scipy.signal as s\n"
                               "a = list(map(int, sys.argv[1:]))\n"
                               "for w, m, d in zip(a[0::3], a[1::3], a[2::3]):\n"
                               "    print(' '.join(repr(float(v)) for v in "
                               "s.savgol_coeffs(w, m, deriv=d, use='dot')))\n";
    std::ostringstream args;
    for (const WindowCase& c : cases) {
        args << 2 * c.half + 1 << ' ' << c.m << ' ' << c.ld << ' ';
    }
    const auto reference = PythonNumbers(script, args.str());
    if (!reference) {
        GTEST_SKIP() << "python3 with scipy is not available";
    }
    std::size_t at = 0;
    for (const WindowCase& c : cases) {
        const std::size_t width = 2 * static_cast<std::size_t>(c.half) + 1;
        ASSERT_LE(at + width, reference->size());
        ExpectClose(
            c,
            std::vector<double>(reference->begin() + static_cast<std::ptrdiff_t>(at),
                                reference->begin() + static_cast<std::ptrdiff_t>(at + width)),
            c.ld == 2 ? 2.0 : 1.0);
        at += width;
    }
    EXPECT_EQ(at, reference->size());
}

// The exact rational solution of the normal equations: the wide windows are badly conditioned
// (condition number about 8e13 for 501 samples), yet the solve keeps close to exact.
TEST(SavGolCoefficients, CloseToTheExactRationalValues) {
    const WindowCase cases[] = {
        {250, 3, 1, 1e-13}, {250, 3, 2, 1e-13}, {100, 4, 2, 1e-13}, {250, 5, 2, 1e-11}};
    const std::string script =
        "import sys\n"
        "from fractions import Fraction as F\n"
        "h, m, d = map(int, sys.argv[1:])\n"
        "ks = range(-h, h + 1)\n"
        "n = m + 1\n"
        "a = [[F(sum(k ** (r + c) for k in ks)) for c in range(n)] + [F(int(r == d))]"
        " for r in range(n)]\n"
        "for i in range(n):\n"
        "    p = a[i][i]\n"
        "    a[i] = [v / p for v in a[i]]\n"
        "    for r in range(n):\n"
        "        if r != i:\n"
        "            f = a[r][i]\n"
        "            a[r] = [x - f * y for x, y in zip(a[r], a[i])]\n"
        "x = [a[i][n] for i in range(n)]\n"
        "print(' '.join(repr(float(sum(x[j] * k ** j for j in range(n)))) for k in ks))\n";
    for (const WindowCase& c : cases) {
        std::ostringstream args;
        args << c.half << ' ' << c.m << ' ' << c.ld;
        const auto reference = PythonNumbers(script, args.str());
        if (!reference) {
            GTEST_SKIP() << "python3 is not available";
        }
        ExpectClose(c, *reference, 1.0);
    }
}

TEST(SavGolDerivative, QuadraticGivesItsDerivatives) {
    // y = 1 + 2x + 3x^2 on x = k / 4: every value is exact in single precision.
    for (int window : {20, 500}) {
        PointArray points;
        for (int k = 0; k < 700; ++k) {
            const double x = k / 4.0;
            points.push_back({static_cast<float>(x), static_cast<float>(1 + 2 * x + 3 * x * x)});
        }
        const std::vector<double> second = SavGolDerivative(points, window, 3, 2);
        const std::vector<double> first = SavGolDerivative(points, window, 3, 1);
        const std::size_t half = static_cast<std::size_t>(window / 2);
        for (std::size_t j = half; j + half < points.size(); ++j) {
            EXPECT_NEAR(second[j], 6.0, 1e-6) << "window " << window << " j " << j;
            EXPECT_NEAR(first[j], 2 + 6.0 * points[j].X, 1e-6 * (1 + 6.0 * points[j].X));
        }
        // Ends repeat the nearest full-window value.
        EXPECT_EQ(first[0], first[half]);
        EXPECT_EQ(first[points.size() - 1], first[points.size() - half - 1]);
    }
}

TEST(SavGolDerivative, CurveOfOneWindowRepeatsItsOnlyValue) {
    PointArray points;
    for (int k = 0; k < 11; ++k) {
        points.push_back({static_cast<float>(k), static_cast<float>(k * k % 7)});
    }
    const std::vector<double> d = SavGolDerivative(points, 10, 3, 1);
    for (double v : d) {
        EXPECT_EQ(v, d[5]);
    }
    EXPECT_NE(d[5], 0.0);
}

TEST(SavGolDerivative, EvenAndOddWindowsAreTheSame) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1, 1);
    PointArray points;
    for (int k = 0; k < 1200; ++k) {
        points.push_back({static_cast<float>(k) * 0.5F, value(random)});
    }
    EXPECT_EQ(SavGolDerivative(points, 500, 3, 2), SavGolDerivative(points, 501, 3, 2));
}

TEST(SavGolDerivative, SpacingIsTheMeanOverTheWindow) {
    // Y equals the sample index, so the window sum of a first derivative is exactly 1 per
    // sample and the output is 1 / h with h the mean spacing between the window's ends.
    PointArray points;
    float x = 0;
    for (int k = 0; k < 40; ++k) {
        points.push_back({x, static_cast<float>(k)});
        x += (k % 3 == 0) ? 0.5F : 0.25F;
    }
    const int half = 4;
    const std::vector<double> d = SavGolDerivative(points, 2 * half, 2, 1);
    for (std::size_t j = half; j + half < points.size(); ++j) {
        const double h = (static_cast<double>(points[j + half].X) - points[j - half].X) / 8;
        EXPECT_NEAR(d[j], 1 / h, 1e-12 / h) << j;
    }
}

TEST(SavGolDerivative, ShortCurveGivesZerosAndEqualEndsAreADivisionByZero) {
    PointArray shortCurve(10, PointF{1, 2});
    EXPECT_EQ(SavGolDerivative(shortCurve, 20, 3, 2), std::vector<double>(10, 0.0));
    // A plateau of equal X as wide as the window, on a short curve and, at either end, on one
    // long enough to be split between two threads.
    struct Case {
        std::size_t n, plateau;
        int window;
    };
    for (const Case& c : {Case{30, 25, 20}, Case{20000, 510, 500}}) {
        const std::size_t n = c.n;
        for (bool early : {true, false}) {
            PointArray points(n);
            for (std::size_t i = 0; i < n; ++i) {
                points[i] = {static_cast<float>(i), 1};
            }
            const std::size_t from = early ? 0 : n - c.plateau;
            for (std::size_t i = from; i < from + c.plateau; ++i) {
                points[i].X = static_cast<float>(from);
            }
            try {
                SavGolDerivative(points, c.window, 3, 2);
                FAIL() << "no exception, n " << n;
            } catch (const kestrane::Error& e) {
                EXPECT_STREQ(e.what(), "Floating point division by zero");
            }
        }
    }
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(SavGolWindowSums, BitIdenticalToThePlainLoop) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    const std::size_t widths[] = {1, 5, 17, 501};
    // Counts around the block sizes, tails that take the narrower blocks, and one large enough
    // to use the second thread.
    const std::size_t counts[] = {0,  1,  3,  7,  15,  24,  31,   33,   63,
                                  64, 65, 79, 90, 117, 129, 1000, 20011};
    for (std::size_t width : widths) {
        std::vector<double> c(width);
        for (double& v : c) {
            v = value(random) * 1e-5;
        }
        for (std::size_t count : counts) {
            std::vector<double> y(count + width);
            for (double& v : y) {
                v = value(random);
            }
            std::vector<double> fast(count, -1), plain(count, -2);
            SavGolWindowSums(y.data(), c.data(), width, fast.data(), count);
            SavGolWindowSumsPlain(y.data(), c.data(), width, plain.data(), count);
            ASSERT_TRUE(SameBits(fast, plain)) << "width " << width << " count " << count;
            for (SumsKernel kernel : {SumsKernel::Sse2, SumsKernel::Avx2, SumsKernel::Avx512}) {
                if (!SumsKernelSupported(kernel)) {
                    continue;
                }
                std::fill(fast.begin(), fast.end(), -1);
                SavGolWindowSumsWith(kernel, y.data(), c.data(), width, fast.data(), count);
                ASSERT_TRUE(SameBits(fast, plain))
                    << "kernel " << static_cast<int>(kernel) << " width " << width;
            }
        }
    }
}

} // namespace
