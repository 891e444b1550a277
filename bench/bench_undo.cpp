// Undo at 20 spectra × 1,000,000 points: the bytes one undo step allocates (the session copy
// the runner keeps; the points are shared, so only the small state counts) and the time of an
// undo. Targets: ≤ 1 MB a step, ≤ 50 ms an undo.
// Undo over large tables: 100,000 lines searched in 20 spectra, 10,000 spectra with their
// statistics rows, and 1,000,000 coefficient rows; the bytes a step keeps beyond the data it
// changed. Target: ≤ 1 MB a step.
#include "text/atomic_file.h"
#include "text/number_format.h"
#include "workspace/command_table.h"
#include "workspace/session_runner.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

std::atomic<std::size_t> g_allocated{0};
std::atomic<long long> g_live{0}; // the bytes held now

} // namespace

// Every allocation of the program is counted; the benchmarks read the difference. The
// replacements pair malloc with free, which GCC cannot see through inlined new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocated.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        g_live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr)
        g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

constexpr int kSpectra = 20;
constexpr std::size_t kPoints = 1'000'000;
constexpr int kLines = 200;

// A searched workspace: spectra, lines, marks, the peak table and two statistics rows.
kestrane::SessionRunner& BenchRunner() {
    static kestrane::SessionRunner* runner = [] {
        auto* r = new kestrane::SessionRunner();
        kestrane::Workspace& w = r->State().Main;
        std::vector<kestrane::LineTableRow> rows;
        for (int k = 0; k < kLines; ++k)
            rows.push_back(
                {std::to_string(k + 1), kestrane::text::FormatShortest(210.0 + k * 3.9, '.')});
        w.Lines.Assign(rows);
        w.LineRange = {1, kLines};
        for (int s = 0; s < kSpectra; ++s) {
            std::vector<kestrane::SpectrumPoint> points(kPoints);
            for (std::size_t i = 0; i < kPoints; ++i) {
                const std::uint64_t h = (static_cast<std::uint64_t>(i) * 2654435761ULL +
                                         static_cast<std::uint64_t>(s) * 40503ULL) %
                                        4294967296ULL;
                points[i] = {200.0 + static_cast<double>(i) * 0.0008,
                             static_cast<double>((h >> 8) % 1000)};
            }
            kestrane::Spectrum spectrum;
            spectrum.Title = "spectrum " + std::to_string(s);
            spectrum.Points = std::move(points);
            w.AttachSpectrum(std::move(spectrum), kestrane::kColorRed);
        }
        kestrane::QuietOutput out;
        r->Run("search", {}, out);
        r->Run("stats-pick", {"3"}, out);
        r->Run("stats-pick", {"5"}, out);
        r->History().Clear();
        return r;
    }();
    return *runner;
}

// One command through the runner: the step it leaves is the session copy; "stats-sort" touches
// only the statistics grid, so what it allocates is the copy's unshared part, the grid and the
// script line.
void BM_UndoStepBytes(benchmark::State& state) {
    kestrane::SessionRunner& runner = BenchRunner();
    kestrane::QuietOutput out;
    const kestrane::CommandCall call = kestrane::MakeCall("stats-sort", {});
    std::size_t bytes = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocated.load();
        runner.Run(call, out);
        bytes += g_allocated.load() - before;
        ++steps;
    }
    const kestrane::Session copy = runner.State();
    const std::size_t copied = [&] {
        const std::size_t before = g_allocated.load();
        const kestrane::Session again = runner.State();
        benchmark::DoNotOptimize(&again);
        return g_allocated.load() - before;
    }();
    bool shared = true;
    for (std::size_t i = 0; i < copy.Main.Spectra.size(); ++i)
        shared &= copy.Main.Spectra[i].Points.SharesWith(runner.State().Main.Spectra[i].Points);
    if (!shared)
        state.SkipWithError("a session copy copied points");
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(steps);
    state.counters["session_copy_bytes"] = static_cast<double>(copied);
    state.counters["points_bytes"] =
        static_cast<double>(kSpectra * kPoints * sizeof(kestrane::SpectrumPoint));
    runner.History().Clear();
}
BENCHMARK(BM_UndoStepBytes)->Unit(benchmark::kMillisecond);

