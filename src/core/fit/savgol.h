// Savitzky-Golay filtering: the convolution coefficients of one window shape, and the smoothed
// ld-th derivative of a sampled curve.
//
// The coefficient i of a window with nl samples left and nr right weights the sample at offset
// i - nl; the weighted sum is the t^ld coefficient of the order-m least-squares polynomial in
// t (samples from the centre). The derivative of point j is ld! * s / h^ld with h the mean
// spacing of X over the window; the first and last `half` outputs repeat the nearest full one.
#pragma once

#include "fit/fit_types.h"

namespace kestrane::fit {

// Throws kestrane::Error "Bad arguments", the derivative-order message or "Troubles with
// matrix solving! :((", tested in that order.
std::vector<double> SavGolCoefficients(int nl, int nr, int m, int ld);

// The symmetric window's coefficients (half points each side), kept per thread: the I-V
// commands filter every curve with the same few windows, and on a sweep of a few thousand
// points the solve is a quarter of the work. Errors pass through uncached.
const std::vector<double>& KeptSavGolCoefficients(int half, int m, int ld);

// One value per point. A curve with fewer than 2 * (window / 2) + 1 points has no full window
// and gives all zeros (the I-V commands refuse such curves before they get here). A window
// whose end samples share X throws "Floating point division by zero".
std::vector<double> SavGolDerivative(const PointArray& points, int window, int m, int ld);

} // namespace kestrane::fit
