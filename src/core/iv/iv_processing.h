// The I-V processing commands on the chart's series model: straight-line fits, first and
// second derivatives, mirroring of the second derivative, comparison with the reference curve
// and trimming between two X limits, with the state that gates their order.
#pragma once

#include "fit/series_model.h"
#include "iv/iv_text.h"

#include <array>
#include <cstdint>

namespace kestrane::iv {

struct ProcessingState {
    bool ProcessedShown = false;        // the next load command clears the chart first
    std::uint8_t ProcessingStage = 255; // 255 none, 0 fitted, 1 first derivative,
                                        // 2 second derivative, 3 mirrored, 4 compared
    bool ShowCutoffs = false;           // the cut-off markers are shown and active
    double LeftCutoff = 0.1;            // marker positions as fractions of the plot width
    double RightCutoff = 0.9;
};

inline constexpr std::uint8_t kStageNone = 255;
inline constexpr std::uint8_t kStageFitted = 0;
inline constexpr std::uint8_t kStageFirstDerivative = 1;
inline constexpr std::uint8_t kStageSecondDerivative = 2;
inline constexpr std::uint8_t kStageMirrored = 3;
inline constexpr std::uint8_t kStageCompared = 4;

inline constexpr int kIVFitTag = 9;
inline constexpr int kDerivativeWindow = 500;
inline constexpr int kDerivativeOrder = 3;

// The Savitzky-Golay window and polynomial order of the derivatives; the defaults are those of
// the menu commands, so their curves stay as they were.
struct SmoothingSettings {
    int Window = kDerivativeWindow; // samples; the filter spans 2 * (Window / 2) + 1
    int PolynomialOrder = kDerivativeOrder;
};

// The largest window a curve of `points` samples takes with this order (an odd number of
// samples); 0 when even the smallest window does not fit.
int LargestFittingWindow(std::size_t points, int polynomialOrder);
// Throws kestrane::Error when the window or order cannot be used at all (a window narrower
// than order + 1 samples, an order outside 1..5).
void CheckSmoothingSettings(const SmoothingSettings& settings);
inline constexpr kestrane::Color kTheoryColor = 0xFF0000; // blue

// The 33 points of the reference distribution; smallest X 9, largest Y 9.32.
const std::array<fit::SeriesPoint, 33>& TheoryPoints();

// Pixel column of a marker: rounded (halves to even) from the plot rectangle's bounds.
int CutoffPixel(double fraction, int plotLeft, int plotRight);
// Value of a linear, not inverted axis at a pixel; 0 when the axis has no length.
double AxisValueAtPixel(int pixel, double axisMin, double axisMax, int axisStartPixel,
                        int axisLengthPixels);

// Throws the refusal of DerivativeSeries when the curve has fewer samples than the window.
void CheckCurveFitsWindow(const IVCurve& curve, int window, int polynomialOrder);
// The ld-th derivative as a new curve with the source's title and colour. A curve shorter than
// the filter window throws kestrane::Error naming it and the largest window that fits.
IVCurve DerivativeSeries(const IVCurve& curve, int window, int ld,
                         int polynomialOrder = kDerivativeOrder);

// "Линейный МНК": one fit line per curve, earlier fit lines removed first.
void FitAllCurves(fit::SeriesModel& chart, ProcessingState& state, char separator);
// "Первая производная" (ld 1) and "Двойное дифференцирование" (ld 2). Every derivative is built
// before the chart changes; an error leaves the chart and state as they were.
void DifferentiateAll(fit::SeriesModel& chart, ProcessingState& state, int ld,
                      const SmoothingSettings& smoothing = {});
// "Развернуть": only after the second derivative.
bool MirrorAll(fit::SeriesModel& chart, ProcessingState& state);
// "Сравнить с эталоном": only after mirroring. Returns true when it ran (the window then turns
// the flat view on).
bool CompareWithTheory(fit::SeriesModel& chart, ProcessingState& state);
// "Обрезать": keeps the points between the two X limits (given in either order) and moves the
// markers to the plot edges. Only while the markers are shown.
bool TrimAll(fit::SeriesModel& chart, ProcessingState& state, double xA, double xB);

// The load commands, before their file dialog: a chart showing processed results is cleared
// and no longer counts as processed; "Добавить обработанное" also resets the stage
// (resetStage), "Обработать и добавить" does so only once its raw file was read.
void ClearProcessedBeforeLoad(fit::SeriesModel& chart, ProcessingState& state, bool resetStage);

// The title of a fit line: "y=Ax+B; A= <A>  B= <B> err= <err>" in 4 significant digits.
std::string FitLineTitle(double slope, double intercept, double err, char separator);

} // namespace kestrane::iv
