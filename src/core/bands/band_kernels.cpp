// One source for every instruction set: GCC's vector type of four doubles is one AVX register,
// or two SSE2 registers on the plain build, which runs on any x86-64; the AVX-512 build adds
// forms on eight doubles where they pay.
#include "bands/band_kernels.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kestrane::bands {

namespace {

using V4 = double __attribute__((vector_size(32)));

// Four doubles at any double's address. A typedef, not an alias: clang drops the lowered
// alignment of an alias and then loads as if the address were 32-byte aligned.
typedef double V4u __attribute__((vector_size(32), aligned(8), may_alias));

// Two nodes' moments in one AVX-512 register.
using V8 = double __attribute__((vector_size(64)));
typedef double V8u __attribute__((vector_size(64), aligned(8), may_alias));
static_assert(alignof(V4u) == alignof(double) && alignof(V8u) == alignof(double));

// By reference: a vector of four doubles passed by value would change the calling convention
// between the plain and the AVX build.
[[gnu::always_inline]] inline double Total(const V4& v) {
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// kBlock outputs of each of J kernels kept in registers over every tap; the node sums the
// block reads slide by one node per tap, so each tap loads one.
template <std::size_t J, std::size_t kBlock>
[[gnu::always_inline]] inline void Block(const double* sums, const double* const* kernels,
                                         std::size_t taps, std::size_t k, double* const* out) {
    V4 acc[J][kBlock] = {};
    V4 v[kBlock];
    for (std::size_t b = 0; b + 1 < kBlock; ++b) {
        v[b + 1] = *reinterpret_cast<const V4u*>(sums + (k + b) * kMoments);
    }
    for (std::size_t t = 0; t < taps; ++t) {
        for (std::size_t b = 0; b + 1 < kBlock; ++b) {
            v[b] = v[b + 1];
        }
        v[kBlock - 1] = *reinterpret_cast<const V4u*>(sums + (k + t + kBlock - 1) * kMoments);
        for (std::size_t j = 0; j < J; ++j) {
            const V4 r = *reinterpret_cast<const V4u*>(kernels[j] + t * kMoments);
            for (std::size_t b = 0; b < kBlock; ++b) {
                acc[j][b] += v[b] * r;
            }
        }
    }
    for (std::size_t j = 0; j < J; ++j) {
        for (std::size_t b = 0; b < kBlock; ++b) {
            out[j][k + b] = Total(acc[j][b]);
        }
    }
}

template <std::size_t J, std::size_t kBlock>
[[gnu::always_inline]] inline void Run(const double* sums, const double* const* kernels,
                                       std::size_t taps, std::size_t nodes, double* const* out) {
    std::size_t k = 0;
    for (; k + kBlock <= nodes; k += kBlock) {
        Block<J, kBlock>(sums, kernels, taps, k, out);
    }
    for (; k < nodes; ++k) {
        Block<J, 1>(sums, kernels, taps, k, out);
    }
}

// The AVX-512 form: each register holds the outputs of two neighbouring nodes, so kBlock
// registers hold 2·kBlock outputs per kernel. The block at tap t + 2 reads what its right
// neighbour read at tap t, so the even and the odd taps each keep a sliding set of loads.
// Every lane still sums its products from t = 0 upwards, so the bits are those of the others.
template <std::size_t J, std::size_t kBlock>
[[gnu::always_inline]] inline void Tap8(V8 (&acc)[J][kBlock], const V8* v,
                                        const double* const* kernels, std::size_t t) {
    for (std::size_t j = 0; j < J; ++j) {
        const V4 r4 = *reinterpret_cast<const V4u*>(kernels[j] + t * kMoments);
        const V8 r = __builtin_shufflevector(r4, r4, 0, 1, 2, 3, 0, 1, 2, 3);
        for (std::size_t b = 0; b < kBlock; ++b) {
            acc[j][b] += v[b] * r;
        }
    }
}

// Into a reference: an AVX-512 value returned would change the calling convention.
[[gnu::always_inline]] inline void Load8(V8& v, const double* sums, std::size_t node) {
    v = *reinterpret_cast<const V8u*>(sums + node * kMoments);
}

template <std::size_t J, std::size_t kBlock>
[[gnu::always_inline]] inline void Block8(const double* sums, const double* const* kernels,
                                          std::size_t taps, std::size_t k, double* const* out) {
    V8 acc[J][kBlock] = {};
    V8 even[kBlock];
    V8 odd[kBlock] = {};
    for (std::size_t b = 0; b < kBlock; ++b) {
        Load8(even[b], sums, k + 2 * b);
        // A single tap reads no odd one, and its sums end one node sooner.
        if (taps > 1) {
            Load8(odd[b], sums, k + 2 * b + 1);
        }
    }
    for (std::size_t t = 0;; t += 2) {
        Tap8(acc, even, kernels, t);
        if (t + 1 >= taps) {
            break;
        }
        Tap8(acc, odd, kernels, t + 1);
        if (t + 2 >= taps) {
            break;
        }
        for (std::size_t b = 0; b + 1 < kBlock; ++b) {
            even[b] = even[b + 1];
            odd[b] = odd[b + 1];
        }
        Load8(even[kBlock - 1], sums, k + 2 * kBlock + t);
        // Not past the sums' end: the odd taps may end first.
        if (t + 3 < taps) {
            Load8(odd[kBlock - 1], sums, k + 2 * kBlock + t + 1);
        }
    }
    for (std::size_t j = 0; j < J; ++j) {
        for (std::size_t b = 0; b < kBlock; ++b) {
            const V8& a = acc[j][b];
            out[j][k + 2 * b] = (a[0] + a[1]) + (a[2] + a[3]);
            out[j][k + 2 * b + 1] = (a[4] + a[5]) + (a[6] + a[7]);
        }
    }
}

template <std::size_t J, std::size_t kBlock>
[[gnu::always_inline]] inline void Run8(const double* sums, const double* const* kernels,
                                        std::size_t taps, std::size_t nodes, double* const* out) {
    std::size_t k = 0;
    for (; k + 2 * kBlock <= nodes; k += 2 * kBlock) {
        Block8<J, kBlock>(sums, kernels, taps, k, out);
    }
    for (; k < nodes; ++k) {
        Block<J, 1>(sums, kernels, taps, k, out);
    }
}

[[gnu::always_inline]] inline void Dispatch(const double* sums, const double* const* kernels,
                                            std::size_t count, std::size_t taps, std::size_t nodes,
                                            double* const* out) {
    switch (count) {
    case 1:
        Run<1, 6>(sums, kernels, taps, nodes, out);
        break;
    case 2:
        Run<2, 4>(sums, kernels, taps, nodes, out);
        break;
    default:
        Run<3, 3>(sums, kernels, taps, nodes, out);
        break;
    }
}

// The sets interleaved: a line adds to each set's node in turn, so the additions of one set
// overlap with the other sets'.
template <std::size_t kSets>
[[gnu::always_inline]] inline void AddSets(const std::size_t* const* offset, const double* delta,
                                           const double* const* coef, std::size_t count,
                                           double* const* sums) {
    constexpr double kSixth = 1.0 / 6;
    if (count == 0) {
        return;
    }
    // Each set's current node in a register until the next line's node differs: the same sums
    // as adding to memory line by line, without waiting on the store of the line before.
    V4 acc[kSets];
    std::size_t at[kSets];
    for (std::size_t s = 0; s < kSets; ++s) {
        at[s] = offset[s][0];
        acc[s] = *reinterpret_cast<const V4u*>(sums[s] + at[s]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double d = delta[i];
        const double dd = d * d;
        const V4 powers = {1, d, dd * 0.5, dd * d * kSixth};
        for (std::size_t s = 0; s < kSets; ++s) {
            if (offset[s][i] != at[s]) {
                *reinterpret_cast<V4u*>(sums[s] + at[s]) = acc[s];
                at[s] = offset[s][i];
                acc[s] = *reinterpret_cast<const V4u*>(sums[s] + at[s]);
            }
            acc[s] += coef[s][i] * powers;
        }
    }
    for (std::size_t s = 0; s < kSets; ++s) {
        *reinterpret_cast<V4u*>(sums[s] + at[s]) = acc[s];
    }
}

// All sets on the same nodes (one amplitude): one test of the node per line for all of them.
template <std::size_t kSets>
[[gnu::always_inline]] inline void AddSetsShared(const std::size_t* offset, const double* delta,
                                                 const double* const* coef, std::size_t count,
                                                 double* const* sums) {
    constexpr double kSixth = 1.0 / 6;
    if (count == 0) {
        return;
    }
    V4 acc[kSets];
    std::size_t at = offset[0];
    for (std::size_t s = 0; s < kSets; ++s) {
        acc[s] = *reinterpret_cast<const V4u*>(sums[s] + at);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double d = delta[i];
        const double dd = d * d;
        const V4 powers = {1, d, dd * 0.5, dd * d * kSixth};
        if (offset[i] != at) {
            for (std::size_t s = 0; s < kSets; ++s) {
                *reinterpret_cast<V4u*>(sums[s] + at) = acc[s];
            }
            at = offset[i];
            for (std::size_t s = 0; s < kSets; ++s) {
                acc[s] = *reinterpret_cast<const V4u*>(sums[s] + at);
            }
        }
        for (std::size_t s = 0; s < kSets; ++s) {
            acc[s] += coef[s][i] * powers;
        }
    }
    for (std::size_t s = 0; s < kSets; ++s) {
        *reinterpret_cast<V4u*>(sums[s] + at) = acc[s];
    }
}

[[gnu::always_inline]] inline void Add(const std::size_t* const* offset, const double* delta,
                                       const double* const* coef, std::size_t sets,
                                       std::size_t count, double* const* sums) {
    if (sets == 4 && offset[1] == offset[0] && offset[2] == offset[0] && offset[3] == offset[0]) {
        AddSetsShared<4>(offset[0], delta, coef, count, sums);
        return;
    }
    switch (sets) {
    case 1:
        AddSets<1>(offset, delta, coef, count, sums);
        break;
    case 2:
        AddSets<2>(offset, delta, coef, count, sums);
        break;
    case 3:
        AddSets<3>(offset, delta, coef, count, sums);
        break;
    default:
        AddSets<4>(offset, delta, coef, count, sums);
        break;
    }
}

// Plain loops that the compiler vectorises for each instruction set, gathers included. The
// arrays come as restricted parameters: through the structure the compiler must assume that
// each store may change the inputs, and keeps the loops scalar.
[[gnu::always_inline]] inline void
PlaceNodes(const double* __restrict position, const std::uint32_t* __restrict group,
           const std::uint32_t* __restrict upper, const double* __restrict weight,
           const double* __restrict upperUnit, std::size_t* __restrict slotOffset,
           std::size_t* __restrict groupOffset, double* __restrict delta, double* __restrict unit,
           const LinePlacing& in, std::size_t count) {
    constexpr double kRound = 6755399441055744.0; // 1.5 · 2^52: the sum's last bits are t's integer
    const auto roundBits = std::bit_cast<std::int64_t>(kRound);
    const double scale = in.Scale;
    const double offset = in.Offset;
    const double x0 = in.X0;
    const double invH = in.InvH;
    const double h = in.H;
    const std::int64_t pad = in.Pad;
    const std::size_t stride = in.GroupStride;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = (position[i] * scale + offset - x0) * invH;
        const double rounded = t + kRound;
        const double g = rounded - kRound;
        const auto slot =
            static_cast<std::size_t>(std::bit_cast<std::int64_t>(rounded) - roundBits + pad);
        delta[i] = -(t - g) * h;
        slotOffset[i] = slot * kMoments;
        groupOffset[i] = group[i] * stride + slot * kMoments;
        unit[i] = weight[i] * upperUnit[upper[i]];
    }
}

[[gnu::always_inline]] inline void
PlaceDerivatives(const std::uint32_t* __restrict group, const std::uint32_t* __restrict upper,
                 const double* __restrict lever, const double* __restrict intensity,
                 const double* __restrict upperTrot, const double* __restrict upperTvib,
                 const double* __restrict unit, double* __restrict trot, double* __restrict tvib,
                 double* __restrict stretch, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const double c = unit[i] * intensity[group[i]];
        trot[i] = c * upperTrot[upper[i]];
        tvib[i] = c * upperTvib[upper[i]];
        stretch[i] = c * lever[i];
    }
}

[[gnu::always_inline]] inline void Place(const LinePlacing& in, std::size_t count) {
    PlaceNodes(in.Position, in.Group, in.Upper, in.Weight, in.UpperUnit, in.SlotOffset,
               in.GroupOffset, in.Delta, in.Unit, in, count);
    if (in.Intensity != nullptr) {
        PlaceDerivatives(in.Group, in.Upper, in.Lever, in.Intensity, in.UpperTrot, in.UpperTvib,
                         in.Unit, in.Trot, in.Tvib, in.Stretch, count);
    }
}

__attribute__((target("avx512f,avx512dq"))) void PlaceAvx512(const LinePlacing& in,
                                                             std::size_t count) {
    Place(in, count);
}

__attribute__((target("avx2"))) void PlaceAvx2(const LinePlacing& in, std::size_t count) {
    Place(in, count);
}

void PlacePlain(const LinePlacing& in, std::size_t count) {
    Place(in, count);
}

// exp(y) = 2^k · e^r, k = round(y / ln 2), r = y − k ln 2 (ln 2 in two parts, so r is exact to
// the last bits), |r| ≤ ln 2 / 2; e^r by its Taylor series to r^13, whose remainder is below
// 2·10⁻¹⁷. W at a time in vector types (the compiler keeps the clamps scalar in a plain loop),
// each element alone, so four and eight at a time give the same bits.
using I4 = long long __attribute__((vector_size(32)));
using I8 = long long __attribute__((vector_size(64)));

// Loads and stores by memcpy: a template argument is the canonical type, which has lost a
// typedef's lowered alignment in clang.
template <class V, class I>
[[gnu::always_inline]] inline void ExpBlock(const double* x, double rate, double* out) {
    constexpr double kRound = 6755399441055744.0; // 1.5 · 2^52
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2High = 6.93147180369123816490e-01; // k · this is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    const V zero = {};
    const V low = zero - 708.0;
    const V high = zero + 709.0;
    const V infinite = zero + INFINITY;
    V in;
    std::memcpy(&in, x, sizeof in);
    const V y = rate * in;
    const V above = y < low ? low : y;
    const V yc = above > high ? high : above;
    const V rounded = yc * kLog2e + kRound;
    const V k = rounded - kRound;
    const V r = (yc - k * kLn2High) - k * kLn2Low;
    V p = r * (1.0 / 6227020800) + 1.0 / 479001600; // 1/13!, 1/12!
    p = p * r + 1.0 / 39916800;
    p = p * r + 1.0 / 3628800;
    p = p * r + 1.0 / 362880;
    p = p * r + 1.0 / 40320;
    p = p * r + 1.0 / 5040;
    p = p * r + 1.0 / 720;
    p = p * r + 1.0 / 120;
    p = p * r + 1.0 / 24;
    p = p * r + 1.0 / 6;
    p = p * r + 0.5;
    p = p * r + 1;
    p = p * r + 1;
    const I exponent = (__builtin_bit_cast(I, rounded) - std::bit_cast<long long>(kRound) + 1023)
                       << 52;
    const V e = p * __builtin_bit_cast(V, exponent);
    const V capped = y > high ? infinite : e;
    const V result = y < low ? zero : capped;
    std::memcpy(out, &result, sizeof result);
}

template <class V, class I, std::size_t W>
[[gnu::always_inline]] inline void ExpOf(const double* x, double rate, std::size_t n, double* out) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) {
        ExpBlock<V, I>(x + i, rate, out + i);
    }
    if (i < n) {
        double in[W] = {};
        double last[W];
        for (std::size_t j = i; j < n; ++j) {
            in[j - i] = x[j];
        }
        ExpBlock<V, I>(in, rate, last);
        for (std::size_t j = i; j < n; ++j) {
            out[j] = last[j - i];
        }
    }
}

