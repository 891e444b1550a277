// Replot of the spectra chart with 20 spectra of 1,000,000 points each, offscreen, at the
// window's size, for the full view and for a view zoomed to a twentieth of the wavelength range.
// Three ways of drawing: every point; the chart's adaptive sampling over every point; and as
// the program runs, adaptive sampling over the lines' min/max envelope cut for the view.
// Median of repetitions, in ms. Then a container of 10,000 spectra x 4,000 points kept in its
// bytes, as `open` leaves it, shown on a new chart: the time to the first picture and the
// memory the chart adds (resident, beyond the 160 MB of bytes).
#include "chart/depth_graph.h"
#include "chart/spectra_chart.h"
#include "spectra/file_points.h"
#include "spectra/spectrum.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kSpectra = 20;
constexpr int kPoints = 1000000;

SpectraChart& Chart() {
    static std::unique_ptr<SpectraChart> chart = [] {
        auto c = std::make_unique<SpectraChart>();
        c->resize(780, 500);
        c->setZoomAnimated(false);
        kestrane::SpectrumSet set(kSpectra);
        for (int k = 0; k < kSpectra; ++k) {
            kestrane::Spectrum& s = set[static_cast<std::size_t>(k)];
            s.Id = k;
            s.Title = "spectrum " + std::to_string(k);
            s.Color = static_cast<kestrane::Color>(0x203040 * (k + 1)) & 0xFFFFFF;
            std::vector<kestrane::SpectrumPoint>& points = s.Points.Edit();
            points.resize(kPoints);
            for (int i = 0; i < kPoints; ++i) {
                const double x = 200.0 + 700.0 * i / kPoints;
                // A noisy baseline with narrow lines, like an emission spectrum.
                const double line = 5000.0 * std::exp(-std::pow(std::fmod(x, 37.0) - 18.0, 2) * 40);
                points[static_cast<std::size_t>(i)] = {x, 100.0 * k + line +
                                                              30.0 * std::sin(i * 0.37 + k)};
            }
        }
        c->showSpectra(set);
        return c;
    }();
    return *chart;
}

void Replot(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool zoomed = state.range(1) != 0;
    SpectraChart& chart = Chart();
    for (int i = 0; i < chart.graphCount(); ++i) {
        chart.spectrumGraph(i)->setAdaptiveSampling(mode >= 1);
        chart.spectrumGraph(i)->setEnvelopeEnabled(mode == 2);
    }
    chart.resetZoom();
    if (zoomed) {
        chart.zoomTo(QCPRange(500, 535), QCPRange(-100, 6000));
    }
    for (auto _ : state) {
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    static const char* const names[] = {"every point", "adaptive", "envelope + adaptive"};
    state.SetLabel(std::string(names[mode]) + (zoomed ? ", zoomed" : ", full view"));
}

BENCHMARK(Replot)
    ->ArgsProduct({{2, 1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * 4096.0 / (1 << 20);
}

void ShowContainer(benchmark::State& state) {
    constexpr std::size_t kCount = 10000;
    constexpr std::size_t kLength = 4000;
    // One wavelength column and 10,000 intensity columns, little-endian floats as a container
    // holds them.
    auto raw = std::make_unique<char[]>((kCount + 1) * kLength * 4);
    for (std::size_t i = 0; i < kLength; ++i) {
        const float x = 380.0F + 0.005F * static_cast<float>(i);
        std::memcpy(raw.get() + 4 * i, &x, 4);
    }
    for (std::size_t c = 0; c < kCount; ++c) {
        for (std::size_t i = 0; i < kLength; ++i) {
            const auto y = static_cast<float>(100 + (i * 7919 + c * 31) % 997);
            std::memcpy(raw.get() + 4 * (kLength * (c + 1) + i), &y, 4);
        }
    }
    const auto bytes = std::make_shared<const kestrane::spectra::FileBytes>(
        std::move(raw), (kCount + 1) * kLength * 4);
    kestrane::SpectrumSet set(kCount);
    for (std::size_t c = 0; c < kCount; ++c) {
        kestrane::Spectrum& s = set[c];
        s.Id = static_cast<int>(c);
        s.Title = "spectrum " + std::to_string(c);
        s.Points = kestrane::SharedPoints<kestrane::SpectrumPoint>(
            std::make_shared<const kestrane::FileColumnPoints>(
                bytes, bytes->View().data(), bytes->View().data() + 4 * kLength * (c + 1),
                kLength));
    }
    double added = 0;
    for (auto _ : state) {
        const double before = ResidentMiB();
        auto chart = std::make_unique<SpectraChart>();
        chart->resize(780, 500);
        chart->showSpectra(set);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        added = ResidentMiB() - before;
    }
    state.counters["chart_MiB"] = added;
    state.counters["bytes_MiB"] = static_cast<double>(bytes->View().size()) / (1 << 20);
}

BENCHMARK(ShowContainer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
