// Replot of the spectra chart with 20 spectra of 1,000,000 points each, offscreen, at the
// window's size, for the full view and for a view zoomed to a twentieth of the wavelength range.
// Three ways of drawing: every point; the chart's adaptive sampling over every point; and as
// the program runs, adaptive sampling over the lines' min/max envelope cut for the view.
// Median of repetitions, in ms.
#include "chart/depth_graph.h"
#include "chart/spectra_chart.h"
#include "spectra/spectrum.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
