// The window sums behind the Savitzky-Golay filter: vector kernels for each instruction set,
// the plain loop they must match bit for bit, and the split of long work between two threads.
#pragma once

#include <cstddef>
#include <functional>

namespace kestrane::fit {

// The weighted sums: s[k] = sum over i of c[i] * y[k + i] for k < count, each summed from
// i = 0 upwards in double precision, exactly as the plain loop does. Several outputs are
// computed at once in vector lanes, on two threads for long curves. s must not overlap y.
void SavGolWindowSums(const double* y, const double* c, std::size_t width, double* s,
                      std::size_t count);

// The vector kernels by instruction set, so each can be checked on a machine that has it.
enum class SumsKernel { Sse2, Avx2, Avx512 };
bool SumsKernelSupported(SumsKernel kernel);
void SavGolWindowSumsWith(SumsKernel kernel, const double* y, const double* c, std::size_t width,
                          double* s, std::size_t count);

// The plain one-output-at-a-time loop, kept as the reference the fast sums must match.
void SavGolWindowSumsPlain(const double* y, const double* c, std::size_t width, double* s,
                           std::size_t count);

// The same on the caller's thread only.
void SavGolWindowSumsSerial(const double* y, const double* c, std::size_t width, double* s,
                            std::size_t count);

// Runs part(from, to) over [0, count): in two halves on two threads when `work` (products)
// is large enough to pay for a thread, else at once on the caller's. An exception from
// either half is rethrown once both have finished.
void SplitWork(std::size_t count, std::size_t work,
               const std::function<void(std::size_t, std::size_t)>& part);

} // namespace kestrane::fit