__attribute__((target("avx512f,avx512dq"))) void ExpAvx512(const double* x, double rate,
                                                           std::size_t n, double* out) {
    ExpOf<V8, I8, 8>(x, rate, n, out);
}

__attribute__((target("avx2"))) void ExpAvx2(const double* x, double rate, std::size_t n,
                                             double* out) {
    ExpOf<V4, I4, 4>(x, rate, n, out);
}

void ExpPlain(const double* x, double rate, std::size_t n, double* out) {
    ExpOf<V4, I4, 4>(x, rate, n, out);
}

[[gnu::always_inline]] inline double DotOf(const double* a, const double* b, std::size_t n) {
    V4 acc[4] = {};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        for (std::size_t q = 0; q < 4; ++q) {
            acc[q] += *reinterpret_cast<const V4u*>(a + i + 4 * q) *
                      *reinterpret_cast<const V4u*>(b + i + 4 * q);
        }
    }
    double s = Total((acc[0] + acc[1]) + (acc[2] + acc[3]));
    for (; i < n; ++i) {
        s += a[i] * b[i];
    }
    return s;
}

// The same sixteen running sums, two registers of eight: register q holds the sums of
// vectors 2q and 2q + 1 of the AVX2 form, added in the same tree.
__attribute__((target("avx512f"))) double DotAvx512(const double* a, const double* b,
                                                    std::size_t n) {
    V8 acc[2] = {};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        for (std::size_t q = 0; q < 2; ++q) {
            acc[q] += *reinterpret_cast<const V8u*>(a + i + 8 * q) *
                      *reinterpret_cast<const V8u*>(b + i + 8 * q);
        }
    }
    const V4 low = __builtin_shufflevector(acc[0], acc[0], 0, 1, 2, 3) +
                   __builtin_shufflevector(acc[0], acc[0], 4, 5, 6, 7);
    const V4 high = __builtin_shufflevector(acc[1], acc[1], 0, 1, 2, 3) +
                    __builtin_shufflevector(acc[1], acc[1], 4, 5, 6, 7);
    double s = Total(low + high);
    for (; i < n; ++i) {
        s += a[i] * b[i];
    }
    return s;
}

