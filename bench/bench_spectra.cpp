// Loading spectra: a 1,000,000-point text spectrum with CR LF lines, the bare from_chars loop
// over the same bytes (the parsing limit), and a container of 100 curves x 2 columns x 4,000
// points. With KESTRANE_BENCH_DATA_DIR set, the files there are used (bench/compare makes
// them so its peers read the very same bytes); otherwise they are made in a temporary folder.
#include "spectra/spectrs_reader.h"
#include "spectra/spectrs_writer.h"
#include "spectra/text_spectrum.h"
#include "workspace/command_table.h"
#include "workspace/session_runner.h"
#include "workspace/spectrum_loading.h"
#include "workspace/workspace.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kTextPoints = 1000000;

fs::path DataDir() {
    static const fs::path dir = [] {
        if (const char* given = std::getenv("KESTRANE_BENCH_DATA_DIR")) {
            return fs::path(given);
        }
        fs::path made =
            fs::temp_directory_path() / ("kestrane-bench-spectra-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Wavelengths rising by 0.0005 nm from 200 nm, intensities up to 65535 with two decimals.
fs::path TextFile() {
    const fs::path path = DataDir() / "text_1m.txt";
    if (!fs::exists(path)) {
        std::mt19937 random(1);
        std::uniform_int_distribution<int> counts(0, 6553500);
        std::string text;
        char line[64];
        for (int i = 0; i < kTextPoints; ++i) {
            const int n = std::snprintf(line, sizeof line, "%.4f %.2f\r\n", 200.0 + i * 0.0005,
                                        counts(random) / 100.0);
            text.append(line, static_cast<std::size_t>(n));
        }
        WriteBytes(path, text);
    }
    return path;
}

fs::path ContainerFile() {
    const fs::path path = DataDir() / "curves_100x2x4000.spectrs";
    if (!fs::exists(path)) {
        std::mt19937 random(2);
        std::uniform_real_distribution<float> counts(0.F, 65535.F);
        std::vector<kestrane::ContainerCurve> curves(100);
        for (std::size_t c = 0; c < curves.size(); ++c) {
            auto& curve = curves[c];
            for (int a = 1; a <= 9; ++a) {
                curve.Attributes.push_back(kestrane::ByteAttribute("Байт", 0));
            }
            curve.Attributes.push_back(
                kestrane::TextAttribute("Название", "Проба " + std::to_string(c)));
            curve.Attributes.push_back(kestrane::DateAttribute("Дата", 2024, 3, 1));
            curve.Attributes.push_back(kestrane::TimeAttribute("Время", 12, 0, 0));
            curve.Columns.resize(2);
            for (int i = 0; i < 4000; ++i) {
                curve.X.push_back(300.F + 0.1F * static_cast<float>(i));
                curve.Columns[0].push_back(counts(random));
                curve.Columns[1].push_back(counts(random));
            }
        }
        WriteBytes(path, kestrane::WriteSpectrsContainer(curves));
    }
    return path;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void BM_LoadTextSpectrum(benchmark::State& state) {
    const fs::path path = TextFile();
    std::size_t points = 0;
    for (auto _ : state) {
        kestrane::Workspace workspace;
        kestrane::LoadTextSpectrum(workspace, path);
        points = workspace.Spectra.back().Points.size();
        benchmark::DoNotOptimize(workspace.Spectra.back().Points.data());
    }
    if (points != kTextPoints) {
        state.SkipWithError("wrong point count");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_LoadTextSpectrum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The user's path: "open" and 19 "add" of 1,000,000-point text files through the session's
// runner, every spectrum kept (with the undo steps) until the session ends, as in a session;
// the ending is not timed. Each load then writes pages the program has not touched before.
void BM_OpenAddTwentyKept(benchmark::State& state) {
    const fs::path path = TextFile();
    kestrane::QuietOutput out;
    for (auto _ : state) {
        auto runner = std::make_unique<kestrane::SessionRunner>();
        runner->Run("open", {path.string()}, out);
        for (int i = 1; i < 20; ++i) {
            runner->Run("add", {path.string()}, out);
        }
        state.PauseTiming();
        if (runner->State().Main.Spectra.size() != 20) {
            state.SkipWithError("wrong spectrum count");
        }
        runner.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20 * kTextPoints);
}
BENCHMARK(BM_OpenAddTwentyKept)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ParseTextSpectrumOneThread(benchmark::State& state) {
    const std::string bytes = ReadAll(TextFile());
    for (auto _ : state) {
        auto points = kestrane::ParseTextSpectrum(bytes, SIZE_MAX);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseTextSpectrumOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parsing limit of one thread: skip separators, from_chars, nothing stored.
void BM_BareFromCharsLoop(benchmark::State& state) {
    const std::string bytes = ReadAll(TextFile());
    for (auto _ : state) {
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        double sum = 0;
        while (p != end) {
            if (static_cast<unsigned char>(*p) <= 32) {
                ++p;
                continue;
            }
            double v = 0;
            p = std::from_chars(p, end, v).ptr;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_BareFromCharsLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadContainer(benchmark::State& state) {
    const fs::path path = ContainerFile();
    for (auto _ : state) {
        kestrane::Workspace workspace;
        kestrane::LoadContainerSpectra(workspace, path);
        if (workspace.Spectra.size() != 200) {
            state.SkipWithError("wrong spectrum count");
            break;
        }
        benchmark::DoNotOptimize(workspace.Spectra.data());
    }
}
BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
