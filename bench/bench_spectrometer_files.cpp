// Spectrometer files against reading their bytes. The binary readers (Andor SIF, Avantes
// RAW8, Princeton SPE) are measured beside ReadFileBytes of the same file from the page
// cache, their peer (target: within 2x; *Alternate gives the steady ratio). SIF and SPE leave their
// frames in the bytes read, so *Decoded also times decoding every frame into points, which a search
// never does but a chart of every frame would; the Horiba text reader beside the text spectrum
// reader's parse of a two-column text of the same size, per byte and per point (items: a Horiba
// row holds one short integer a point, the peer's line a wavelength and an intensity). The real
// files come from tests/data; the SPE and the text peer are made in a temporary folder. A reader's
// result is 16 bytes a point (double wavelength and intensity) in fresh memory, which glibc hands
// back to the system between runs: on a virtual machine the page faults then dominate. The steady
// state of a kept heap shows with GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000.
#include "spectra/file_bytes.h"
#include "spectra/formats/andor_sif.h"
#include "spectra/formats/avantes.h"
#include "spectra/formats/horiba_text.h"
#include "spectra/formats/princeton_spe.h"
#include "spectra/text_spectrum.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kestrane::spectra;

const fs::path kReal = fs::path(KESTRANE_TEST_DATA) / "spectrometer";

