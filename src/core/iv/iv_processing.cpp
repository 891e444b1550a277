// The I-V processing commands.
#include "iv/iv_processing.h"

#include "error.h"
#include "fit/line_fit.h"
#include "fit/savgol.h"
#include "text/number_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace kestrane::iv {

// Runs the I-V processing commands on the chart's series model: straight-line fits, Savitzky-Golay
// derivatives, mirroring, scaling against the 33-point reference table, and trimming to an X
// range, plus the pixel and axis arithmetic behind the cut-off markers.
// ProcessingState.ProcessingStage gates the order: DifferentiateAll with ld 2 sets the
// second-derivative stage, MirrorAll runs only from that stage and sets the mirrored one, and
// CompareWithTheory runs only from the mirrored stage. The fit, derivative and comparison commands
// set ProcessedShown, which ClearProcessedBeforeLoad then uses to empty the chart before the next
// load. The derivative path checks every curve before changing anything.
const std::array<fit::SeriesPoint, 33>& TheoryPoints() {
    static const std::array<fit::SeriesPoint, 33> points = {{
        {9, 0},       {10, 1.87},  {12.5, 7.33}, {15, 9.19},  {17.5, 9.32}, {20, 9.11},
        {22.5, 8.45}, {25, 7.97},  {27.5, 7.67}, {30, 7.45},  {35, 6.98},   {40, 6.63},
        {50, 6.03},   {60, 5.66},  {70, 5.35},   {80, 5.08},  {90, 4.83},   {100, 4.64},
        {120, 4.32},  {140, 4.0},  {170, 3.64},  {200, 3.39}, {250, 2.97},  {300, 2.66},
        {350, 2.4},   {400, 2.24}, {450, 2.06},  {500, 1.96}, {600, 1.79},  {700, 1.58},
        {800, 1.49},  {900, 1.31}, {1000, 1.21},
    }};
    return points;
}

int CutoffPixel(double fraction, int plotLeft, int plotRight) {
    // Linear map from the fraction to the plot's columns, e.g. fraction 0.25 with left 100 and
    // right 500 gives 400 * 0.25 + 100 = 200.
    const double pixel = static_cast<double>(plotRight - plotLeft) * fraction + plotLeft;
    // Markers dragged far outside still map to a column the chart can hold.
    constexpr double kLimit = 1e9;
    // The negated test also catches NaN, which fails the comparison and, not being below zero,
    // maps to +kLimit.
    if (!(std::fabs(pixel) < kLimit)) {
        return pixel < 0 ? -static_cast<int>(kLimit) : static_cast<int>(kLimit);
    }
    // nearbyint uses the current rounding mode, so halves go to even only under the default mode.
    return static_cast<int>(std::nearbyint(pixel));
}

double AxisValueAtPixel(int pixel, double axisMin, double axisMax, int axisStartPixel,
                        int axisLengthPixels) {
    if (axisLengthPixels == 0) {
        return 0;
    }
    // E.g. axis 0..10 starting at pixel 50 with length 200: pixel 150 gives 0 + 100 * 10 / 200 =
    // 5.
    return axisMin +
           static_cast<double>(pixel - axisStartPixel) * (axisMax - axisMin) / axisLengthPixels;
}

std::string FitLineTitle(double slope, double intercept, double err, char separator) {
    return "y=Ax+B; A= " + text::FormatGeneral(slope, 4, separator) +
           "  B= " + text::FormatGeneral(intercept, 4, separator) +
           " err= " + text::FormatGeneral(err, 4, separator);
}

int LargestFittingWindow(std::size_t points, int polynomialOrder) {
    if (points == 0) {
        return 0;
    }
    // An even count is dropped by one because the filter span is always odd; 10 points give 9,
    // which order 3 accepts.
    const std::size_t odd = points % 2 == 1 ? points : points - 1;
    // The filter needs at least order + 1 samples in its window.
    if (odd < static_cast<std::size_t>(std::max(polynomialOrder, 0)) + 1 || odd < 3) {
        return 0;
    }
    // The cap keeps the result inside int range.
    return static_cast<int>(std::min<std::size_t>(odd, std::numeric_limits<int>::max() - 1));
}

void CheckSmoothingSettings(const SmoothingSettings& settings) {
    if (settings.PolynomialOrder < 1 || settings.PolynomialOrder > 5) {
        throw Error("Порядок полинома сглаживания должен быть от 1 до 5.");
    }
    // The span 2 * (Window / 2) + 1 must exceed the order: window 4 with order 3 passes (4 >= 3),
    // window 3 with order 3 fails (2 < 3).
    if (settings.Window < 0 || 2 * (settings.Window / 2) < settings.PolynomialOrder) {
        throw Error("Окно сглаживания должно содержать больше точек, чем порядок полинома (" +
                    std::to_string(settings.PolynomialOrder) + ").");
    }
}

