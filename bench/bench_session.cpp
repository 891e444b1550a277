// Many spectra through the commands a user runs: containers of 5,000 … 20,000 spectra in all
// (curves of 100 columns × 400 points, at most 10,000 spectra a file, the reader's limit)
// opened and added, searched for 24 lines, its statistics picked,
// and the memory one undo step keeps at that size. Every step of the session must grow as
// the spectra do: twice the spectra, twice the time.
#include "spectra/spectrs_writer.h"
#include "text/atomic_file.h"
#include "text/number_format.h"
#include "workspace/command_table.h"
#include "workspace/session_runner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <new>
#include <string>
#include <unistd.h>

namespace {

std::atomic<long long> g_live{0};

} // namespace

// The bytes the program holds, counted at every allocation and release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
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

namespace fs = std::filesystem;

constexpr int kColumns = 100;
constexpr int kPoints = 400;
constexpr int kLines = 24;
constexpr int kSpectraPerFile = 10'000;

double LineWavelength(int k) {
    return 400.0 + 0.8 + k * 0.8;
}

// A container of `spectra` spectra, made once per size in the temporary folder.
const fs::path& ContainerFile(int spectra) {
    static std::map<int, fs::path> made;
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            for (const auto& [n, path] : made)
                fs::remove(path, ignored);
        }
    } cleanup;
    auto found = made.find(spectra);
    if (found != made.end())
        return found->second;
    std::vector<kestrane::ContainerCurve> curves;
    std::uint32_t random = 1;
    for (int c = 0; c < spectra / kColumns; ++c) {
        kestrane::ContainerCurve curve;
        curve.Attributes.push_back(kestrane::TextAttribute("Имя", "run " + std::to_string(c)));
        for (int i = 0; i < kPoints; ++i)
            curve.X.push_back(static_cast<float>(400.0 + i * 0.05));
        for (int k = 0; k < kColumns; ++k) {
            std::vector<float> column(kPoints);
            for (int i = 0; i < kPoints; ++i) {
                random = random * 1664525U + 1013904223U;
                // A peak every 16 samples (0.8 nm) over counting noise.
                const double peak = (i % 16 == 0) ? 1000.0 + c + k : 0.0;
                column[static_cast<std::size_t>(i)] =
                    static_cast<float>(100.0 + peak + static_cast<double>(random >> 24));
            }
            curve.Columns.push_back(std::move(column));
        }
        curves.push_back(std::move(curve));
    }
    const fs::path path =
        fs::temp_directory_path() / ("kestrane-bench-session-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(spectra) + ".spectrs");
    kestrane::text::WriteFileAtomically(path, kestrane::WriteSpectrsContainer(curves));
    return made.emplace(spectra, path).first->second;
}

void FillLines(kestrane::SessionRunner& runner) {
    std::vector<kestrane::LineTableRow> rows;
    for (int k = 0; k < kLines; ++k)
        rows.push_back(
            {std::to_string(k + 1), kestrane::text::FormatShortest(LineWavelength(k), '.')});
    kestrane::Workspace& w = runner.State().Main;
    w.WorkspaceDecimalSeparator = '.';
    w.Lines.Assign(rows);
    w.LineRange = {1, kLines};
}

// "open" of the first file and "add" of the others.
void OpenAll(kestrane::SessionRunner& runner, int spectra, kestrane::CommandOutput& out) {
    const char* command = "open";
    for (int left = spectra; left > 0; left -= kSpectraPerFile) {
        runner.Run(command, {ContainerFile(std::min(left, kSpectraPerFile)).string()}, out);
        command = "add";
    }
}

// "open FILE", "search" and two "stats-pick" as the batch tool runs them, on a session that
// keeps what it read (the undo steps included), as a user's does.
void BM_OpenSearchPick(benchmark::State& state) {
    const int spectra = static_cast<int>(state.range(0));
    kestrane::QuietOutput out;
    for (auto _ : state) {
        state.PauseTiming();
        auto runner = std::make_unique<kestrane::SessionRunner>();
        FillLines(*runner);
        state.ResumeTiming();
        OpenAll(*runner, spectra, out);
        runner->Run("search", {}, out);
        runner->Run("stats-pick", {"3"}, out);
        runner->Run("stats-pick", {"5"}, out);
        state.PauseTiming();
        if (runner->State().Main.PeakTable.size() != static_cast<std::size_t>(spectra))
            state.SkipWithError("not every spectrum was searched");
        runner.reset();
        state.ResumeTiming();
    }
    state.counters["spectra"] = spectra;
}
BENCHMARK(BM_OpenSearchPick)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What one undo step keeps at this size: the bytes held after ten steps over those held
// before, a tenth of it. "stats-sort" changes the statistics grid (a column a spectrum),
// "tolerance" one number.
void UndoStepKept(benchmark::State& state, const char* command, const char* word) {
    const int spectra = static_cast<int>(state.range(0));
    kestrane::QuietOutput out;
    kestrane::SessionRunner runner;
    FillLines(runner);
    OpenAll(runner, spectra, out);
    runner.Run("search", {}, out);
    runner.Run("stats-pick", {"3"}, out);
    runner.Run("stats-pick", {"5"}, out);
    constexpr int kSteps = 10;
    long long kept = 0;
    for (auto _ : state) {
        runner.History().Clear();
        const long long before = g_live.load();
        for (int i = 0; i < kSteps; ++i)
            runner.Run(
                command,
                word == nullptr ? std::vector<std::string>{} : std::vector<std::string>{word}, out);
        kept = g_live.load() - before;
    }
    state.counters["kept_bytes_per_step"] = static_cast<double>(kept) / kSteps;
    state.counters["spectra"] = spectra;
}
void BM_UndoStepKeptSort(benchmark::State& state) {
    UndoStepKept(state, "stats-sort", nullptr);
}
void BM_UndoStepKeptTolerance(benchmark::State& state) {
    UndoStepKept(state, "tolerance", "0.075");
}
BENCHMARK(BM_UndoStepKeptSort)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_UndoStepKeptTolerance)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
