// The text spectrum parser and loader. The text is one stream of numbers, so it can be cut
// at any separator: each half is counted, then parsed into its place in the result, the pair
// parity of the second half following from the count of the first.
#include "spectra/text_spectrum.h"

#include "error.h"
#include "spectra/file_bytes.h"
#include "text/decimal_scan.h"
#include "workspace/workspace.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestrane {

namespace {

constexpr char kCtrlZ = 26;

[[noreturn]] void ThrowInvalidNumber() {
    throw Error("Invalid numeric input");
}

inline bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

inline bool IsDigitOrPoint(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

inline bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The common run: an optional sign and at most 15 digits with an optional point. Then the
// digits are an exact integer below 2^53 and the power of ten is exact, so one correctly
// rounded division gives exactly what from_chars gives, several times faster. Returns false,
// leaving `p`, for anything else.
inline bool ParseShortDecimal(const char*& p, const char* end, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* q = p;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') {
        ++q;
    }
    std::uint64_t mantissa = 0; // wraps harmlessly for long runs, which are refused below
    const char* digits = q;
    while (q != end && IsDigit(*q)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    std::ptrdiff_t count = q - digits;
    std::ptrdiff_t fraction = 0;
    if (q != end && *q == '.') {
        const char* first = ++q;
        while (q != end && IsDigit(*q)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        fraction = q - first;
        count += fraction;
    }
    if (count == 0 || count > 15 || (q != end && !IsSeparator(*q))) {
        return false;
    }
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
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
    const auto parsed = text::ParseDecimal({p, static_cast<std::size_t>(stop - p)}, '.');
    if (!parsed) {
        ThrowInvalidNumber();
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
std::size_t CountNumbers(const char* begin, const char* end) {
    const auto* b = reinterpret_cast<const unsigned char*>(begin);
    const auto n = static_cast<std::size_t>(end - begin);
    if (n == 0) {
        return 0;
    }
    std::size_t count = b[0] > 32 ? 1 : 0;
    std::size_t i = 1;
#ifdef __SSE2__
    // 16 bytes at a time: a run starts at a byte above 32 whose predecessor is not. Each lane
    // counts starts in a byte, summed before it can reach 256.
    const __m128i threshold = _mm_set1_epi8(33);
    const auto inRun = [&](const unsigned char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_cmpeq_epi8(_mm_max_epu8(v, threshold), v);
    };
    while (i + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
            const __m128i starts = _mm_andnot_si128(inRun(b + i - 1), inRun(b + i));
            lanes = _mm_sub_epi8(lanes, starts);
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i) {
        count += static_cast<std::size_t>(b[i] > 32 && b[i - 1] <= 32);
    }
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

// Runs `work` on a second thread, handing back anything it threw.
class Helper {
public:
    template <typename Work> explicit Helper(Work work) {
        thread_ = std::thread([this, work]() mutable {
            try {
                work();
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void Finish() {
        thread_.join();
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    std::thread thread_;
    std::exception_ptr error_;
};

// Where the text ends within [begin, end): at the first Ctrl+Z, which, being a separator,
// always stands where a number would begin.
const char* TextEnd(const char* begin, const char* end) {
    const void* z = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(end - begin));
    return z != nullptr ? static_cast<const char*>(z) : end;
}

} // namespace

std::vector<SpectrumPoint> ParseTextSpectrum(std::string_view bytes, std::size_t parallelMinBytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const char* split = end;
    if (bytes.size() >= parallelMinBytes && std::thread::hardware_concurrency() >= 2) {
        split = begin + bytes.size() / 2;
        while (split != end && !IsSeparator(*split)) {
            ++split;
        }
    }
    std::vector<SpectrumPoint> points;
    if (split == end) {
        end = TextEnd(begin, end);
        const std::size_t count = CountNumbers(begin, end);
        points.resize(count / 2);
        ParseNumbers(begin, end, 0, points.data(), points.size());
        return points;
    }

    const char* firstEnd = split;
    const char* secondEnd = end;
    std::size_t firstCount = 0;
    std::size_t secondCount = 0;
    {
        Helper helper([&] {
            secondEnd = TextEnd(split, end);
            secondCount = CountNumbers(split, secondEnd);
        });
        firstEnd = TextEnd(begin, split);
        firstCount = CountNumbers(begin, firstEnd);
        helper.Finish();
    }
    if (firstEnd != split) { // a Ctrl+Z in the first half ends the text there
        secondEnd = split;
        secondCount = 0;
    }
    points.resize((firstCount + secondCount) / 2);
    SpectrumPoint* out = points.data();
    const std::size_t pointCount = points.size();
    std::exception_ptr firstError;
    {
        Helper helper([&] { ParseNumbers(split, secondEnd, firstCount, out, pointCount); });
        try {
            ParseNumbers(begin, firstEnd, 0, out, pointCount);
        } catch (...) {
            firstError = std::current_exception();
        }
        try {
            helper.Finish();
        } catch (...) {
            if (!firstError) {
                throw;
            }
        }
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
    return points;
}

bool LoadTextSpectrum(Workspace& workspace, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return false;
    }
    spectra::FileBytes bytes;
    std::string reason;
    if (!spectra::ReadFileBytes(file, bytes, reason)) {
        throw Error("Cannot read the file \"" + file.string() + "\": " + reason);
    }
    Spectrum spectrum;
    spectrum.Title = file.filename().string();
    spectrum.SetPointsInReadingOrder(ParseTextSpectrum(bytes.View()));
    workspace.AttachSpectrum(std::move(spectrum), kColorRed);
    return true;
}

} // namespace kestrane
