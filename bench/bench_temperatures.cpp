// A discharge run to its temperatures: a container of 10,000 spectra (100 curves x 100
// columns) x 4,000 points is read (its samples kept in the file's bytes), every spectrum's
// 24 lines are searched and measured above their local baseline where the samples lie, each
// Boltzmann plot gets its cold and hot fit with uncertainties, and the time series table is
// written as CSV text. The parts are timed on their own too.
//
// The container is made once with the program's own writer. With
// KESTRANE_BENCH_TEMPERATURES_FILE set it is written there (bench/compare_temperatures.py
// reads the very same bytes) and the CSV of the run goes to that name + ".csv".
#include "curves/band_model.h"
#include "curves/temperature_results.h"
#include "curves/temperature_series.h"
#include "fit/straight_line.h"
#include "peaks/container_peaks.h"
#include "peaks/peak_intensity.h"
#include "spectra/container_stamp.h"
#include "spectra/spectrs_reader.h"
#include "spectra/spectrs_writer.h"
#include "text/atomic_file.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kestrane;

constexpr int kCurves = 100;
constexpr int kColumns = 100;
constexpr int kPoints = 4000;
constexpr double kStep = 0.0005; // nm
constexpr double kTolerance = 0.02;

BandModel RunBand(double cold, double hot) {
    BandModel model = TwoTemperatureBand(cold, hot);
    model.Step = kStep;
    return model;
}

const std::vector<double>& Lambdas() {
    static const std::vector<double> lambdas = [] {
        std::vector<double> l;
        for (const BandLine& line : BandLines(RunBand(400, 2000))) {
            l.push_back(line.Wavelength);
        }
        return l;
    }();
    return lambdas;
}

// Each curve its own pair of temperatures along the run; its columns the same band with a
// small gain step, a sloping baseline of 5-10 % of the tallest peak and counting noise.
ContainerCurve RunCurve(int c, std::uint32_t& random) {
    const double cold = 350 + 3 * c;
    const double hot = 1500 + 15 * c;
    const BandModel model = RunBand(cold, hot);
    const std::vector<BandLine> lines = BandLines(model);
    ContainerCurve curve;
    for (int i = 1; i <= 9; ++i) {
        curve.Attributes.push_back(NumberAttribute(std::string(1, static_cast<char>('a' + i)), 0));
    }
    curve.Attributes.push_back(TextAttribute("Имя", "N2+ 391 нм"));
    curve.Attributes.push_back(DateAttribute("Дата", 2026, 12, 13));
    curve.Attributes.push_back(TimeAttribute("Время", 10 + c / 60, c % 60, 0));
    const double x0 = Lambdas().back() - 0.3; // the R branch runs to shorter wavelengths
    std::vector<double> profile(kPoints, 0.0);
    double tallest = 0;
    const double twoSigma2 = 2 * model.LineWidth * model.LineWidth;
    for (int i = 0; i < kPoints; ++i) {
        const double x = x0 + i * kStep;
        curve.X.push_back(static_cast<float>(x));
        for (const BandLine& line : lines) {
            const double d = x - line.Wavelength;
            if (std::abs(d) < 8 * model.LineWidth) {
                profile[static_cast<std::size_t>(i)] +=
                    line.Intensity * std::exp(-d * d / twoSigma2);
            }
        }
        tallest = std::max(tallest, profile[static_cast<std::size_t>(i)]);
    }
    for (int k = 0; k < kColumns; ++k) {
        std::vector<float> column(kPoints);
        const double gain = 1 + 0.001 * k;
        for (int i = 0; i < kPoints; ++i) {
            random = random * 1664525U + 1013904223U;
            const double noise = (static_cast<double>(random >> 8) / 16777216.0 - 0.5) * 0.002;
            const double base = tallest * (0.05 + 0.05 * i / (kPoints - 1.0));
            column[static_cast<std::size_t>(i)] = static_cast<float>(
                (profile[static_cast<std::size_t>(i)] * gain + base) * (1 + noise));
        }
        curve.Columns.push_back(std::move(column));
    }
    return curve;
}

// A container made in the temporary folder is removed when the program ends.
struct MadeFile {
    fs::path Path;
    ~MadeFile() {
        std::error_code ignored;
        if (!Path.empty()) {
            fs::remove(Path, ignored);
        }
    }
};