void CheckCurveFitsWindow(const IVCurve& curve, int window, int polynomialOrder) {
    // Window 500 gives width 501; a 300-point curve with order 3 is then refused, and the message
    // offers 299.
    const std::size_t width = 2 * static_cast<std::size_t>(window / 2) + 1;
    if (curve.Points.size() >= width) {
        return;
    }
    const int largest = LargestFittingWindow(curve.Points.size(), polynomialOrder);
    std::string message = "Кривая \"" + curve.Title +
                          "\" короче окна фильтра (точек: " + std::to_string(curve.Points.size()) +
                          ", окно: " + std::to_string(width) + ").";
    message += largest > 0
                   ? " Наибольшее окно, которое помещается: " + std::to_string(largest) + "."
                   : " Окна такой длины нет: точек слишком мало.";
    throw Error(message);
}

IVCurve DerivativeSeries(const IVCurve& curve, int window, int ld, int polynomialOrder) {
    CheckCurveFitsWindow(curve, window, polynomialOrder);
    fit::PointArray points;
    points.reserve(curve.Points.size());
    for (const fit::SeriesPoint& p : curve.Points) {
        // The filter takes single-precision points, while the result keeps the source's double X
        // values and replaces only Y.
        points.push_back({fit::ToSingle(p.X), fit::ToSingle(p.Y)});
    }
    const std::vector<double> d = fit::SavGolDerivative(points, window, polynomialOrder, ld);
    IVCurve result;
    result.Title = curve.Title;
    result.Color = curve.Color;
    result.Points.reserve(curve.Points.size());
    for (std::size_t j = 0; j < curve.Points.size(); ++j) {
        result.Points.push_back({curve.Points[j].X, d[j]});
    }
    return result;
}

void FitAllCurves(fit::SeriesModel& chart, ProcessingState& state, char separator) {
    if (chart.Empty()) {
        return;
    }
    // Old fit lines go first, so the count taken next covers only the curves that remain, not fits
    // of fits.
    fit::RemoveFitSeries(chart, kIVFitTag);
    // n is fixed before the loop, so the lines appended inside it are never fitted themselves.
    const std::size_t n = chart.Count();
    for (std::size_t i = 0; i < n; ++i) {
        fit::FittedLine fit;
        fit::FitSeries(chart, static_cast<int>(i), fit);
        // The reference is read before Append, which is called only after the line is fully built.
        const IVCurve& source = chart.Items[i];
        IVCurve line;
        line.Kind = fit::SeriesKind::FastLine;
        line.Tag = kIVFitTag;
        line.Color = source.Color;
        line.PenWidth = 2;
        line.Title = FitLineTitle(fit.Slope, fit.Intercept, fit.Err, separator);
        line.Points.reserve(source.Points.size());
        for (const fit::SeriesPoint& p : source.Points) {
            line.Points.push_back({p.X, fit.Slope * p.X + fit.Intercept});
        }
        chart.Append(std::move(line));
    }
    state.ProcessedShown = true;
    state.ProcessingStage = kStageFitted;
}

void DifferentiateAll(fit::SeriesModel& chart, ProcessingState& state, int ld,
                      const SmoothingSettings& smoothing) {
    if (chart.Empty()) {
        return;
    }
    // Both checks come before any curve is built, so a bad setting throws with the chart
    // untouched.
    CheckSmoothingSettings(smoothing);
    // The filter's own "Bad arguments" would not say which setting is wrong.
    if (smoothing.PolynomialOrder < ld) {
        throw Error("Bad arguments: для " + std::string(ld == 1 ? "первой" : "второй") +
                    " производной порядок полинома сглаживания должен быть не меньше " +
                    std::to_string(ld) + " (задан " + std::to_string(smoothing.PolynomialOrder) +
                    ")");
    }
    std::vector<IVCurve> built;
    built.reserve(chart.Count());
    for (const IVCurve& curve : chart.Items) {
        built.push_back(DerivativeSeries(curve, smoothing.Window, ld, smoothing.PolynomialOrder));
    }
    // The chart is replaced only after every curve succeeded; a throw from DerivativeSeries leaves
    // Items and state as they were.
    chart.Items = std::move(built);
    state.ProcessedShown = true;
    state.ProcessingStage = ld == 1 ? kStageFirstDerivative : kStageSecondDerivative;
}