// The time of undoing `command` over the big workspace; the redo between runs is not timed.
void TimeUndo(benchmark::State& state, const char* command) {
    kestrane::SessionRunner& runner = BenchRunner();
    kestrane::QuietOutput out;
    runner.Run(command, {}, out);
    for (auto _ : state) {
        runner.Undo(out);
        state.PauseTiming();
        runner.Redo(out);
        state.ResumeTiming();
    }
    runner.Undo(out);
    runner.History().Clear();
    state.counters["spectra"] = static_cast<double>(runner.State().Main.Spectra.size());
}

// Undo of "Сбросить всё": the whole workspace comes back.
void BM_UndoReset(benchmark::State& state) {
    TimeUndo(state, "reset");
}
BENCHMARK(BM_UndoReset)->Unit(benchmark::kMillisecond);

// Undo of a small change over the big workspace.
void BM_UndoSort(benchmark::State& state) {
    TimeUndo(state, "stats-sort");
}
BENCHMARK(BM_UndoSort)->Unit(benchmark::kMillisecond);

// The bytes `steps` runs of `call` keep held, a step's share; the history starts empty.
double KeptPerStep(kestrane::SessionRunner& runner,
                   const std::vector<kestrane::CommandCall>& calls) {
    kestrane::QuietOutput out;
    runner.History().Clear();
    const long long before = g_live.load();
    for (const kestrane::CommandCall& call : calls)
        runner.Run(call, out);
    const long long kept = g_live.load() - before;
    runner.History().Clear();
    return static_cast<double>(kept) / static_cast<double>(calls.size());
}

constexpr int kManyLines = 100'000;
constexpr std::size_t kLinePoints = 250'000; // 200 … 1000 nm: 0.0032 nm a sample
constexpr int kSteps = 10;