const fs::path& ContainerFile() {
    static MadeFile made;
    static const fs::path path = [] {
        fs::path p;
        if (const char* given = std::getenv("KESTRANE_BENCH_TEMPERATURES_FILE")) {
            p = given;
        } else {
            p = fs::temp_directory_path() /
                ("kestrane-bench-run-" + std::to_string(::getpid()) + ".spectrs");
            made.Path = p;
        }
        if (!fs::exists(p)) {
            std::vector<ContainerCurve> curves;
            std::uint32_t random = 1;
            for (int c = 0; c < kCurves; ++c) {
                curves.push_back(RunCurve(c, random));
            }
            text::WriteFileAtomically(p, WriteSpectrsContainer(curves));
        }
        return p;
    }();
    return path;
}

// The run is read as a time series reads it: the samples stay in the file's bytes, and only
// the lines' windows of each column are ever decoded.
TSpectrsReader ReadRun() {
    TSpectrsReader reader({}, ContainerSamples::KeptInFile);
    reader.LoadFromFile(ContainerFile());
    return reader;
}

const CoefficientTable& Coefficients() {
    static const CoefficientTable table = BandCoefficients(RunBand(400, 2000));
    return table;
}

constexpr PeakIntensitySettings kRule{PeakIntensityRule::AboveBaseline, kDefaultEdgeSamples};

// Every spectrum of the run to its peak table entry, searched on the container's columns.
std::vector<CurvePeaks> SearchRun(const TSpectrsReader& reader) {
    return ContainerPeaks(reader, Lambdas(), 1, kTolerance, kRule);
}

std::string TemperatureTable(const TSpectrsReader& reader, const std::vector<CurvePeaks>& peaks) {
    const auto rows = ComputeTemperatures(peaks, Coefficients(), 1.5F, TemperatureSettings{});
    return FormatTemperatureSeriesCsv(MakeTemperatureSeries(rows, ContainerSpectrumStamps(reader)));
}

void BM_RunToTemperatures(benchmark::State& state) {
    ContainerFile();
    std::string csv;
    for (auto _ : state) {
        const TSpectrsReader reader = ReadRun();
        csv = TemperatureTable(reader, SearchRun(reader));
        benchmark::DoNotOptimize(csv.data());
    }
    if (std::getenv("KESTRANE_BENCH_TEMPERATURES_FILE") != nullptr) {
        text::WriteFileAtomically(ContainerFile().string() + ".csv", csv);
    }
    state.counters["spectra"] = kCurves * kColumns;
}
BENCHMARK(BM_RunToTemperatures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadContainer(benchmark::State& state) {
    ContainerFile();
    for (auto _ : state) {
        const TSpectrsReader reader = ReadRun();
        benchmark::DoNotOptimize(reader.CurveCount());
    }
}
BENCHMARK(BM_ReadContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchAndMeasure(benchmark::State& state) {
    const TSpectrsReader reader = ReadRun();
    for (auto _ : state) {
        const auto peaks = SearchRun(reader);
        benchmark::DoNotOptimize(peaks.data());
    }
}
BENCHMARK(BM_SearchAndMeasure)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitsAndTable(benchmark::State& state) {
    const TSpectrsReader reader = ReadRun();
    const auto peaks = SearchRun(reader);
    for (auto _ : state) {
        const std::string csv = TemperatureTable(reader, peaks);
        benchmark::DoNotOptimize(csv.data());
    }
}
BENCHMARK(BM_FitsAndTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// Kernel: one legend-title line of the hot group (14 points), as `groups` fits 10,000 of them,
// through FitLine (the two-column path) and through the ALGLIB solver it matches to the bit.
fit::PointArray HotGroupPoints() {
    fit::PointArray points;
    for (int k = 0; k < 14; ++k) {
        const double fk = 1.92 * (k + 10.5) * (k + 11.5);
        points.push_back({static_cast<float>(fk),
                          static_cast<float>(6.1 - fk / (0.6950348 * 2000) + 1e-3 * (k % 3))});
    }
    return points;
}

void BM_LegendLine(benchmark::State& state) {
    const fit::PointArray points = HotGroupPoints();
    const bool solver = state.range(0) != 0;
    fit::FittedLine line;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver ? fit::FitLineBySolver(points, line)
                                        : fit::FitLine(points, line));
        benchmark::DoNotOptimize(line.Slope);
    }
    state.SetLabel(solver ? "ALGLIB lsfitlinear" : "FitLine");
}
BENCHMARK(BM_LegendLine)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
