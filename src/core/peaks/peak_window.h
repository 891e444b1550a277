// The window search of one line over any samples in ascending wavelength: a spectrum's points,
// or a container column's single-precision wavelengths and intensities as they were read. One
// template, so both give the same peak to the bit. For peaks/ only.
#pragma once

#include "peaks/peak_intensity.h"
#include "peaks/peak_search.h"
#include "spectra/byte_cursor.h"
#include "spectra/file_points.h"
#include "spectra/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>

namespace kestrane::peak_window {

struct PointSamples {
    std::span<const SpectrumPoint> Points;
    std::size_t size() const { return Points.size(); }
    double X(std::size_t i) const { return Points[i].X; }
    double Y(std::size_t i) const { return Points[i].Y; }
    PointSamples First(std::size_t n) const { return {Points.first(n)}; }
};

// Read in place: the values are those a spectrum made of the column holds.
struct ColumnSamples {
    const float* Xs = nullptr;
    const float* Ys = nullptr;
    std::size_t Count = 0;
    std::size_t size() const { return Count; }
    double X(std::size_t i) const { return static_cast<double>(Xs[i]); }
    double Y(std::size_t i) const { return static_cast<double>(Ys[i]); }
    ColumnSamples First(std::size_t n) const { return {Xs, Ys, n}; }
};

// A column left in a container's bytes, its wavelengths decoded once for the curve.
struct ByteColumnSamples {
    const float* Xs = nullptr;
    const char* Ys = nullptr; // little-endian floats
    std::size_t Count = 0;
    std::size_t size() const { return Count; }
    double X(std::size_t i) const { return static_cast<double>(Xs[i]); }
    double Y(std::size_t i) const {
        return static_cast<double>(spectra::LittleFloatAt(Ys + 4 * i));
    }
    ByteColumnSamples First(std::size_t n) const { return {Xs, Ys, n}; }
};

// A spectrum left in a container's bytes: wavelengths and intensities both read in place.
struct FileSamples {
    const char* Xs = nullptr; // little-endian floats
    const char* Ys = nullptr;
    std::size_t Count = 0;
    std::size_t size() const { return Count; }
    double X(std::size_t i) const {
        return static_cast<double>(spectra::LittleFloatAt(Xs + 4 * i));
    }
    double Y(std::size_t i) const {
        return static_cast<double>(spectra::LittleFloatAt(Ys + 4 * i));
    }
    FileSamples First(std::size_t n) const { return {Xs, Ys, n}; }
};

// A frame of single-precision values left in a spectrometer file, on the file's axis.
struct FrameFloatSamples {
    const double* Xs = nullptr;
    const char* Ys = nullptr; // little-endian floats
    std::size_t Count = 0;
    std::size_t size() const { return Count; }
    double X(std::size_t i) const { return Xs[i]; }
    double Y(std::size_t i) const {
        return static_cast<double>(spectra::LittleFloatAt(Ys + 4 * i));
    }
    FrameFloatSamples First(std::size_t n) const { return {Xs, Ys, n}; }
};

// Whether WithSamples reads the spectrum's samples where they lie without decoding them.
inline bool ReadInPlace(const Spectrum& spectrum) {
    const FrameRowPoints* frame = FramePoints(spectrum);
    return FilePoints(spectrum) != nullptr ||
           (frame != nullptr && frame->Type() == FrameRowPoints::Value::Float32);
}

// Calls visit(samples) with the spectrum's samples where they lie: its points, or the
// file bytes it was left in (never decoded whole for this; frames of other value types are).
template <class Visit> decltype(auto) WithSamples(const Spectrum& spectrum, Visit&& visit) {
    if (const FileColumnPoints* file = FilePoints(spectrum)) {
        return visit(FileSamples{file->XBytes(), file->YBytes(), file->Size()});
    }
    if (const FrameRowPoints* frame = FramePoints(spectrum);
        frame != nullptr && frame->Type() == FrameRowPoints::Value::Float32) {
        return visit(FrameFloatSamples{frame->Axis().data(), frame->Row(), frame->Size()});
    }
    return visit(PointSamples{spectrum.Points});
}

// x > b for an extended b is x > RoundDown(b) for every double x (no double lies between
// them), and x < b is x < RoundUp(b): so the window needs only double compares.
inline double RoundDown(long double b) {
    double d = static_cast<double>(b);
    if (static_cast<long double>(d) > b)
        d = std::nextafter(d, -std::numeric_limits<double>::infinity());
    return d;
}

inline double RoundUp(long double b) {
    double d = static_cast<double>(b);
    if (static_cast<long double>(d) < b)
        d = std::nextafter(d, std::numeric_limits<double>::infinity());
    return d;
}

// Where `bound` would fall if the wavelengths were evenly spaced: spectra nearly are, so the
// search below usually brackets the answer within the cache lines the window scan reads.
template <class Samples> std::size_t GuessIndex(const Samples& s, double bound) {
    const std::size_t n = s.size();
    const double x0 = s.X(0);
    const double x1 = s.X(n - 1);
    if (!(x1 > x0) || !(bound > x0))
        return 0;
    if (!(bound < x1))
        return n;
    const double g = (bound - x0) / (x1 - x0) * static_cast<double>(n - 1);
    if (!(g >= 0) || !(g < static_cast<double>(n)))
        return 0;
    return static_cast<std::size_t>(g);
}

// The first index at or after `from` where `before(x)` turns false; it holds on a prefix of
// the samples (they are in ascending X). Gallops from the guess `g` to a bracket
// [left, right), then bisects it: exact whatever the guess.
template <class Samples, class Before>
std::size_t PartitionFrom(const Samples& s, std::size_t from, std::size_t g, Before before) {
    const std::size_t n = s.size();
    g = std::clamp(g, from, n);
    std::size_t left = from;
    std::size_t right = n;
    std::size_t step = 1;
    if (g < n && before(s.X(g))) {
        left = g + 1;
        while (left < n) {
            const std::size_t p = std::min(n - 1, left + step - 1);
            if (!before(s.X(p))) {
                right = p;
                break;
            }
            left = p + 1;
            step *= 2;
        }
    } else {
        right = g;
        while (right > from) {
            const std::size_t p = right - from >= step ? right - step : from;
            if (before(s.X(p))) {
                left = p + 1;
                break;
            }
            right = p;
            step *= 2;
        }
    }
    while (left < right) {
        const std::size_t middle = left + (right - left) / 2;
        if (before(s.X(middle)))
            left = middle + 1;
        else
            right = middle;
    }
    return left;
}

// Points without a wavelength (NaN, from a container) come after all others. A scan of the
// whole spectrum never looks at them and never stops at them, so the search works on the
// samples before them.
template <class Samples> Samples NumericPrefix(const Samples& s) {
    const std::size_t n = s.size();
    if (n == 0 || !std::isnan(s.X(n - 1)))
        return s;
    std::size_t left = 0;
    std::size_t right = n;
    while (left < right) {
        const std::size_t middle = left + (right - left) / 2;
        if (!std::isnan(s.X(middle)))
            left = middle + 1;
        else
            right = middle;
    }
    return s.First(left);
}

// The first index whose X lies above `lo` among the numeric prefix `s`.
template <class Samples> std::size_t FirstAbove(const Samples& s, long double lo) {
    if (s.size() == 0)
        return 0;
    const double loDown = RoundDown(lo);
    return PartitionFrom(s, 0, GuessIndex(s, loDown), [loDown](double x) { return !(x > loDown); });
}

struct Range {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t size() const { return End - Begin; }
    bool empty() const { return End == Begin; }
};

// Where one line's search looks, from the wavelengths alone: a curve's columns share it.
struct LineWindow {
    bool Searchable = false; // false: the window is empty or lies past every wavelength
    std::size_t Start = 0;   // the first sample above lo
    std::size_t Last = 0;    // pass 1 looks at Start … Last: up to the first sample above hi
    std::size_t Inside = 0;  // the open window lo < x < hi is Start … Inside − 1
    Range Open() const { return {Start, Searchable ? Inside : Start}; }
};

template <class Samples>
LineWindow LocateWindow(const Samples& all, double lambda, double tolerance) {
    const long double lo = static_cast<long double>(lambda) - static_cast<long double>(tolerance);
    const long double hi = static_cast<long double>(lambda) + static_cast<long double>(tolerance);
    LineWindow w;
    // An empty or inverted window (tolerance <= 0, NaN) lets pass 1 look at one point at most
    // and pass 2 at none, so nothing can be found.
    if (!(lo < hi))
        return w;
    const Samples s = NumericPrefix(all);
    const std::size_t n = s.size();
    w.Start = FirstAbove(s, lo);
    if (w.Start == n)
        return w;
    w.Searchable = true;
    const double hiDown = RoundDown(hi);
    const double hiUp = RoundUp(hi);
    const std::size_t aboveHi = PartitionFrom(s, w.Start, GuessIndex(s, hiDown),
                                              [hiDown](double x) { return !(x > hiDown); });
    w.Last = std::min(aboveHi, n - 1);
    w.Inside = PartitionFrom(s, w.Start, aboveHi, [hiUp](double x) { return x < hiUp; });
    return w;
}

// The samples of the open window λ − tolerance < x < λ + tolerance, both ends by bisection.
template <class Samples> Range OpenWindow(const Samples& all, double lambda, double tolerance) {
    return LocateWindow(all, lambda, tolerance).Open();
}

// See FindPeak; reads only the intensities of the window.
template <class Samples>
std::optional<std::size_t> PeakInWindow(const Samples& s, const LineWindow& w) {
    if (!w.Searchable)
        return std::nullopt;
    const std::size_t start = w.Start;
    const std::size_t last = w.Last;
    // Pass 1: point j qualifies when it rose above the point before it (the window's first
    // point is compared with 1.7e308) and the next one does not rise above it.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    double best = kPeakFloor;
    std::size_t found = kNone;
    if (start < last) {
        const double y = s.Y(start);
        if (y > 1.7e308 && !(s.Y(start + 1) > y) && y > best) {
            found = start;
            best = y;
        }
    }
    // A new best is rare, so the branch on it is well predicted and the iterations do not
    // wait on each other; the qualifying test itself stays free of branches.
    constexpr double kNoCandidate = -std::numeric_limits<double>::infinity();
    for (std::size_t j = start + 1; j < last; ++j) {
        const double y = s.Y(j);
        const bool rises = y > s.Y(j - 1);
        const bool staysBelow = !(s.Y(j + 1) > y);
        const bool qualifies = rises && staysBelow;
        const double candidate = qualifies ? y : kNoCandidate;
        if (candidate > best) {
            best = candidate;
            found = j;
        }
    }
    if (found != kNone)
        return found;

    // Pass 2: the open window lo < x < hi.
    for (std::size_t k = start; k < w.Inside; ++k) {
        if (s.Y(k) > best) {
            best = s.Y(k);
            found = k;
        }
    }
    if (found != kNone)
        return found;
    return std::nullopt;
}

template <class Samples>
std::optional<std::size_t> FindPeakIn(const Samples& s, double lambda, double tolerance) {
    return PeakInWindow(s, LocateWindow(s, lambda, tolerance));
}

// The local baseline of PeakIntensitySettings: the line through the means of the window's
// first and last edge samples.
struct Line {
    double x0 = 0, y0 = 0, slope = 0;
    double At(double x) const { return y0 + slope * (x - x0); }
};

template <class Samples>
std::optional<Line> Baseline(const Samples& s, Range window, int edgeSamples) {
    if (window.empty()) {
        return std::nullopt;
    }
    const std::size_t e = std::max<std::size_t>(
        1, std::min(static_cast<std::size_t>(std::max(edgeSamples, 1)), window.size() / 2));
    auto mean = [&s, e](std::size_t from) {
        double x = 0, y = 0;
        for (std::size_t i = from; i < from + e; ++i) {
            x += s.X(i);
            y += s.Y(i);
        }
        const auto n = static_cast<double>(e);
        return SpectrumPoint{x / n, y / n};
    };
    const SpectrumPoint left = mean(window.Begin);
    const SpectrumPoint right = mean(window.End - e);
    Line line{left.X, left.Y, 0};
    if (right.X > left.X) {
        line.slope = (right.Y - left.Y) / (right.X - left.X);
    }
    return line;
}

template <class Samples> double SubSampleIn(const Samples& s, std::size_t index) {
    const double x1 = s.X(index);
    if (index == 0 || index + 1 >= s.size()) {
        return x1;
    }
    const double x0 = s.X(index - 1);
    const double x2 = s.X(index + 1);
    const double y0 = s.Y(index - 1);
    const double y1 = s.Y(index);
    const double y2 = s.Y(index + 1);
    if (!(x0 < x1 && x1 < x2) || y1 < y0 || y1 < y2) {
        return x1;
    }
    // Vertex of the parabola through three points, written around x1 for accuracy.
    const double a = x0 - x1;
    const double b = x2 - x1;
    const double da = y0 - y1;
    const double db = y2 - y1;
    const double denominator = a * db - b * da;
    if (denominator == 0) {
        return x1; // a flat top: no curvature to place a vertex by
    }
    const double shift = (a * a * db - b * b * da) / (2 * denominator);
    return x1 + std::clamp(shift, a, b);
}

// The sub-sample position is left out where only the intensity is asked for.
template <class Samples>
PeakMeasure MeasureIn(const Samples& s, std::size_t index, const LineWindow& w,
                      const PeakIntensitySettings& settings, bool position) {
    PeakMeasure m;
    m.Index = index;
    m.Height = s.Y(index);
    m.Intensity = m.Height;
    m.Position = position ? SubSampleIn(s, index) : s.X(index);
    if (settings.Rule == PeakIntensityRule::HighestSample) {
        return m;
    }
    const Range window = w.Open();
    const auto line = Baseline(s, window, settings.EdgeSamples);
    if (!line) {
        // The peak came from the first pass's look one point past the window: no samples
        // inside to draw a baseline through.
        return m;
    }
    m.Baseline = line->At(s.X(index));
    if (settings.Rule == PeakIntensityRule::AboveBaseline) {
        m.Intensity = m.Height - m.Baseline;
        return m;
    }
    double area = 0;
    for (std::size_t i = window.Begin + 1; i < window.End; ++i) {
        const double h0 = s.Y(i - 1) - line->At(s.X(i - 1));
        const double h1 = s.Y(i) - line->At(s.X(i));
        area += (s.X(i) - s.X(i - 1)) * (h0 + h1) / 2;
    }
    m.Intensity = area;
    return m;
}

} // namespace kestrane::peak_window
