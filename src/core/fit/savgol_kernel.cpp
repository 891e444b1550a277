// The window sums of the Savitzky-Golay filter, fast: a block of consecutive outputs shares
// each coefficient, every vector lane holds one output and still adds its products from the
// leftmost sample to the rightmost, so each sum is bit for bit the plain loop's (no fused
// multiply-add: products are rounded before they are added). The widest vector unit of the
// machine is chosen at run time; long curves are split between two threads.
#include "fit/savgol_kernel.h"

#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace kestrane::fit {

namespace {

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));
using V8 = double __attribute__((vector_size(64)));

template <typename V, int kAcc>
[[gnu::always_inline]] inline std::size_t
SumBlocks(const double* y, const double* c, std::size_t width, double* s, std::size_t count) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(double);
    constexpr std::size_t block = lanes * kAcc;
    std::size_t k = 0;
    for (; k + block <= count; k += block) {
        V acc[kAcc];
        for (int a = 0; a < kAcc; ++a) {
            acc[a] = V{};
        }
        const double* yk = y + k;
        for (std::size_t i = 0; i < width; ++i) {
            const double ci = c[i];
            for (int a = 0; a < kAcc; ++a) {
                V v;
                std::memcpy(&v, yk + i + static_cast<std::size_t>(a) * lanes, sizeof v);
                acc[a] += ci * v;
            }
        }
        for (int a = 0; a < kAcc; ++a) {
            std::memcpy(s + k + static_cast<std::size_t>(a) * lanes, &acc[a], sizeof(V));
        }
    }
    return k;
}

void SumTail(const double* y, const double* c, std::size_t width, double* s, std::size_t from,
             std::size_t count) {
    SavGolWindowSumsPlain(y + from, c, width, s + from, count - from);
}

// The last outputs (count - k, fewer than a vector holds) as one vector ending at the last: the
// outputs it shares with the block before come out the same again, lane by lane.
template <typename V>
[[gnu::always_inline]] inline void SumLast(const double* y, const double* c, std::size_t width,
                                           double* s, std::size_t k, std::size_t count) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(double);
    if (k < count && count >= lanes) {
        SumBlocks<V, 1>(y + count - lanes, c, width, s + count - lanes, lanes);
        return;
    }
    SumTail(y, c, width, s, k, count);
}

// Wide blocks first, then narrower ones: the short runs around a crossing are mostly tail.
template <typename V>
[[gnu::always_inline]] inline void SumAll(const double* y, const double* c, std::size_t width,
                                          double* s, std::size_t count) {
    std::size_t k = SumBlocks<V, 8>(y, c, width, s, count);
    k += SumBlocks<V, 2>(y + k, c, width, s + k, count - k);
    k += SumBlocks<V, 1>(y + k, c, width, s + k, count - k);
    SumLast<V>(y, c, width, s, k, count);
}

__attribute__((target("avx512f"))) void
SumsAvx512(const double* y, const double* c, std::size_t width, double* s, std::size_t count) {
    SumAll<V8>(y, c, width, s, count);
}

__attribute__((target("avx2"))) void SumsAvx2(const double* y, const double* c, std::size_t width,
                                              double* s, std::size_t count) {
    SumAll<V4>(y, c, width, s, count);
}

void SumsSse2(const double* y, const double* c, std::size_t width, double* s, std::size_t count) {
    std::size_t k = SumBlocks<V2, 6>(y, c, width, s, count);
    k += SumBlocks<V2, 1>(y + k, c, width, s + k, count - k);
    SumLast<V2>(y, c, width, s, k, count);
}

using SumsFunction = void (*)(const double*, const double*, std::size_t, double*, std::size_t);

SumsFunction ChooseSums() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return SumsAvx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return SumsAvx2;
    }
    return SumsSse2;
}

SumsFunction KernelFunction(SumsKernel kernel) {
    switch (kernel) {
    case SumsKernel::Avx512:
        return SumsAvx512;
    case SumsKernel::Avx2:
        return SumsAvx2;
    default:
        return SumsSse2;
    }
}

// Below this many products a second thread costs more than it saves.
constexpr std::size_t kThreadedWork = 4'000'000;

} // namespace

bool SumsKernelSupported(SumsKernel kernel) {
    __builtin_cpu_init();
    switch (kernel) {
    case SumsKernel::Avx512:
        return __builtin_cpu_supports("avx512f");
    case SumsKernel::Avx2:
        return __builtin_cpu_supports("avx2");
    default:
        return true;
    }
}

void SavGolWindowSumsWith(SumsKernel kernel, const double* y, const double* c, std::size_t width,
                          double* s, std::size_t count) {
    KernelFunction(kernel)(y, c, width, s, count);
}

void SavGolWindowSumsSerial(const double* y, const double* c, std::size_t width, double* s,
                            std::size_t count) {
    static const SumsFunction sums = ChooseSums();
    sums(y, c, width, s, count);
}

void SavGolWindowSums(const double* y, const double* c, std::size_t width, double* s,
                      std::size_t count) {
    SplitWork(count, count * width, [&](std::size_t from, std::size_t to) {
        SavGolWindowSumsSerial(y + from, c, width, s + from, to - from);
    });
}

void SplitWork(std::size_t count, std::size_t work,
               const std::function<void(std::size_t, std::size_t)>& part) {
    if (work < kThreadedWork || std::thread::hardware_concurrency() < 2) {
        part(0, count);
        return;
    }
    const std::size_t first = count / 2;
    std::exception_ptr helperError;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                part(0, first);
            } catch (...) {
                helperError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        part(0, count);
        return;
    }
    try {
        part(first, count);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (helperError) {
        std::rethrow_exception(helperError);
    }
}

} // namespace kestrane::fit
