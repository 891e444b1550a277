// The text spectrum parser and loader. The text is one stream of numbers, so it can be cut
// at any separator: each piece is counted, then parsed into its place in the result, the
// pair parity of a piece following from the counts of those before it.
#include "spectra/text_spectrum.h"

#include "error.h"
#include "spectra/file_bytes.h"
#include "spectra/large_buffer.h"
#include "text/decimal_scan.h"
#include "text/file_numbers.h"
#include "text/short_decimal.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestrane {

namespace {

constexpr char kCtrlZ = 26;

// Where a run that is no number starts; ParseTextSpectrum turns it into the offset in the
// whole text.
struct BadRun {
    const char* At;
    std::string Run;
};

inline bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

inline bool IsDigitOrPoint(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// The common run (text/short_decimal.h) when a separator or the end follows it. Returns false,
// leaving `p`, for anything else.
inline bool ParseShortDecimal(const char*& p, const char* end, double& value) {
    double v = 0;
    const char* q = text::ShortDecimalRun(p, end, v);
    if (q == nullptr || (q != end && !IsSeparator(*q))) {
        return false;
    }
    value = v;
    p = q;
    return true;
}

// Parses the run at `p` (its first character is above 32) and returns the end of the run.
// The grammar and the handling of overflow and underflow are the file-number reader's.
inline const char* ParseRun(const char* p, const char* end, double& value) {
    if (ParseShortDecimal(p, end, value)) {
        return p;
    }
    const char* first = p;
    const char* body = p;
    if (*p == '+') {
        first = body = p + 1; // from_chars takes no plus sign
    } else if (*p == '-') {
        body = p + 1;
    }
    // After the sign only a digit or "." may begin: this shuts out "inf", "nan" and "+-5".
    if (body != end && IsDigitOrPoint(*body)) {
        const auto [stop, ec] = std::from_chars(first, end, value, std::chars_format::general);
        if (ec == std::errc() && (stop == end || IsSeparator(*stop))) {
            return stop;
        }
    }
    const char* stop = p;
    while (stop != end && !IsSeparator(*stop)) {
        ++stop;
    }
    const std::string_view run(p, static_cast<std::size_t>(stop - p));
    const auto parsed = text::ParseDecimal(run, '.');
    if (!parsed) {
        throw BadRun{p, std::string(run)};
    }
    value = *parsed;
    return stop;
}

inline const char* SkipSeparators(const char* p, const char* end) {
    while (p != end && IsSeparator(*p)) {
        ++p;
    }
    return p;
}

// Number of runs in [begin, end); `begin` is at a separator or at the start of the text.
// `control` is set when the piece holds a NUL or a Ctrl+Z: rare bytes, looked for in the same
// pass rather than in two more over the whole text.
std::size_t CountNumbers(const char* begin, const char* end, bool& control) {
    const auto* b = reinterpret_cast<const unsigned char*>(begin);
    const auto n = static_cast<std::size_t>(end - begin);
    if (n == 0) {
        return 0;
    }
    std::size_t count = b[0] > 32 ? 1 : 0;
    bool seen = b[0] == 0 || b[0] == kCtrlZ;
    std::size_t i = 1;
#ifdef __SSE2__
    // 16 bytes at a time: a run starts at a byte above 32 whose predecessor is not. Each lane
    // counts starts in a byte, summed before it can reach 256.
    const __m128i threshold = _mm_set1_epi8(33);
    const __m128i nul = _mm_setzero_si128();
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    __m128i controls = _mm_setzero_si128();
    const auto inRun = [&](__m128i v) { return _mm_cmpeq_epi8(_mm_max_epu8(v, threshold), v); };
    const auto load = [](const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    while (i + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
            const __m128i v = load(b + i);
            const __m128i starts = _mm_andnot_si128(inRun(load(b + i - 1)), inRun(v));
            lanes = _mm_sub_epi8(lanes, starts);
            controls = _mm_or_si128(controls,
                                    _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, ctrlZ)));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    seen = seen || _mm_movemask_epi8(controls) != 0;
#endif
    for (; i < n; ++i) {
        count += static_cast<std::size_t>(b[i] > 32 && b[i - 1] <= 32);
        seen = seen || b[i] == 0 || b[i] == kCtrlZ;
    }
    control = control || seen;
    return count;
}

// Parses the numbers of [p, end), the first being number `index` of the whole text, into
// their places; a number past the last whole pair is checked but not stored.
void ParseNumbers(const char* p, const char* end, std::size_t index, SpectrumPoint* points,
                  std::size_t pointCount) {
    std::size_t point = index / 2;
    if (index % 2 != 0) { // the chunk starts with the intensity of a pair begun before it
        p = SkipSeparators(p, end);
        if (p == end) {
            return;
        }
        double y = 0;
        p = ParseRun(p, end, y);
        if (point < pointCount) {
            points[point].Y = y;
        }
        ++point;
    }
    for (;; ++point) {
        p = SkipSeparators(p, end);
        if (p == end) {
            return;
        }
        double x = 0;
        p = ParseRun(p, end, x);
        // Stored at once: the pair's intensity may lie in the next chunk.
        if (point < pointCount) {
            points[point].X = x;
        }
        p = SkipSeparators(p, end);
        if (p == end) {
            return;
        }
        double y = 0;
        p = ParseRun(p, end, y);
        if (point < pointCount) {
            points[point].Y = y;
        }
    }
}

// Where the text ends within [begin, end): at the first Ctrl+Z, which, being a separator,
// always stands where a number would begin.
const char* TextEnd(const char* begin, const char* end) {
    const void* z = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(end - begin));
    return z != nullptr ? static_cast<const char*>(z) : end;
}

// A piece of the text that starts at a separator (or at the start of the text).
struct Chunk {
    const char* Begin = nullptr;
    const char* End = nullptr;
    std::size_t Count = 0;      // numbers in the chunk
    std::size_t FirstIndex = 0; // index of its first number in the whole text
    bool EndsText = false;      // holds the Ctrl+Z that ends the text
    bool Control = false;       // holds a NUL or a Ctrl+Z byte
};

// More pieces than threads, handed out one at a time, so a thread that the system holds
// back leaves its share to the other instead of making it wait.
constexpr std::size_t kChunksPerText = 16;

std::vector<Chunk> SplitAtSeparators(const char* begin, const char* end, std::size_t pieces) {
    std::vector<Chunk> chunks;
    const auto size = static_cast<std::size_t>(end - begin);
    const char* from = begin;
    for (std::size_t k = 1; k < pieces; ++k) {
        const char* cut = std::max(from, begin + size / pieces * k);
        while (cut != end && !IsSeparator(*cut)) {
            ++cut;
        }
        if (cut != from) {
            chunks.push_back({from, cut});
            from = cut;
        }
    }
    chunks.push_back({from, end});
    return chunks;
}

// Calls work(0) .. work(count - 1), on this thread and, when `parallel`, on a second one;
// the first exception stops the handing out and is rethrown here.
template <typename Work> void ForEachChunk(std::size_t count, bool parallel, Work work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorMutex);
                if (!error) {
                    error = std::current_exception();
                }
                next = count;
            }
        }
    };
    if (parallel && count > 1) {
        std::thread helper(worker);
        worker();
        helper.join();
    } else {
        worker();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace

std::vector<SpectrumPoint> ParseTextSpectrum(std::string_view bytes, std::size_t parallelMinBytes,
                                             const std::function<void()>& onControlBytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const bool parallel =
        bytes.size() >= parallelMinBytes && std::thread::hardware_concurrency() >= 2;
    std::vector<Chunk> chunks = SplitAtSeparators(begin, end, parallel ? kChunksPerText : 1);

    ForEachChunk(chunks.size(), parallel, [&](std::size_t i) {
        Chunk& chunk = chunks[i];
        chunk.Count = CountNumbers(chunk.Begin, chunk.End, chunk.Control);
        if (!chunk.Control) {
            return;
        }
        const char* textEnd = TextEnd(chunk.Begin, chunk.End);
        if (textEnd != chunk.End) {
            chunk.EndsText = true;
            chunk.End = textEnd;
            bool ignored = false;
            chunk.Count = CountNumbers(chunk.Begin, chunk.End, ignored);
        }
    });
    if (onControlBytes && std::any_of(chunks.begin(), chunks.end(),
                                      [](const Chunk& chunk) { return chunk.Control; })) {
        onControlBytes();
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].FirstIndex = total;
        total += chunks[i].Count;
        if (chunks[i].EndsText) {
            chunks.resize(i + 1);
            break;
        }
    }

    std::vector<SpectrumPoint> points = LargeVector<SpectrumPoint>(total / 2);
    try {
        ForEachChunk(chunks.size(), parallel, [&](std::size_t i) {
            ParseNumbers(chunks[i].Begin, chunks[i].End, chunks[i].FirstIndex, points.data(),
                         points.size());
        });
    } catch (const BadRun& bad) {
        throw text::NumberInputError(static_cast<std::size_t>(bad.At - begin), bad.Run);
    }
    return points;
}

Spectrum ReadTextSpectrumFile(const std::filesystem::path& file) {
    spectra::FileBytes bytes;
    std::string reason;
    if (!spectra::ReadFileBytes(file, bytes, reason)) {
        throw Error("Cannot read the file \"" + file.string() + "\": " + reason);
    }
    // A text spectrum is single-byte text: a NUL means UTF-16 or binary data, whose digits
    // would read as nonsense numbers between the NULs taken for separators. The parse's count
    // tells whether such a byte may be there, before any number is read.
    const std::string_view view = bytes.View();
    const auto refuseNul = [&] {
        if (std::memchr(view.data(), '\0', view.size()) != nullptr) {
            throw Error("Файл \"" + file.filename().string() +
                        "\" не является текстовым спектром: в нём есть нулевые байты (двоичный "
                        "файл или UTF-16)");
        }
    };
    Spectrum spectrum;
    spectrum.Title = file.filename().string();
    try {
        spectrum.SetPointsInReadingOrder(
            ParseTextSpectrum(view, kParallelParseMinBytes, refuseNul));
    } catch (const text::NumberInputError& e) {
        throw Error(text::NumberInputMessage(e, view, file.filename().string()));
    }
    return spectrum;
}

} // namespace kestrane
