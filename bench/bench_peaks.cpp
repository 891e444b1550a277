// The peak search over 200 lines × 20 spectra × 1,000,000 points (serial and on two threads),
// the scan of the whole spectrum it replaces, and the statistics recomputation for 200 rows × 20
// spectra. bench/compare_peaks.py builds the same data for its numpy peer and compares the results
// written to $KESTRANE_BENCH_PEAKS_OUT.
#include "peaks/peak_search.h"
#include "peaks/stats_compute.h"
#include "text/number_format.h"
#include "workspace/peak_commands.h"
#include "workspace/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kSpectra = 20;
constexpr std::size_t kPoints = 1'000'000;
constexpr int kLines = 200;
// This is the half-width of each line's window: a line at 210 nm is searched over 209.925 to
// 210.075. At 0.0008 nm a sample, that is about 187 points.
constexpr double kTolerance = 0.075;

// The same formulas as compare_peaks.py: 200 … 1000 nm, integer-hash intensities.
kestrane::Spectrum MakeSpectrum(int s) {
    kestrane::Spectrum spectrum;
    spectrum.Id = s;
    std::vector<kestrane::SpectrumPoint>& points = spectrum.Points.Edit();
    points.resize(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        // The hash mixes the point index with the spectrum number, so every spectrum differs. (h
        // >> 8) % 1000 below keeps intensities from 0 to 999.
        const std::uint64_t h = (static_cast<std::uint64_t>(i) * 2654435761ULL +
                                 static_cast<std::uint64_t>(s) * 40503ULL) %
                                4294967296ULL;
        // x runs from 200 to 999.9992 nm over the 1,000,000 points.
        points[i] = {200.0 + static_cast<double>(i) * 0.0008, static_cast<double>((h >> 8) % 1000)};
    }
    return spectrum;
}

double LineWavelength(int k) {
    return 210.0 + k * 3.9;
}

kestrane::Workspace& BenchWorkspace() {
    // The workspace is built once and shared by every benchmark. Rows are named "1" … "200", and
    // LineRange selects all of them.
    static kestrane::Workspace ws = [] {
        kestrane::Workspace w;
        std::vector<kestrane::LineTableRow> rows;
        for (int k = 0; k < kLines; ++k)
            rows.push_back(
                {std::to_string(k + 1), kestrane::text::FormatShortest(LineWavelength(k), '.')});
        w.Lines.Assign(rows);
        w.LineRange = {1, kLines};
        for (int s = 0; s < kSpectra; ++s)
            w.Spectra.push_back(MakeSpectrum(s));
        return w;
    }();
    return ws;
}

// Both passes over every point, as the original did.
long long FullScanPeak(const std::vector<kestrane::SpectrumPoint>& pts, double lambda, double tol) {
    const long double lo = static_cast<long double>(lambda) - tol;
    const long double hi = static_cast<long double>(lambda) + tol;
    // best starts below any intensity (0 … 999), so the first peak always wins. prev starts huge,
    // so the first point in the window never counts as rising.
    double best = -42.0, prev = 1.7e308;
    long long found = -1;
    bool prevRising = false;
    for (std::size_t k = 0; k < pts.size(); ++k) {
        // The first pass keeps the highest point where a rise turns into a fall. prevRising is
        // false on the first point in the window, so pts[k - 1] is only read once k is at least 1.
        if (pts[k].X > lo) {
            const bool rising = pts[k].Y > prev;
            if (prevRising && !rising && pts[k - 1].Y > best) {
                found = static_cast<long long>(k) - 1;
                best = pts[k - 1].Y;
            }
            prevRising = rising;
            prev = pts[k].Y;
        }
        // The first point past hi is still tested before the break, so a peak on the last point
        // inside the window is found.
        if (pts[k].X > hi)
            break;
    }
    if (found >= 0)
        return found;
    // This pass is reached only when no turning point was found, so best is still -42. It takes
    // the highest point strictly inside the window, or -1 if the window holds no point.
    for (std::size_t k = 0; k < pts.size(); ++k)
        if (lo < pts[k].X && pts[k].X < hi && pts[k].Y > best) {
            found = static_cast<long long>(k);
            best = pts[k].Y;
        }
    return found;
}

