// The vector kernels of the band model and its fit, one per instruction set, all giving the same
// bits: the dot products of the normal equations, and the convolutions behind the model: node sums
// of the profile's Taylor moments convolved with the sampled profile derivatives. Both are kept as
// blocks of four doubles, one block per node (or tap) holding the moments m = 0…3, so one output is
// a single dot product over contiguous memory:
//   out[k] = Σ_t Σ_m S[k + t][m] · R[t][m],
// each moment's products summed from t = 0 upwards, then (m0 + m1) + (m2 + m3). Every
// instruction set's kernel keeps that order, so all give the same bits (no fused multiply-add).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrane::bands {

inline constexpr std::size_t kMoments = 4;

// out[j][k] for k < nodes and each of `count` (1 to 3) kernels, all convolving the same sums:
// the sums are read once for all of them. `sums` holds nodes + taps − 1 blocks, each kernel
// `taps` blocks.
void ConvolveMoments(const double* sums, const double* const* kernels, std::size_t count,
                     std::size_t taps, std::size_t nodes, double* const* out);

// Each line's Taylor moments put on its node, for `sets` (1 to 4) sets of node sums at once:
// adds c · (1, d, (d·d)·0.5, ((d·d)·d)·(1/6)), c = coef[s][i] and d = delta[i], to the block of
// four at sums[s] + offset[s][i], for i < count in order.
void AddMoments(const std::size_t* const* offset, const double* delta, const double* const* coef,
                std::size_t sets, std::size_t count, double* const* sums);

// Lines put on the nodes of the model's grid: what PlaceLines reads and writes, line i at
// index i of every array.
struct LinePlacing {
    const double* Position; // nm, as listed
    const double* Weight;
    const double* Lever; // Position − the range's centre
    const std::uint32_t* Upper;
    const std::uint32_t* Group;
    double Scale = 1;  // 1 + stretch
    double Offset = 0; // shift − stretch · centre
    double X0 = 0;     // the first node
    double InvH = 1;   // 1 / the node step
    double H = 1;
    std::ptrdiff_t Pad = 0;      // nodes of the sums before the first
    std::size_t GroupStride = 0; // doubles between two groups' sums
    const double* UpperUnit;     // per upper level: population per unit weight
    const double* UpperTrot;     // and its logarithmic derivatives
    const double* UpperTvib;
    const double* Intensity;  // per group; without it no Jacobian weights
    std::size_t* SlotOffset;  // out: the node's first double in a set of sums
    std::size_t* GroupOffset; // out: the same in the line's group's sums
    double* Delta;            // out: (−δ), δ the offset from the node
    double* Unit;             // out: unit-intensity weight
    double* Trot;             // out, with Intensity: ∂/∂Trot, ∂/∂Tvib and the lever
    double* Tvib;
    double* Stretch;
};

// The sums' slot of the node nearest to `position`: t = (position · scale + offset − x0) / h
// rounded to the nearest integer (ties to even), plus `pad`.
inline std::ptrdiff_t NearestSlot(const LinePlacing& in, double position) {
    constexpr double kRound = 6755399441055744.0; // 1.5 · 2^52
    const double t = (position * in.Scale + in.Offset - in.X0) * in.InvH;
    return static_cast<std::ptrdiff_t>((t + kRound) - kRound) + in.Pad;
}

// For i < count: each line's node (as NearestSlot, which must lie within the sums), offset
// and weights. Element by element, so every instruction set gives the same bits.
void PlaceLines(const LinePlacing& in, std::size_t count);

// out[i] = exp(rate · x[i]) for i < n, within 2 ulp of std::exp; 0 below e^−708 (where std::exp
// is subnormal), +∞ above e^709. Element by element, the same bits for every instruction set.
void ScaledExp(const double* x, double rate, std::size_t n, double* out);

// Σ a[i] b[i] over i < n: sixteen running sums, sum L of the i ≡ L (mod 16) in order, added
// pairwise in a fixed tree, then the last n mod 16 products in order.
double Dot(const double* a, const double* b, std::size_t n);

// The kernels by instruction set, so each can be checked on a machine that has it.
enum class MomentKernel { Plain, Avx2, Avx512 };
bool MomentKernelSupported(MomentKernel kernel);
void AddMomentsWith(MomentKernel kernel, const std::size_t* const* offset, const double* delta,
                    const double* const* coef, std::size_t sets, std::size_t count,
                    double* const* sums);
void PlaceLinesWith(MomentKernel kernel, const LinePlacing& in, std::size_t count);
void ScaledExpWith(MomentKernel kernel, const double* x, double rate, std::size_t n, double* out);
double DotWith(MomentKernel kernel, const double* a, const double* b, std::size_t n);
void ConvolveMomentsWith(MomentKernel kernel, const double* sums, const double* const* kernels,
                         std::size_t count, std::size_t taps, std::size_t nodes,
                         double* const* out);

} // namespace kestrane::bands
