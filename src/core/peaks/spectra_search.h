// The search of every active line in every spectrum, on one thread or two.
#pragma once

#include "peaks/peak_types.h"
#include "spectra/spectrum.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kestrane {

enum class SearchThreads {
    Auto,   // two threads when the work pays for the second one
    Serial, // the calling thread only
    Two,    // always two threads (tests compare it with Serial)
};

// Below this many points in all spectra together a second thread costs more than it saves.
inline constexpr std::size_t kTwoThreadMinPoints = 200'000;

// One SpectrumMarks per spectrum, in the order of `spectra`; entry i of `lambdas` is the
// wavelength of line row `firstRow` + i. The result does not depend on `threads`.
std::vector<SpectrumMarks> SearchSpectra(const SpectrumSet& spectra,
                                         std::span<const double> lambdas, int firstRow,
                                         double tolerance,
                                         SearchThreads threads = SearchThreads::Auto);

} // namespace kestrane