// 100,000 lines over 200 … 1000 nm, searched in 20 spectra: 2,000,000 peaks.
void BM_UndoStepKeptManyLines(benchmark::State& state) {
    kestrane::SessionRunner runner;
    kestrane::Workspace& w = runner.State().Main;
    w.WorkspaceDecimalSeparator = '.';
    std::vector<kestrane::LineTableRow> rows;
    for (int k = 0; k < kManyLines; ++k)
        rows.push_back(
            {std::to_string(k + 1), kestrane::text::FormatShortest(200.004 + k * 0.008, '.')});
    w.Lines.Assign(rows);
    w.LineRange = {1, kManyLines};
    for (int s = 0; s < kSpectra; ++s) {
        std::vector<kestrane::SpectrumPoint> points(kLinePoints);
        for (std::size_t i = 0; i < kLinePoints; ++i)
            points[i] = {200.0 + static_cast<double>(i) * 0.0032,
                         static_cast<double>((i * 7 + static_cast<std::size_t>(s)) % 11)};
        kestrane::Spectrum spectrum;
        spectrum.Title = "spectrum " + std::to_string(s);
        spectrum.Points = std::move(points);
        w.AttachSpectrum(std::move(spectrum), kestrane::kColorRed);
    }
    kestrane::QuietOutput out;
    runner.Run("search", {}, out);
    runner.Run("stats-pick", {"3"}, out);
    runner.Run("stats-pick", {"5"}, out);
    const std::vector<kestrane::CommandCall> calls(kSteps, kestrane::MakeCall("stats-sort", {}));
    double kept = 0;
    for (auto _ : state)
        kept = KeptPerStep(runner, calls);
    state.counters["kept_bytes_per_step"] = kept;
    state.counters["peaks"] = static_cast<double>(
        w.PeakMarks.size() == 0 ? 0 : w.PeakMarks.front().MarkedPoints.size() * w.PeakMarks.size());
}
BENCHMARK(BM_UndoStepKeptManyLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 spectra of 400 points, 24 lines searched, two statistics rows (a cell a spectrum);
// each step is "stats-sort" (the grid's rows move) or "tolerance" (one number). Neither
// changes a spectrum, a stamp or a cell, so a step keeps only what it changed.
void UndoStepKeptManySpectra(benchmark::State& state, const char* command, const char* word) {
    constexpr int kManySpectra = 10'000;
    constexpr std::size_t kShortPoints = 400;
    kestrane::SessionRunner runner;
    kestrane::Workspace& w = runner.State().Main;
    w.WorkspaceDecimalSeparator = '.';
    std::vector<kestrane::LineTableRow> rows;
    for (int k = 0; k < 24; ++k)
        rows.push_back(
            {std::to_string(k + 1), kestrane::text::FormatShortest(400.8 + k * 0.8, '.')});
    w.Lines.Assign(rows);
    w.LineRange = {1, 24};
    kestrane::Workspace::PaletteUse use;
    for (int s = 0; s < kManySpectra; ++s) {
        std::vector<kestrane::SpectrumPoint> points(kShortPoints);
        for (std::size_t i = 0; i < kShortPoints; ++i)
            points[i] = {400.0 + static_cast<double>(i) * 0.05,
                         static_cast<double>((i * 7 + static_cast<std::size_t>(s)) % 11) +
                             (i % 16 == 0 ? 1000.0 : 0.0)};
        kestrane::Spectrum spectrum;
        spectrum.Title = "run " + std::to_string(s / 100);
        spectrum.Points = std::move(points);
        const int id = w.AttachSpectrum(std::move(spectrum), kestrane::kColorBlack, use).Id;
        w.Stamps[id] = kestrane::RecordingStamp{};
    }
    kestrane::QuietOutput out;
    runner.Run("search", {}, out);
    runner.Run("stats-pick", {"3"}, out);
    runner.Run("stats-pick", {"5"}, out);
    const std::vector<kestrane::CommandCall> calls(
        kSteps, kestrane::MakeCall(command, word == nullptr ? std::vector<std::string>{}
                                                            : std::vector<std::string>{word}));
    double kept = 0;
    for (auto _ : state)
        kept = KeptPerStep(runner, calls);
    state.counters["kept_bytes_per_step"] = kept;
    state.counters["spectra"] = static_cast<double>(w.Spectra.size());
}
void BM_UndoStepKeptManySpectraSort(benchmark::State& state) {
    UndoStepKeptManySpectra(state, "stats-sort", nullptr);
}
void BM_UndoStepKeptManySpectraTolerance(benchmark::State& state) {
    UndoStepKeptManySpectra(state, "tolerance", "0.075");
}
BENCHMARK(BM_UndoStepKeptManySpectraSort)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UndoStepKeptManySpectraTolerance)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000,000 coefficient rows; each step types one value into the grid ("coeff-set"), so a
// row is the changed data.
void BM_UndoStepKeptManyCoefficients(benchmark::State& state) {
    constexpr int kRows = 1'000'000;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("kestrane-bench-coeffs-" + std::to_string(::getpid()));
    std::string text = std::to_string(kRows) + "\r\n";
    for (int r = 0; r < kRows; ++r)
        text += std::to_string(r % 97) + ".25\t0." + std::to_string(r % 89 + 100) + "\t" +
                std::to_string(1000 + r) + "\r\n";
    kestrane::text::WriteFileAtomically(file, text);
    kestrane::SessionRunner runner;
    runner.State().Main.WorkspaceDecimalSeparator = '.';
    kestrane::QuietOutput out;
    runner.Run("coeffs", {file.string()}, out);
    std::filesystem::remove(file);
    std::vector<kestrane::CommandCall> calls;
    for (int i = 0; i < kSteps; ++i)
        calls.push_back(kestrane::MakeCall(
            "coeff-set", {std::to_string(1 + i * 99'991), "2", "0." + std::to_string(500 + i)}));
    double kept = 0;
    for (auto _ : state)
        kept = KeptPerStep(runner, calls);
    state.counters["kept_bytes_per_step"] = kept;
    state.counters["rows"] = runner.State().Coefficients.Table().CoefficientCount();
}
BENCHMARK(BM_UndoStepKeptManyCoefficients)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
