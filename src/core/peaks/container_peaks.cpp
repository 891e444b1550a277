// A container's peak table without a spectrum per column: a run of thousands of columns would
// otherwise copy every sample into a spectrum of doubles only to read the lines' windows. The
// columns of a curve share its wavelengths, so each line's window is found once per curve.
#include "peaks/container_peaks.h"

#include "peaks/peak_window.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

using peak_window::ColumnSamples;
using peak_window::LineWindow;

bool ColumnsInReadingOrder(std::span<const float> x) {
    if (!x.empty() && std::isnan(x[0])) {
        return x.size() == 1;
    }
    bool ascending = true;
    for (std::size_t i = 1; i < x.size(); ++i) {
        ascending &= x[i - 1] <= x[i];
    }
    return ascending;
}

namespace {

// The next column comes from memory while this one is measured: its windows are scattered
// over the column, too short for the processor to see the stream by itself.
void PrefetchWindows(const float* y, const std::vector<LineWindow>& windows) {
    constexpr std::size_t kLine = 64 / sizeof(float);
    for (const LineWindow& w : windows) {
        if (!w.Searchable) {
            continue;
        }
        const std::size_t end = std::max(w.Last, w.Inside) + 1;
        for (std::size_t k = w.Start; k < end; k += kLine) {
            __builtin_prefetch(y + k);
        }
        __builtin_prefetch(y + end - 1);
    }
}

void MeasureCurve(const TCurveInfo& info, std::span<const double> lambdas, int firstRow,
                  double tolerance, const PeakIntensitySettings& settings,
                  std::vector<CurvePeaks>& table) {
    const TSingleArray& x = *info.Samples.X;
    const TNx2SingleArray& columns = *info.Samples.Y;
    const ColumnSamples axis{x.data(), x.data(), x.size()};
    std::vector<LineWindow> windows;
    windows.reserve(lambdas.size());
    for (const double lambda : lambdas) {
        windows.push_back(peak_window::LocateWindow(axis, lambda, tolerance));
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c + 1 < columns.size() && columns[c + 1].size() >= x.size()) {
            PrefetchWindows(columns[c + 1].data(), windows);
        }
        const TSingleArray& y = columns[c];
        const ColumnSamples s{x.data(), y.data(), std::min(x.size(), y.size())};
        CurvePeaks& peaks = table.emplace_back();
        peaks.Title = info.Title;
        if (s.size() < x.size()) {
            continue; // the reader never gives a short column; nothing to measure in one
        }
        peaks.Points.reserve(lambdas.size());
        for (std::size_t i = 0; i < lambdas.size(); ++i) {
            const LineWindow& w = windows[i];
            const auto found = peak_window::PeakInWindow(s, w);
            if (!found) {
                continue;
            }
            const PeakMeasure m = peak_window::MeasureIn(s, *found, w, settings, false);
            peaks.Points.push_back({s.X(*found), m.Intensity, firstRow + static_cast<int>(i)});
        }
    }
}

} // namespace

std::vector<CurvePeaks> ContainerPeaks(const TSpectrsReader& reader,
                                       std::span<const double> lambdas, int firstRow,
                                       double tolerance, const PeakIntensitySettings& settings) {
    std::vector<CurvePeaks> table;
    std::size_t spectra = 0;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        spectra += reader.Curve(c).Data.Columns->size();
    }
    table.reserve(spectra);
    for (int c = 0; c < reader.CurveCount(); ++c) {
        TCurveInfo info;
        reader.GetCurveInfo(c, info);
        if (!ColumnsInReadingOrder(*info.Samples.X)) {
            // The spectra sort their points first.
            for (const Spectrum& s : CurveSpectra(reader, c)) {
                table.push_back(MeasuredPeaks(s, lambdas, firstRow, tolerance, settings));
            }
            continue;
        }
        MeasureCurve(info, lambdas, firstRow, tolerance, settings, table);
    }
    return table;
}

} // namespace kestrane
