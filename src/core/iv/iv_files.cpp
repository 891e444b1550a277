// Reading and writing the I-V files.
#include "iv/iv_files.h"

#include "error.h"
#include "text/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrane::iv {

namespace fs = std::filesystem;

namespace {

// Removes the last `count` characters of UTF-8 text (whole code points).
std::string DropLastCharacters(std::string text, int count) {
    for (int i = 0; i < count && !text.empty(); ++i) {
        std::size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.erase(end);
    }
    return text;
}

std::string FileFault(const fs::path& fileName, const std::string& cause) {
    return "Файл \"" + fileName.filename().string() + "\", " + cause;
}

// "Файл не найден!" for a missing file; a folder, a device or a pipe is called what it is.
void RequireRawFile(const fs::path& fileName) {
    std::error_code ec;
    if (!fs::exists(fileName, ec)) {
        throw Error("Файл не найден!");
    }
    const std::string what = text::NotARegularFile(fileName);
    if (!what.empty()) {
        throw Error(FileFault(fileName, what));
    }
}

constexpr std::size_t kKeptBuffer = std::size_t{16} << 20;

// The whole file into `buffer` (grown, never shrunk), its length in `size`. False on any
// failure or a file that changes size meanwhile; the caller then reads it the plain way.
bool ReadInto(const fs::path& path, std::vector<char>& buffer, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        const auto expected = static_cast<std::size_t>(info.st_size);
        // One spare byte tells a file that grew from one that did not.
        if (buffer.size() < expected + 1) {
            buffer.resize(expected + 1);
        }
        size = 0;
        while (size <= expected) {
            const ssize_t n = ::read(fd, buffer.data() + size, expected + 1 - size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            size += static_cast<std::size_t>(n);
        }
        ok = ok && size == expected;
    }
    ::close(fd);
    return ok;
}

} // namespace

RawSampleList ReadRawFile(const fs::path& fileName, char separator,
                          const ProgressCallback& progress) {
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) {
        throw Error("File not found");
    }
    // Many sweeps are read one after another: one buffer kept per thread spares the heap a
    // grow and trim (and the fresh pages) per file. A huge record does not keep its memory.
    thread_local std::vector<char> buffer;
    std::size_t size = 0;
    if (!ReadInto(fileName, buffer, size)) {
        const std::string text = text::ReadWholeFile(fileName); // throws the reason
        return ExtractSweep(text, separator, progress);
    }
    struct Release {
        std::vector<char>& Buffer;
        ~Release() {
            if (Buffer.size() > kKeptBuffer) {
                std::vector<char>().swap(Buffer);
            }
        }
    } release{buffer};
    return ExtractSweep(std::string_view(buffer.data(), size), separator, progress);
}

IVCurve CurveFromSamples(const RawSampleList& samples, const std::string& title) {
    IVCurve curve;
    std::vector<fit::SeriesPoint> points;
    points.reserve(samples.size());
    for (const RawSample& s : samples) {
        points.push_back({s.X, s.Y});
    }
    curve.SetPoints(std::move(points));
    curve.Title = title;
    return curve;
}

void AddSeriesFromList(fit::SeriesModel& chart, const RawSampleList& samples,
                       const std::string& title) {
    chart.AppendAutoColor(CurveFromSamples(samples, title));
}

void WriteFilteredFile(const RawSampleList& samples, const fs::path& fileName) {
    text::WriteFileAtomically(fileName, FilteredFileText(samples));
}

std::string CurveTitleFromFileName(const fs::path& fileName) {
    std::string name = fileName.filename().string();
    if (name.find(".csv") != std::string::npos || name.find(".CSV") != std::string::npos) {
        name = DropLastCharacters(std::move(name), 4);
    }
    return name;
}

fs::path FilteredFileName(const fs::path& rawFileName) {
    // Only a real extension goes: "probe_1" and "probe_2" must not both become "pro", nor
    // "run.1" and "run.2" both "run".
    const std::string name = rawFileName.filename().string();
    const std::string extension = rawFileName.filename().extension().string();
    const bool allDigits =
        std::all_of(extension.begin() + (extension.empty() ? 0 : 1), extension.end(),
                    [](char c) { return c >= '0' && c <= '9'; });
    const bool hasExtension = extension.size() > 1 && !allDigits;
    const std::string stem = hasExtension ? name.substr(0, name.size() - extension.size()) : name;
    return rawFileName.parent_path() / (stem + " - filtered.csv");
}

std::string NoRisingSweepWarning(const RawSampleList& samples, const fs::path& fileName) {
    if (samples.size() >= 2) {
        return {};
    }
    return FileFault(fileName, "восходящая ветвь CH1 не найдена: максимум CH1 записан не позже "
                               "минимума (точек на ветви: " +
                                   std::to_string(samples.size()) + ")");
}

std::string ProcessRawFile(fit::SeriesModel& chart, const fs::path& fileName, char separator,
                           const ProgressCallback& progress) {
    RequireRawFile(fileName);
    RawSampleList samples;
    try {
        samples = ReadRawFile(fileName, separator, progress);
    } catch (const Refusal&) {
        throw; // stopped from the progress report: not the file's fault
    } catch (const std::exception& e) {
        throw Error(FileFault(fileName, e.what()));
    }
    AddSeriesFromList(chart, samples, CurveTitleFromFileName(fileName));
    WriteFilteredFile(samples, FilteredFileName(fileName));
    return NoRisingSweepWarning(samples, fileName);
}

void OpenProcessedFile(fit::SeriesModel& chart, const fs::path& fileName, char separator) {
    RequireRawFile(fileName);
    IVCurve curve;
    try {
        curve = ParseProcessedText(text::ReadWholeFile(fileName), separator);
    } catch (const std::exception& e) {
        throw Error(FileFault(fileName, e.what()));
    }
    curve.Title = CurveTitleFromFileName(fileName);
    chart.AppendAutoColor(std::move(curve));
}

void WritePointsCSV(const fit::PointArray& points, const std::string& pathPrefix,
                    const std::string& suffix) {
    text::WriteFileAtomically(fs::path(pathPrefix + suffix + ".csv"), PointsCSVText(points));
}

std::string SafeFileStem(std::string_view title) {
    std::string stem(title);
    for (char& ch : stem) {
        const auto code = static_cast<unsigned char>(ch);
        if (code < 32 || code == 127 || ch == '/' || ch == '\\') {
            ch = '_';
        }
    }
    return stem;
}

} // namespace kestrane::iv
