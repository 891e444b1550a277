// The peak exports as the user runs them ("export-peaks", "export-peaks-origin" through the
// session's runner) over 20 spectra and 12,500 … 100,000 lines. The Origin table pairs every
// line of the first spectrum with each spectrum's peak of that line: its time must grow as
// the lines do, as Peaks.txt's does.
#include "workspace/command_table.h"
#include "workspace/session_runner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kSpectra = 20;

// The runner with a peak table of `lines` rows per spectrum, every fifth row missing in
// every other spectrum, as a search over lines that some spectra lack leaves it.
kestrane::SessionRunner& ExportRunner(int lines) {
    static kestrane::SessionRunner runner;
    static int filled = -1;
    if (filled != lines) {
        auto& table = runner.State().Main.PeakTable;
        table.clear();
        for (int s = 0; s < kSpectra; ++s) {
            kestrane::CurvePeaks curve;
            curve.Title = "spectrum " + std::to_string(s);
            std::vector<kestrane::PeakPoint> points;
            points.reserve(static_cast<std::size_t>(lines));
            for (int r = 1; r <= lines; ++r) {
                if (s % 2 == 1 && r % 5 == 0)
                    continue;
                points.push_back({200.0 + r * 0.008, 1000.0 + (r * 37 + s) % 997, r});
            }
            curve.Points = std::move(points);
            table.push_back(std::move(curve));
        }
        filled = lines;
    }
    return runner;
}

void TimeExport(benchmark::State& state, const char* command) {
    const int lines = static_cast<int>(state.range(0));
    kestrane::SessionRunner& runner = ExportRunner(lines);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestrane_bench_" + std::string(command));
    kestrane::QuietOutput out;
    const kestrane::CommandCall call = kestrane::MakeCall(command, {file.string()});
    for (auto _ : state)
        runner.Run(call, out);
    std::filesystem::remove(file);
    state.counters["lines"] = lines;
    state.counters["spectra"] = kSpectra;
}

void BM_ExportPeaks(benchmark::State& state) {
    TimeExport(state, "export-peaks");
}
void BM_ExportPeaksOrigin(benchmark::State& state) {
    TimeExport(state, "export-peaks-origin");
}
BENCHMARK(BM_ExportPeaks)->Arg(12'500)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPeaksOrigin)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
