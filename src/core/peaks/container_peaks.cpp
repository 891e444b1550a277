// A container's peak table without a spectrum per column: a run of thousands of columns would
// otherwise copy every sample into a spectrum of doubles only to read the lines' windows. The
// columns of a curve share its wavelengths, so each line's window is found once per curve;
// a reader that keeps the file's bytes is read there, without decoding its columns at all.
#include "peaks/container_peaks.h"

#include "peaks/peak_window.h"
#include "spectra/byte_cursor.h"
#include "spectra/file_points.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

using peak_window::ByteColumnSamples;
using peak_window::ColumnSamples;
using peak_window::LineWindow;

bool ColumnsInReadingOrder(std::span<const float> x) {
    return InReadingOrderBy(x.size(), [x](std::size_t i) { return x[i]; });
}

namespace {

// `column(k)` gives the samples of column k.
template <class Column>
void MeasureColumns(std::size_t count, Column column, const std::vector<LineWindow>& windows,
                    const std::string& title, int firstRow, const PeakIntensitySettings& settings,
                    std::vector<CurvePeaks>& table) {
    for (std::size_t k = 0; k < count; ++k) {
        const auto s = column(k);
        CurvePeaks& peaks = table.emplace_back();
        peaks.Title = title;
        peaks.Points.reserve(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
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
        spectra += static_cast<std::size_t>(reader.Curve(c).Data.ColumnCount);
    }
    table.reserve(spectra);
    const bool inFile = reader.SamplesKeptInFile();
    std::vector<float> decodedX;
    std::vector<LineWindow> windows;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        const TCurveData& data = reader.Curve(c).Data;
        const std::string title = reader.CurveTitle(c);
        std::span<const float> x;
        if (inFile) {
            decodedX.resize(data.XBytes.size() / 4);
            for (std::size_t i = 0; i < decodedX.size(); ++i) {
                decodedX[i] = spectra::LittleFloatAt(data.XBytes.data() + 4 * i);
            }
            x = decodedX;
        } else {
            x = *data.XValues;
        }
        if (!ColumnsInReadingOrder(x)) {
            // The spectra sort their points first.
            for (const Spectrum& s : CurveSpectra(reader, c)) {
                table.push_back(MeasuredPeaks(s, lambdas, firstRow, tolerance, settings));
            }
            continue;
        }
        windows.clear();
        for (const double lambda : lambdas) {
            windows.push_back(peak_window::LocateWindow(ColumnSamples{x.data(), x.data(), x.size()},
                                                        lambda, tolerance));
        }
        const std::size_t n = x.size();
        const auto columns = static_cast<std::size_t>(data.ColumnCount);
        if (inFile) {
            const char* bytes = data.ColumnBytes.data();
            MeasureColumns(
                columns,
                [&](std::size_t k) {
                    return ByteColumnSamples{x.data(), bytes + 4 * n * k, n};
                },
                windows, title, firstRow, settings, table);
        } else {
            const TNx2SingleArray& y = *data.Columns;
            MeasureColumns(
                columns,
                [&](std::size_t k) {
                    return ColumnSamples{x.data(), y[k].data(), n};
                },
                windows, title, firstRow, settings, table);
        }
    }
    return table;
}

} // namespace kestrane