bool MirrorAll(fit::SeriesModel& chart, ProcessingState& state) {
    if (chart.Empty() || state.ProcessingStage != kStageSecondDerivative) {
        return false;
    }
    std::vector<IVCurve> built;
    built.reserve(chart.Count());
    for (const IVCurve& curve : chart.Items) {
        IVCurve mirrored;
        mirrored.Title = curve.Title;
        const auto& pts = curve.Points;
        if (!pts.empty()) {
            // The trailing run of negative values goes; point 0 always stays.
            std::size_t last = pts.size() - 1;
            // E.g. Y values 5, 2, -1, -3 stop at index 1; the loop also stops at 0, so an
            // all-negative curve keeps its first point.
            while (pts[last].Y < 0 && last > 0) {
                --last;
            }
            const double v0 = pts[last].X;
            mirrored.Points.reserve(last + 1);
            // Walking back from last with v0 - X makes X rise from 0: X 1, 2 with v0 = 2 become 0
            // and 1, each keeping its Y.
            for (std::size_t k = last + 1; k-- > 0;) {
                mirrored.Points.push_back({v0 - pts[k].X, pts[k].Y});
            }
        }
        built.push_back(std::move(mirrored));
    }
    // The curves are re-added with automatic colours, so earlier colours are not kept;
    // ProcessedShown is left as it was.
    chart.Clear();
    for (IVCurve& curve : built) {
        chart.AppendAutoColor(std::move(curve));
    }
    state.ProcessingStage = kStageMirrored;
    return true;
}

bool CompareWithTheory(fit::SeriesModel& chart, ProcessingState& state) {
    if (chart.Empty() || state.ProcessingStage != kStageMirrored) {
        return false;
    }
    IVCurve theory;
    theory.Title = "Theory";
    theory.Color = kTheoryColor;
    theory.PenWidth = 3;
    // For the fixed table these come out as largest Y 9.32 and smallest X 9.
    double theoryMaxY = -std::numeric_limits<double>::infinity();
    double theoryMinX = std::numeric_limits<double>::infinity();
    for (const fit::SeriesPoint& p : TheoryPoints()) {
        theory.Points.push_back(p);
        theoryMaxY = std::max(theoryMaxY, p.Y);
        theoryMinX = std::min(theoryMinX, p.X);
    }
    for (IVCurve& curve : chart.Items) {
        if (curve.Points.empty()) {
            continue;
        }
        double maxY = -std::numeric_limits<double>::infinity();
        double minX = std::numeric_limits<double>::infinity();
        for (const fit::SeriesPoint& p : curve.Points) {
            if (p.Y > maxY) {
                maxY = p.Y;
            }
            if (p.X < minX) {
                minX = p.X;
            }
        }
        // A curve without a positive maximum cannot be scaled to the reference; it is only
        // shifted.
        const double scale = maxY > 0 && std::isfinite(maxY) ? theoryMaxY / maxY : 1.0;
        // E.g. a curve with largest Y 4.66 and smallest X 1 gets scale 9.32 / 4.66 = 2 and shift 9
        // - 1 = 8.
        const double shift = std::isfinite(minX) ? theoryMinX - minX : 0.0;
        for (fit::SeriesPoint& p : curve.Points.Edit()) {
            p.X += shift;
            p.Y *= scale;
        }
    }
    // The reference curve is appended after the loop, so it is neither scaled nor shifted.
    chart.Append(std::move(theory));
    state.ProcessedShown = true;
    state.ProcessingStage = kStageCompared;
    return true;
}

void ClearProcessedBeforeLoad(fit::SeriesModel& chart, ProcessingState& state, bool resetStage) {
    // A chart holding only loaded curves is kept, so repeated loads add up.
    if (!state.ProcessedShown) {
        return;
    }
    chart.Clear();
    state.ProcessedShown = false;
    if (resetStage) {
        state.ProcessingStage = kStageNone;
    }
}

bool TrimAll(fit::SeriesModel& chart, ProcessingState& state, double xA, double xB) {
    if (chart.Empty() || !state.ShowCutoffs) {
        return false;
    }
    if (state.LeftCutoff > state.RightCutoff) {
        std::swap(state.LeftCutoff, state.RightCutoff);
    }
    const double xL = std::min(xA, xB);
    const double xR = std::max(xA, xB);
    for (IVCurve& curve : chart.Items) {
        auto& pts = curve.Points;
        std::size_t begin = 0;
        // Both scans work inward from the ends, assuming X rises: points outside the range in the
        // middle of a curve are not removed.
        while (begin < pts.size() && pts[begin].X < xL) {
            ++begin;
        }
        std::size_t end = pts.size();
        while (end > begin && pts[end - 1].X > xR) {
            --end;
        }
        if (begin == 0 && end == pts.size()) {
            // A curve needing no cut is left untouched; only cut curves get a new vector.
            continue; // nothing cut: the points stay shared with undo steps
        }
        pts = std::vector<fit::SeriesPoint>(pts.begin() + static_cast<std::ptrdiff_t>(begin),
                                            pts.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // The markers return to the plot edges after a trim.
    state.LeftCutoff = 0.0;
    state.RightCutoff = 1.0;
    return true;
}

} // namespace kestrane::iv