__attribute__((target("avx2"))) double DotAvx2(const double* a, const double* b, std::size_t n) {
    return DotOf(a, b, n);
}

double DotPlain(const double* a, const double* b, std::size_t n) {
    return DotOf(a, b, n);
}

__attribute__((target("avx2"))) void AddAvx2(const std::size_t* const* offset, const double* delta,
                                             const double* const* coef, std::size_t sets,
                                             std::size_t count, double* const* sums) {
    Add(offset, delta, coef, sets, count, sums);
}

void AddPlain(const std::size_t* const* offset, const double* delta, const double* const* coef,
              std::size_t sets, std::size_t count, double* const* sums) {
    Add(offset, delta, coef, sets, count, sums);
}

__attribute__((target("avx2"))) void ConvolveAvx2(const double* sums, const double* const* kernels,
                                                  std::size_t count, std::size_t taps,
                                                  std::size_t nodes, double* const* out) {
    Dispatch(sums, kernels, count, taps, nodes, out);
}

__attribute__((target("avx512f"))) void ConvolveAvx512(const double* sums,
                                                       const double* const* kernels,
                                                       std::size_t count, std::size_t taps,
                                                       std::size_t nodes, double* const* out) {
    switch (count) {
    case 1:
        Run8<1, 8>(sums, kernels, taps, nodes, out);
        break;
    case 2:
        Run8<2, 6>(sums, kernels, taps, nodes, out);
        break;
    default:
        Run8<3, 5>(sums, kernels, taps, nodes, out);
        break;
    }
}

