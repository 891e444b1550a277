// The peak table of a whole container, measured on its columns where the reader keeps them.
#pragma once

#include "peaks/peak_intensity.h"
#include "peaks/peak_types.h"
#include "spectra/spectrs_reader.h"

#include <span>
#include <vector>

namespace kestrane {

// Whether a curve's wavelengths are in the order a spectrum keeps its points (ascending, as
// Spectrum::SetPointsInReadingOrder finds them), so that its columns can be searched where
// they are.
bool ColumnsInReadingOrder(std::span<const float> x);

// One entry per spectrum the container becomes (every intensity column of every curve, in
// file order), each the one MeasuredPeaks gives for that spectrum of CurveSpectra, to the
// bit. Throws the title errors of TSpectrsReader::GetCurveInfo.
std::vector<CurvePeaks> ContainerPeaks(const TSpectrsReader& reader,
                                       std::span<const double> lambdas, int firstRow,
                                       double tolerance, const PeakIntensitySettings& settings);

} // namespace kestrane