void WriteResultsOnce(const kestrane::Workspace& ws) {
    const char* out = std::getenv("KESTRANE_BENCH_PEAKS_OUT");
    // The static flag makes the file written once per process, however often the benchmark runs.
    static bool written = false;
    if (out == nullptr || written)
        return;
    written = true;
    std::ofstream file(out);
    for (const auto& marks : ws.PeakMarks) {
        std::size_t j = 0;
        for (int row = 1; row <= kLines; ++row) {
            // j advances only on a match, so the rows in MarkedRows must be ascending. With marked
            // rows {1, 3}: row 1 writes MarkedPoints[0], row 2 writes -1, and row 3 writes
            // MarkedPoints[1].
            const bool has = j < marks.MarkedRows.size() && marks.MarkedRows[j] == row;
            file << (has ? static_cast<long long>(marks.MarkedPoints[j++]) : -1LL) << '\n';
        }
    }
}

// The whole command; the argument picks serial (0) or the automatic choice (1), which takes
// two threads here. Wall time is what the user waits for, and the CPU time of the process
// counts both threads.
void BM_SearchPeaks(benchmark::State& state) {
    kestrane::Workspace& ws = BenchWorkspace();
    const auto threads =
        state.range(0) == 0 ? kestrane::SearchThreads::Serial : kestrane::SearchThreads::Auto;
    for (auto _ : state) {
        kestrane::SearchPeaks(ws, threads);
        benchmark::DoNotOptimize(ws.PeakTable.data());
    }
    // Only the threaded run's marks are written for the comparison.
    if (threads == kestrane::SearchThreads::Auto)
        WriteResultsOnce(ws);
    // This counter gives the time per searched line. Each iteration searches 4,000 lines, so 40 ms
    // an iteration reads as 10 µs a line.
    state.counters["ns_per_line"] = benchmark::Counter(
        static_cast<double>(kLines * kSpectra),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchPeaks)
    ->ArgName("auto")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FindPeakWindow(benchmark::State& state) {
    const kestrane::Workspace& ws = BenchWorkspace();
    for (auto _ : state)
        for (const auto& s : ws.Spectra)
            for (int k = 0; k < kLines; ++k)
                benchmark::DoNotOptimize(
                    kestrane::FindPeak(s.Points, LineWavelength(k), kTolerance));
}
BENCHMARK(BM_FindPeakWindow)->Unit(benchmark::kMillisecond);

// The same 4000 searches with every window in cache: one spectrum searched 20 times. The gap
// to BM_FindPeakWindow is the cost of bringing the windows from memory.
void BM_FindPeakWindowHot(benchmark::State& state) {
    const kestrane::Workspace& ws = BenchWorkspace();
    for (auto _ : state)
        for (int rep = 0; rep < kSpectra; ++rep)
            for (int k = 0; k < kLines; ++k)
                benchmark::DoNotOptimize(
                    kestrane::FindPeak(ws.Spectra[0].Points, LineWavelength(k), kTolerance));
}
BENCHMARK(BM_FindPeakWindowHot)->Unit(benchmark::kMillisecond);

void BM_FindPeakFullScan(benchmark::State& state) {
    const kestrane::Workspace& ws = BenchWorkspace();
    for (auto _ : state)
        for (const auto& s : ws.Spectra)
            for (int k = 0; k < kLines; ++k)
                benchmark::DoNotOptimize(FullScanPeak(s.Points, LineWavelength(k), kTolerance));
}
// The first pass walks from the first point up to each window, for 4,000 windows per iteration.
// One iteration keeps the run short.
BENCHMARK(BM_FindPeakFullScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecomputeStats(benchmark::State& state) {
    std::vector<kestrane::CurvePeaks> peaks(kSpectra);
    // Every spectrum has a peak for each of the 200 rows. Its intensity is 1000 + 3.5·row + s, so
    // no cell of the grid is empty.
    for (int s = 0; s < kSpectra; ++s)
        for (int row = 1; row <= kLines; ++row)
            peaks[static_cast<std::size_t>(s)].Points.push_back(
                {LineWavelength(row - 1), 1000.0 + row * 3.5 + s, row});
    kestrane::StatsTable table;
    // Each row is picked, then appended, before any timing. Each iteration then recomputes the
    // same table from the same peaks.
    for (int row = 1; row <= kLines; ++row) {
        kestrane::PickStatsLine(table, peaks, std::to_string(row));
        table.AppendRow();
    }
    table.Derived = {"Average", "1.5*[1]/[2]", "1*[20]/[3]"};
    for (auto _ : state) {
        kestrane::RecomputeStats(table, peaks, '.');
        benchmark::DoNotOptimize(table.Cell(1, 1).data());
    }
}
BENCHMARK(BM_RecomputeStats)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