fs::path TempDir() {
    static const fs::path dir = [] {
        fs::path made = fs::temp_directory_path() /
                        ("kestrane-bench-spectrometer-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

// 200 frames of 2048 float32 values, a 2.x header with a cubic polynomial: 1.6 MB.
fs::path SpeFile() {
    const fs::path path = TempDir() / "frames.spe";
    if (!fs::exists(path)) {
        std::string b(kSpeHeaderBytes, '\0');
        const auto put = [&](std::size_t at, const auto v) {
            std::memcpy(b.data() + at, &v, sizeof v);
        };
        put(42, std::uint16_t{2048});
        put(108, std::int16_t{0});
        put(656, std::uint16_t{1});
        put(1446, std::int32_t{200});
        put(1992, 2.5F);
        put(3101, std::uint8_t{3});
        put(3263, 300.0);
        put(3271, 0.1);
        put(3279, 1e-6);
        put(3287, -1e-10);
        put(4098, std::uint16_t{0x5555});
        for (int i = 0; i < 200 * 2048; ++i) {
            const float v = static_cast<float>(i % 65536);
            b.append(reinterpret_cast<const char*>(&v), 4);
        }
        std::ofstream(path, std::ios::binary)
            .write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    return path;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The peer once; false (and the benchmark skipped) when the file cannot be read.
bool ReadBytesOnce(benchmark::State& state, const fs::path& path) {
    FileBytes bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason)) {
        state.SkipWithError(reason.c_str());
        return false;
    }
    benchmark::DoNotOptimize(bytes.View().data());
    return true;
}

void ReadBytesOf(benchmark::State& state, const fs::path& path) {
    for (auto _ : state) {
        if (!ReadBytesOnce(state, path)) {
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

void ReadWith(benchmark::State& state, const SpectrumFileFormat& format, const fs::path& path) {
    for (auto _ : state) {
        const SpectrumFileRead read = ReadSpectrumFileWith(format, path);
        benchmark::DoNotOptimize(read.Spectra.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

// The read and then every frame decoded into 16-byte points.
void ReadAndDecodeWith(benchmark::State& state, const SpectrumFileFormat& format,
                       const fs::path& path) {
    for (auto _ : state) {
        const SpectrumFileRead read = ReadSpectrumFileWith(format, path);
        for (const FileSpectrum& s : read.Spectra) {
            benchmark::DoNotOptimize(s.Points.Get().data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

// The reader and its peer taken in turn within one run, so both meet the same machine (the
// separate figures above swing by more than the 2x they are judged by); the counter
// read_over_bytes is the ratio of their summed times.
void AlternateWithBytes(benchmark::State& state, const SpectrumFileFormat& format,
                        const fs::path& path) {
    using Clock = std::chrono::steady_clock;
    Clock::duration bytesTime{};
    Clock::duration readTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!ReadBytesOnce(state, path)) {
            return;
        }
        const auto t1 = Clock::now();
        {
            const SpectrumFileRead read = ReadSpectrumFileWith(format, path);
            benchmark::DoNotOptimize(read.Spectra.data());
        }
        const auto t2 = Clock::now();
        bytesTime += t1 - t0;
        readTime += t2 - t1;
    }
    state.counters["read_over_bytes"] = std::chrono::duration<double>(readTime).count() /
                                        std::chrono::duration<double>(bytesTime).count();
}

void BM_SifBytes(benchmark::State& s) {
    ReadBytesOf(s, kReal / "Andor_kinetic.sif");
}
void BM_SifRead(benchmark::State& s) {
    ReadWith(s, AndorSifFormat{}, kReal / "Andor_kinetic.sif");
}
void BM_SifReadDecoded(benchmark::State& s) {
    ReadAndDecodeWith(s, AndorSifFormat{}, kReal / "Andor_kinetic.sif");
}
void BM_Raw8Bytes(benchmark::State& s) {
    ReadBytesOf(s, kReal / "avasoft8_demo.RAW8");
}
void BM_Raw8Read(benchmark::State& s) {
    ReadWith(s, AvantesRaw8Format{}, kReal / "avasoft8_demo.RAW8");
}
void BM_SpeBytes(benchmark::State& s) {
    ReadBytesOf(s, SpeFile());
}
void BM_SpeRead(benchmark::State& s) {
    ReadWith(s, PrincetonSpeFormat{}, SpeFile());
}
void BM_SpeReadDecoded(benchmark::State& s) {
    ReadAndDecodeWith(s, PrincetonSpeFormat{}, SpeFile());
}

void BM_SifAlternate(benchmark::State& s) {
    AlternateWithBytes(s, AndorSifFormat{}, kReal / "Andor_kinetic.sif");
}
void BM_Raw8Alternate(benchmark::State& s) {
    AlternateWithBytes(s, AvantesRaw8Format{}, kReal / "avasoft8_demo.RAW8");
}
void BM_SpeAlternate(benchmark::State& s) {
    AlternateWithBytes(s, PrincetonSpeFormat{}, SpeFile());
}

void BM_HoribaText(benchmark::State& state) {
    const std::string bytes = Bytes(kReal / "Horiba.txt");
    std::size_t points = 0;
    for (auto _ : state) {
        const SpectrumFileRead read = HoribaTextFormat{}.Read(bytes, "Horiba.txt", {});
        benchmark::DoNotOptimize(read.Spectra.data());
        points = 0;
        for (const FileSpectrum& s : read.Spectra) {
            points += s.Points.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// The peer: the text spectrum reader's parse (one thread) of as many bytes of
// "wavelength intensity" lines.
void BM_TextSpectrumPeer(benchmark::State& state) {
    const std::size_t size = fs::file_size(kReal / "Horiba.txt");
    std::string text;
    char line[64];
    for (int i = 0; text.size() < size; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "%.3f\t%d\r\n", 190.0 + i * 0.001, 400 + i % 300);
        text.append(line, static_cast<std::size_t>(n));
    }
    std::size_t count = 0;
    for (auto _ : state) {
        const auto points = kestrane::ParseTextSpectrum(text, text.size() + 1);
        benchmark::DoNotOptimize(points.data());
        count = points.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

BENCHMARK(BM_SifBytes);
BENCHMARK(BM_SifRead);
BENCHMARK(BM_SifReadDecoded);
BENCHMARK(BM_Raw8Bytes);
BENCHMARK(BM_Raw8Read);
BENCHMARK(BM_SpeBytes);
BENCHMARK(BM_SpeRead);
BENCHMARK(BM_SpeReadDecoded);
BENCHMARK(BM_SifAlternate);
BENCHMARK(BM_Raw8Alternate);
BENCHMARK(BM_SpeAlternate);
BENCHMARK(BM_HoribaText);
BENCHMARK(BM_TextSpectrumPeer);

} // namespace

BENCHMARK_MAIN();
