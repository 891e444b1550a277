// What a found peak's intensity is, and where the peak lies between samples.
//
// The window is the search's open window λ − tolerance < x < λ + tolerance. Three rules:
//  - HighestSample: the y of the found peak sample (the search's own rule; the default).
//  - AboveBaseline: that y less a straight local baseline at the peak's x.
//  - AreaAboveBaseline: Σ trapezoids of (y − baseline) over the window's samples, in
//    intensity · nm.
// The baseline is the straight line through two edge points: the mean x and mean y of the
// window's first `EdgeSamples` samples, and likewise of its last `EdgeSamples` samples (fewer
// when the window holds fewer than twice as many; a window of one sample is its own
// baseline). Means over a few samples keep one noisy sample from tilting the line.
//
// The sub-sample position is the vertex of the parabola through the peak sample and its two
// neighbours (uneven spacing allowed); the sample's own x when a neighbour is missing or
// the three do not form a maximum.
#pragma once

#include "peaks/peak_types.h"
#include "spectra/spectrum.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrane {

enum class PeakIntensityRule {
    HighestSample,
    AboveBaseline,
    AreaAboveBaseline,
};

inline constexpr int kDefaultEdgeSamples = 3;

struct PeakIntensitySettings {
    PeakIntensityRule Rule = PeakIntensityRule::HighestSample;
    int EdgeSamples = kDefaultEdgeSamples;
};

struct PeakMeasure {
    std::size_t Index = 0; // the found peak sample
    double Intensity = 0;  // by the rule
    double Height = 0;     // the sample's y
    double Baseline = 0;   // the baseline at the sample's x (0 for HighestSample)
    double Position = 0;   // sub-sample peak position, nm
};

// The baseline's value at x for the window λ ± tolerance; nullopt for an empty window.
std::optional<double> WindowBaselineAt(std::span<const SpectrumPoint> points, double lambda,
                                       double tolerance, int edgeSamples, double x);

// The parabola vertex through points index − 1, index, index + 1.
double SubSamplePosition(std::span<const SpectrumPoint> points, std::size_t index);

// Measures the peak the search found at `index` for the line at `lambda`.
PeakMeasure MeasurePeak(std::span<const SpectrumPoint> points, std::size_t index, double lambda,
                        double tolerance, const PeakIntensitySettings& settings);

// Searches every line (entry i of `lambdas` is line row firstRow + i) in one spectrum and
// gives its peaks as the curves read them, Y the intensity by the rule. Lines without a
// peak add no point, as in the search.
CurvePeaks MeasuredPeaks(const Spectrum& spectrum, std::span<const double> lambdas, int firstRow,
                         double tolerance, const PeakIntensitySettings& settings);

// The peak table entry of one spectrum from its marks (the search's or the user's), Y the
// intensity by the rule; the window of a mark is that of its line (lambdas[row − firstRow]).
// With HighestSample it equals the entry the peak table is built with today. Marks past
// the spectrum, or of a row without a wavelength, are left out.
CurvePeaks MeasureMarkedPeaks(const Spectrum& spectrum, const SpectrumMarks& marks,
                              std::span<const double> lambdas, int firstRow, double tolerance,
                              const PeakIntensitySettings& settings);

// Names for menus, scripts and files: "highest", "baseline", "area".
std::string PeakIntensityRuleName(PeakIntensityRule rule);
std::optional<PeakIntensityRule> ParsePeakIntensityRule(std::string_view name);

} // namespace kestrane
