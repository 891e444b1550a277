// Speed of the file-number reader against a bare from_chars loop over the same bytes, and
// of the number forms that exports write per point.
#include "text/file_numbers.h"
#include "text/number_format.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// 1,000,000 wavelength-intensity pairs, CR LF lines, as a spectrometer writes them.
const std::string& SpectrumText() {
    // The text is built once, on the first call, and both readers parse these same bytes. The
    // longest line is "899.9993\t13990.560\r\n" at 20 bytes, so 1,000,000 lines stay under the
    // 30,000,000 reserved and the string never grows again.
    static const std::string text = [] {
        std::string t;
        t.reserve(30'000'000);
        char line[64];
        for (int i = 0; i < 1'000'000; ++i) {
            // snprintf returns the length without the terminator. A line of at most 20 bytes
            // always fits the 64-byte buffer, so append copies exactly one whole line.
            const int n = std::snprintf(line, sizeof line, "%.4f\t%.3f\r\n", 200.0 + i * 0.0007,
                                        1000.0 + (i % 977) * 13.31);
            t.append(line, static_cast<std::size_t>(n));
        }
        return t;
    }();
    return text;
}

void BM_FileNumberReader(benchmark::State& state) {
    const std::string& text = SpectrumText();
    for (auto _ : state) {
        // The reader is made inside the timed loop, so its set-up counts. The sum of every number
        // read keeps the parsing from being optimised away.
        kestrane::text::FileNumberReader reader(text);
        double sum = 0;
        while (!reader.AtEnd()) {
            sum += reader.ReadNumber();
        }
        benchmark::DoNotOptimize(sum);
    }
    // The bytes processed turn the time into a throughput that can be compared with
    // BM_BareFromChars.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FileNumberReader)->Unit(benchmark::kMillisecond);

// The parsing limit: no checks beyond what from_chars does.
void BM_BareFromChars(benchmark::State& state) {
    const std::string& text = SpectrumText();
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        double sum = 0;
        while (p < end) {
            // from_chars does not skip leading blanks, so every byte up to 32 (tab, CR, LF, space)
            // is passed over here.
            while (p < end && static_cast<unsigned char>(*p) <= 32) {
                ++p;
            }
            double v = 0;
            const auto r = std::from_chars(p, end, v);
            // When nothing parses, p moves one byte so the loop still advances. v then keeps its
            // 0, so the sum is unchanged.
            p = r.ptr == p ? p + 1 : r.ptr;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareFromChars)->Unit(benchmark::kMillisecond);

void BM_FormatFixed(benchmark::State& state) {
    double x = 200.0;
    for (auto _ : state) {
        // x rises by 0.0007 a call, so each call formats a different value.
        benchmark::DoNotOptimize(kestrane::text::FormatFixed(x, 10, 4));
        x += 0.0007;
    }
}
BENCHMARK(BM_FormatFixed);

void BM_FormatShortest(benchmark::State& state) {
    double x = 200.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrane::text::FormatShortest(x, '.'));
        x += 0.0007;
    }
}
BENCHMARK(BM_FormatShortest);

void BM_FormatIVScientific(benchmark::State& state) {
    // The value starts at 0.001 and rises by 0.0007 a call.
    double x = 1e-3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrane::text::FormatIVScientific(x));
        x += 0.0007;
    }
}
BENCHMARK(BM_FormatIVScientific);

} // namespace

BENCHMARK_MAIN();
