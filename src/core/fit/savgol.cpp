// Savitzky-Golay coefficients (normal equations solved by ALGLIB) and the derivative filter.
#include "fit/savgol.h"

#include "error.h"
#include "fit/savgol_kernel.h"

#include <array>
#include <libalglib/solvers.h>
#include <limits>
#include <map>
#include <memory>

namespace kestrane::fit {

namespace {

// Exact integer powers: repeated multiplication in extended precision, k^0 = 1.
long double IntPower(long long base, int exponent) {
    long double result = 1.0L;
    for (int i = 0; i < exponent; ++i) {
        result *= static_cast<long double>(base);
    }
    return result;
}

} // namespace

std::vector<double> SavGolCoefficients(int nl, int nr, int m, int ld) {
    if (nl < 0 || nr < 0 || static_cast<long long>(nl) + nr < m) {
        throw Error("Bad arguments");
    }
    if (ld > 5) {
        throw Error("I'm aint' sure this thing handles derivatives higher than 5. No way, I "
                    "suppose.");
    }
    // Orders the formulas leave open are refused rather than read out of bounds.
    if (m < 0 || ld < 0 || ld > m) {
        throw Error("Bad arguments");
    }
    const int size = m + 1;
    // Every entry with the same p = r + c is the same sum; each is built once, its terms
    // added in the order centre, right offsets, left offsets. A power is the product
    // 1 * k * k * ... in extended precision, carried from p - 1 to p.
    std::vector<double> sums(static_cast<std::size_t>(2 * m + 1));
    for (int p = 0; p <= 2 * m; ++p) {
        sums[static_cast<std::size_t>(p)] = p == 0 ? 1.0 : 0.0;
    }
    auto addOffset = [&](long long k) {
        long double power = 1.0L;
        for (int p = 0; p <= 2 * m; ++p) {
            sums[static_cast<std::size_t>(p)] += power;
            power *= static_cast<long double>(k);
        }
    };
    for (int k = 1; k <= nr; ++k) {
        addOffset(k);
    }
    for (int k = 1; k <= nl; ++k) {
        addOffset(-k);
    }
    alglib::real_2d_array a;
    a.setlength(size, size);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            a[r][c] = sums[static_cast<std::size_t>(r + c)];
        }
    }
    alglib::real_1d_array b;
    b.setlength(size);
    for (int i = 0; i < size; ++i) {
        b[i] = i == ld ? 1.0 : 0.0;
    }
    alglib::ae_int_t info = 0;
    alglib::densesolverreport report;
    alglib::real_1d_array x;
    try {
        alglib::rmatrixsolve(a, size, b, info, report, x);
    } catch (const alglib::ap_error&) {
        info = -1;
    }
    if (info < 0) {
        throw Error("Troubles with matrix solving! :((");
    }
    std::vector<double> coefficients(static_cast<std::size_t>(nl) + nr + 1);
    for (long long k = -nl; k <= nr; ++k) {
        double sum = x[0];
        for (int j = 1; j <= m; ++j) {
            sum += x[j] * IntPower(k, j);
        }
        coefficients[static_cast<std::size_t>(k + nl)] = sum;
    }
    return coefficients;
}

const std::vector<double>& KeptSavGolCoefficients(int half, int m, int ld) {
    using Key = std::array<int, 3>;
    thread_local std::map<Key, std::vector<double>> kept;
    const Key key{half, m, ld};
    if (const auto it = kept.find(key); it != kept.end()) {
        return it->second;
    }
    // Entries are never dropped, so a reference stays good for the thread's life; a window is
    // a few kilobytes and a session tries a handful.
    return kept.emplace(key, SavGolCoefficients(half, half, m, ld)).first->second;
}

std::vector<double> SavGolDerivative(const PointArray& points, int window, int m, int ld) {
    const int half = window / 2;
    const std::vector<double>& c = KeptSavGolCoefficients(half, m, ld);
    const std::size_t n = points.size();
    const std::size_t h2 = static_cast<std::size_t>(half);
    const std::size_t width = 2 * h2 + 1;
    std::vector<double> out(n, 0.0);
    if (n < width) {
        return out;
    }
    const std::size_t count = n - 2 * h2;
    // Left uninitialised and filled in halves by the two threads: touching fresh memory
    // costs about as much as converting it.
    const std::unique_ptr<double[]> y(new double[n]);
    SplitWork(n, count * width, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            y[i] = points[i].Y;
        }
    });
    double factorial = 1;
    for (int i = 2; i <= ld; ++i) {
        factorial *= i;
    }
    // The extended-precision division of each spacing costs as much as a good part of the
    // sums, so it is done on the same two threads.
    SplitWork(count, count * width, [&](std::size_t from, std::size_t to) {
        SavGolWindowSumsSerial(y.get() + from, c.data(), width, out.data() + h2 + from, to - from);
        // Sampled sweeps repeat the same span over and over: its spacing is divided out once.
        long double lastSpan = std::numeric_limits<long double>::quiet_NaN();
        double h = 0;
        for (std::size_t j = h2 + from; j < h2 + to; ++j) {
            const long double span = static_cast<long double>(points[j + h2].X) -
                                     static_cast<long double>(points[j - h2].X);
            if (!(span == lastSpan)) {
                lastSpan = span;
                h = static_cast<double>(span / (2.0L * half));
            }
            if (ld > 0 && h == 0) {
                throw Error("Floating point division by zero");
            }
            double v = factorial * out[j];
            for (int i = 0; i < ld; ++i) {
                v /= h;
            }
            out[j] = v;
        }
    });
    for (std::size_t j = 0; j < h2; ++j) {
        out[j] = out[h2];
    }
    for (std::size_t j = n - h2; j < n; ++j) {
        out[j] = out[n - h2 - 1];
    }
    return out;
}

void SavGolWindowSumsPlain(const double* y, const double* c, std::size_t width, double* s,
                           std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        double sum = 0.0;
        for (std::size_t i = 0; i < width; ++i) {
            sum += c[i] * y[k + i];
        }
        s[k] = sum;
    }
}

} // namespace kestrane::fit