void ConvolvePlain(const double* sums, const double* const* kernels, std::size_t count,
                   std::size_t taps, std::size_t nodes, double* const* out) {
    Dispatch(sums, kernels, count, taps, nodes, out);
}

using ConvolveFunction = void (*)(const double*, const double* const*, std::size_t, std::size_t,
                                  std::size_t, double* const*);

using PlaceFunction = void (*)(const LinePlacing&, std::size_t);

using ExpFunction = void (*)(const double*, double, std::size_t, double*);

using AddFunction = void (*)(const std::size_t* const*, const double*, const double* const*,
                             std::size_t, std::size_t, double* const*);

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

} // namespace

bool MomentKernelSupported(MomentKernel kernel) {
    switch (kernel) {
    case MomentKernel::Avx512:
        return HasAvx512();
    case MomentKernel::Avx2:
        return HasAvx2();
    default:
        return true;
    }
}

void PlaceLinesWith(MomentKernel kernel, const LinePlacing& in, std::size_t count) {
    const PlaceFunction place = kernel == MomentKernel::Avx512 ? PlaceAvx512
                                : kernel == MomentKernel::Avx2 ? PlaceAvx2
                                                               : PlacePlain;
    place(in, count);
}

void PlaceLines(const LinePlacing& in, std::size_t count) {
    static const PlaceFunction place = HasAvx512() ? PlaceAvx512
                                       : HasAvx2() ? PlaceAvx2
                                                   : PlacePlain;
    place(in, count);
}

