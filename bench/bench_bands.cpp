// Whole-band fits of N2 C–B over 320–340 nm on 1,024 samples (Trot 1000 K, Tvib 5000 K, a
// 0.1 nm instrument, 1 % noise): fits per second on one core (target ≥ 200), and the LM steps
// the fit took. BM_BandModel and BM_BandModelJacobian show where a fit's time goes (six model
// evaluations for its start, then a Jacobian at the start and one per LM step). The spectrum and
// the model's lines are written once to KESTRANE_BANDS_BENCH (or a folder under the temporary
// directory) so that bench/compare_bands.py fits the same data with scipy.
#include "bands/band_fit.h"
#include "text/atomic_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kestrane::bands;

struct Case {
    std::vector<double> X;
    BandModel Model;
    BandParameters Truth;
    std::vector<double> Y;
};

std::vector<double> Samples() {
    std::vector<double> x(1024);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 320 + 20.0 * static_cast<double>(i) / 1023;
    }
    return x;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

void WriteForPeer(const Case& c) {
    const char* env = std::getenv("KESTRANE_BANDS_BENCH");
    const fs::path folder =
        env != nullptr ? fs::path(env) : fs::temp_directory_path() / "kestrane_bands_bench";
    fs::create_directories(folder);
    std::string spectrum = "x,y\n";
    for (std::size_t i = 0; i < c.X.size(); ++i) {
        spectrum += Number(c.X[i]) + "," + Number(c.Y[i]) + "\n";
    }
    std::string lines = "position,weight,erot,level\n";
    for (const auto& l : c.Model.Lines()) {
        lines += Number(l.Position) + "," + Number(l.Weight) + "," + Number(l.ERot) + "," +
                 std::to_string(l.Level) + "\n";
    }
    std::string levels = "level,evib,energy,degeneracy\n";
    for (std::size_t v = 0; v < c.Model.Levels().size(); ++v) {
        const auto& level = c.Model.Levels()[v];
        for (std::size_t k = 0; k < level.Energies.size(); ++k) {
            levels += std::to_string(v) + "," + Number(level.EVib) + "," +
                      Number(level.Energies[k]) + "," + Number(level.Degeneracy[k]) + "\n";
        }
    }
    kestrane::text::WriteFileAtomically(folder / "spectrum.csv", spectrum);
    kestrane::text::WriteFileAtomically(folder / "lines.csv", lines);
    kestrane::text::WriteFileAtomically(folder / "levels.csv", levels);
}

const Case& TheCase() {
    static const Case c = [] {
        std::vector<double> x = Samples();
        BandModel model({ParseBandChoice("N2CB")}, x);
        BandParameters p;
        p.Trot = 1000;
        p.Tvib = 5000;
        p.GaussFwhm = 0.1;
        p.LorentzFwhm = 0.005;
        p.Shift = 0.01;
        p.Baseline0 = 50;
        p.Intensity = {1};
        std::vector<double> y = model.Direct(p);
        const double peak = *std::max_element(y.begin(), y.end()) - p.Baseline0;
        p.Intensity = {10000 / peak};
        y = model.Direct(p);
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0, 100);
        for (double& v : y) {
            v += noise(random);
        }
        Case made{x, std::move(model), p, y};
        WriteForPeer(made);
        return made;
    }();
    return c;
}

void BM_BandFit(benchmark::State& state) {
    const Case& c = TheCase();
    int steps = 0;
    for (auto _ : state) {
        const BandFitResult r = FitBand(c.Model, c.Y);
        if (!r.Valid || std::fabs(r.Trot.Value - 1000) > 50) {
            state.SkipWithError("the fit failed");
        }
        steps = r.Iterations;
        benchmark::DoNotOptimize(r.Trot.Value);
    }
    state.counters["LM steps"] = steps;
    state.counters["fits/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandFit)->Unit(benchmark::kMillisecond);

// The same spectrum with an amplitude per upper level (free populations), five levels.
void BM_BandFitFreePopulations(benchmark::State& state) {
    const Case& c = TheCase();
    static const BandModel model({ParseBandChoice("N2CB")}, c.X, true);
    for (auto _ : state) {
        const BandFitResult r = FitBand(model, c.Y);
        if (!r.Valid || std::fabs(r.Trot.Value - 1000) > 50) {
            state.SkipWithError("the fit failed");
        }
        benchmark::DoNotOptimize(r.Trot.Value);
    }
}
BENCHMARK(BM_BandFitFreePopulations)->Unit(benchmark::kMillisecond);

void BM_BandModel(benchmark::State& state) {
    const Case& c = TheCase();
    std::vector<double> m;
    for (auto _ : state) {
        c.Model.Evaluate(c.Truth, m);
        benchmark::DoNotOptimize(m.data());
    }
}
BENCHMARK(BM_BandModel)->Unit(benchmark::kMicrosecond);

void BM_BandModelJacobian(benchmark::State& state) {
    const Case& c = TheCase();
    std::vector<double> m;
    std::vector<std::vector<double>> jac;
    for (auto _ : state) {
        c.Model.Evaluate(c.Truth, m, &jac);
        benchmark::DoNotOptimize(jac.data());
    }
}
BENCHMARK(BM_BandModelJacobian)->Unit(benchmark::kMicrosecond);

// Choosing the lines for a range from the (kept) line list: once per range, not per fit.
void BM_BandModelBuild(benchmark::State& state) {
    const Case& c = TheCase();
    for (auto _ : state) {
        BandModel model({ParseBandChoice("N2CB")}, c.X);
        benchmark::DoNotOptimize(model.LineCount());
    }
}
BENCHMARK(BM_BandModelBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
