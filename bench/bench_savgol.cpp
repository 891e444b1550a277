// The Savitzky-Golay derivative as the I-V commands run it (window 501, order 3), and the
// plain one-output-at-a-time loop it must match bit for bit, on 2,500 to 1,000,000 samples.
#include "fit/savgol.h"
#include "fit/savgol_kernel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace kestrane::fit;

PointArray Sweep(std::size_t n) {
    // The fixed seed gives every size the same noise. x runs from -20 up to just under 20, and y =
    // exp(x/8) plus noise of sigma 0.01.
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0F, 0.01F);
    PointArray points(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = -20.0F + 40.0F * static_cast<float>(i) / static_cast<float>(n);
        points[i] = {x, std::exp(x / 8.0F) + noise(random)};
    }
    return points;
}

void BM_SavGolDerivative(benchmark::State& state) {
    const PointArray points = Sweep(static_cast<std::size_t>(state.range(0)));
    // The second argument is passed as the last argument of SavGolDerivative. It is 1 or 2 in the
    // runs below.
    const int ld = static_cast<int>(state.range(1));
    for (auto _ : state) {
        std::vector<double> d = SavGolDerivative(points, 500, 3, ld);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainLoop(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const PointArray points = Sweep(n);
    const std::vector<double> c = SavGolCoefficients(250, 250, 3, static_cast<int>(state.range(1)));
    std::vector<double> y(n);
    // Y is copied into a contiguous double array outside the timed loop, so only the window sums
    // are timed.
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = points[i].Y;
    }
    std::vector<double> s(n);
    for (auto _ : state) {
        // n − c.size() + 1 is the number of full windows. With 501 coefficients and n = 2,500,
        // that gives 2,000 outputs.
        SavGolWindowSumsPlain(y.data(), c.data(), c.size(), s.data(), n - c.size() + 1);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_SavGolDerivative)
    ->ArgsProduct({{2500, 100000, 1000000}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The plain loop runs only with last argument 2, against the matching BM_SavGolDerivative runs.
BENCHMARK(BM_PlainLoop)
    ->ArgsProduct({{2500, 100000, 1000000}, {2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
