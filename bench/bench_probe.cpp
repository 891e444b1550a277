// Plasma parameters of many probe sweeps, from raw oscilloscope CSV files to one parameter row
// per sweep: 1,000 files of 2,500 rising samples (the examples' form, 2 uA noise), default
// smoothing (501 samples, order 3). The files are made once in KESTRANE_PROBE_SWEEPS (or a
// folder under the temporary directory) so that bench/compare_probe.py reads the same ones.
// BM_ReadSweeps and BM_AnalyseCurves split the time between reading and the analysis.
// BM_IvParamsFilesCommand is the same work as the user runs it: "iv-params-files OUT FOLDER"
// through the session's runner, the table written.
#include "iv/iv_files.h"
#include "iv/probe_model.h"
#include "iv/probe_table.h"
#include "text/atomic_file.h"
#include "workspace/command_table.h"
#include "workspace/session_runner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kestrane::iv;

constexpr int kSweeps = 1000;

fs::path SweepFolder() {
    const char* env = std::getenv("KESTRANE_PROBE_SWEEPS");
    const fs::path folder =
        env != nullptr ? fs::path(env) : fs::temp_directory_path() / "kestrane_probe_sweeps";
    const fs::path last = folder / "sweep_0999.csv";
    if (!fs::exists(last)) {
        fs::create_directories(folder);
        ProbeModel model;
        model.SweepLow = -4.0;
        model.VoltageStep = 0.006;
        model.SweepSamples = 2502; // 2,500 on the rising sweep once its last two are dropped
        model.LeadSamples = 100;
        model.TailSamples = 100;
        model.NoiseSigma = 0.002;
        for (int i = 0; i < kSweeps; ++i) {
            model.Seed = static_cast<unsigned>(i + 1);
            std::string name = std::to_string(i);
            name = "sweep_" + std::string(4 - name.size(), '0') + name + ".csv";
            kestrane::text::WriteFileAtomically(folder / name, ProbeRecordCsv(model));
        }
    }
    return folder;
}

void BM_ProbeSweepFiles(benchmark::State& state) {
    const fs::path folder = SweepFolder();
    for (auto _ : state) {
        std::vector<ProbeRow> rows = AnalyseSweepFiles({folder}, ProbeSettings{}, '.');
        if (rows.size() != kSweeps || !rows.back().Parameters) {
            state.SkipWithError("a sweep failed");
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_ReadSweeps(benchmark::State& state) {
    const std::vector<fs::path> files = SweepFilesIn(SweepFolder());
    for (auto _ : state) {
        std::size_t samples = 0;
        for (const fs::path& file : files) {
            samples += ReadRawFile(file, '.').size();
        }
        benchmark::DoNotOptimize(samples);
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_AnalyseCurves(benchmark::State& state) {
    const std::vector<fs::path> files = SweepFilesIn(SweepFolder());
    std::vector<IVCurve> curves;
    for (const fs::path& file : files) {
        IVCurve curve;
        std::vector<kestrane::fit::SeriesPoint> points;
        for (const RawSample& s : ReadRawFile(file, '.')) {
            points.push_back({s.X, s.Y});
        }
        curve.SetPoints(std::move(points));
        curves.push_back(std::move(curve));
    }
    for (auto _ : state) {
        for (const IVCurve& curve : curves) {
            ProbeParameters p = AnalyseProbeCurve(curve, ProbeSettings{});
            benchmark::DoNotOptimize(p.Temperature.Te.Value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_IvParamsFilesCommand(benchmark::State& state) {
    const fs::path folder = SweepFolder();
    const fs::path table = fs::temp_directory_path() / "kestrane_probe_sweeps.csv";
    kestrane::SessionRunner runner;
    kestrane::QuietOutput out;
    const kestrane::CommandCall call =
        kestrane::MakeCall("iv-params-files", {table.string(), folder.string()});
    for (auto _ : state) {
        runner.Run(call, out);
    }
    fs::remove(table);
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

} // namespace

BENCHMARK(BM_IvParamsFilesCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbeSweepFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSweeps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalyseCurves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
