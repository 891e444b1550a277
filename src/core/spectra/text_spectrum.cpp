// The text spectrum parser and loader. The text is one stream of numbers, so it can be cut
// at any separator: each half is counted, then parsed into its place in the result, the pair
// parity of the second half following from the count of the first.
#include "spectra/text_spectrum.h"

#include "error.h"
#include "spectra/file_bytes.h"
#include "workspace/workspace.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <thread>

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

// Parses the run at `p` (its first character is above 32) and returns the end of the run.
inline const char* ParseRun(const char* p, const char* end, double& value) {
    const char* start = p;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // from_chars would also take "inf" and "nan"; a file number starts with a digit or ".".
    if (p == end || !IsDigitOrPoint(*p)) {
        ThrowInvalidNumber();
    }
    if (*start == '+') {
        start = p; // from_chars takes no plus sign
    }
    const auto [stop, ec] = std::from_chars(start, end, value);
    if (ec != std::errc() || (stop != end && !IsSeparator(*stop))) {
        ThrowInvalidNumber();
    }
    return stop;
}

// Number of runs in [begin, end); `begin` is at a separator or at the start of the text.
std::size_t CountNumbers(const char* begin, const char* end) {
    const auto* b = reinterpret_cast<const unsigned char*>(begin);
    const auto n = static_cast<std::size_t>(end - begin);
    if (n == 0) {
        return 0;
    }
    std::size_t count = b[0] > 32 ? 1 : 0;
    for (std::size_t i = 1; i < n; ++i) {
        count += static_cast<std::size_t>((b[i] > 32) & (b[i - 1] <= 32));
    }
    return count;
}

// Parses the numbers of [p, end), the first being number `index` of the whole text, into
// their places; a number past the last whole pair is checked but not stored.
void ParseNumbers(const char* p, const char* end, std::size_t index, SpectrumPoint* points,
                  std::size_t pointCount) {
    for (;;) {
        while (p != end && IsSeparator(*p)) {
            ++p;
        }
        if (p == end) {
            return;
        }
        double value = 0;
        p = ParseRun(p, end, value);
        const std::size_t point = index / 2;
        if (point < pointCount) {
            if (index % 2 == 0) {
                points[point].X = value;
            } else {
                points[point].Y = value;
            }
        }
        ++index;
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

} // namespace

std::vector<SpectrumPoint> ParseTextSpectrum(std::string_view bytes, std::size_t parallelMinBytes) {
    if (const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size())) {
        // A Ctrl+Z is a separator, so the first one always stands where a number would begin.
        bytes =
            bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - bytes.data()));
    }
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
        const std::size_t count = CountNumbers(begin, end);
        points.resize(count / 2);
        ParseNumbers(begin, end, 0, points.data(), points.size());
        return points;
    }

    std::size_t secondCount = 0;
    std::size_t firstCount = 0;
    {
        Helper helper([&] { secondCount = CountNumbers(split, end); });
        firstCount = CountNumbers(begin, split);
        helper.Finish();
    }
    points.resize((firstCount + secondCount) / 2);
    SpectrumPoint* out = points.data();
    const std::size_t pointCount = points.size();
    std::exception_ptr firstError;
    {
        Helper helper([&] { ParseNumbers(split, end, firstCount, out, pointCount); });
        try {
            ParseNumbers(begin, split, 0, out, pointCount);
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
