// The white-noise level of a probe current, for every sigma of the analysis: one level for the
// whole sweep, and one per sample where the noise grows with the current.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrane::iv {

// The standard deviation of white noise on y, from the median of its second differences
// (robust against the curve itself when it is sampled finely).
double WhiteNoiseSigma(const std::vector<double>& y);

// The local white-noise level at every sample: robust second differences over blocks of
// `block` samples, with the rms used where quantisation makes most of them exactly zero, and
// never below the current's quantum / sqrt(12).
std::vector<double> LocalNoiseSigma(const std::vector<double>& y, std::size_t block);

} // namespace kestrane::iv