void ScaledExpWith(MomentKernel kernel, const double* x, double rate, std::size_t n, double* out) {
    const ExpFunction exp = kernel == MomentKernel::Avx512 ? ExpAvx512
                            : kernel == MomentKernel::Avx2 ? ExpAvx2
                                                           : ExpPlain;
    exp(x, rate, n, out);
}

void ScaledExp(const double* x, double rate, std::size_t n, double* out) {
    static const ExpFunction exp = HasAvx512() ? ExpAvx512 : HasAvx2() ? ExpAvx2 : ExpPlain;
    exp(x, rate, n, out);
}

double DotWith(MomentKernel kernel, const double* a, const double* b, std::size_t n) {
    const auto dot = kernel == MomentKernel::Avx512 ? DotAvx512
                     : kernel == MomentKernel::Avx2 ? DotAvx2
                                                    : DotPlain;
    return dot(a, b, n);
}

double Dot(const double* a, const double* b, std::size_t n) {
    static const auto dot = HasAvx512() ? DotAvx512 : HasAvx2() ? DotAvx2 : DotPlain;
    return dot(a, b, n);
}

void AddMomentsWith(MomentKernel kernel, const std::size_t* const* offset, const double* delta,
                    const double* const* coef, std::size_t sets, std::size_t count,
                    double* const* sums) {
    (kernel != MomentKernel::Plain ? AddAvx2 : AddPlain)(offset, delta, coef, sets, count, sums);
}

void AddMoments(const std::size_t* const* offset, const double* delta, const double* const* coef,
                std::size_t sets, std::size_t count, double* const* sums) {
    static const AddFunction add = HasAvx2() ? AddAvx2 : AddPlain;
    add(offset, delta, coef, sets, count, sums);
}

void ConvolveMomentsWith(MomentKernel kernel, const double* sums, const double* const* kernels,
                         std::size_t count, std::size_t taps, std::size_t nodes,
                         double* const* out) {
    const ConvolveFunction convolve = kernel == MomentKernel::Avx512 ? ConvolveAvx512
                                      : kernel == MomentKernel::Avx2 ? ConvolveAvx2
                                                                     : ConvolvePlain;
    convolve(sums, kernels, count, taps, nodes, out);
}

void ConvolveMoments(const double* sums, const double* const* kernels, std::size_t count,
                     std::size_t taps, std::size_t nodes, double* const* out) {
    static const ConvolveFunction convolve = HasAvx512() ? ConvolveAvx512
                                             : HasAvx2() ? ConvolveAvx2
                                                         : ConvolvePlain;
    convolve(sums, kernels, count, taps, nodes, out);
}

} // namespace kestrane::bands
