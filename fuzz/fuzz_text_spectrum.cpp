// Fuzzes the text spectrum parser: one thread and two threads must agree with each other and
// with a plain loop over the file-number reader, in points and in failure.
#include "error.h"
#include "spectra/text_spectrum.h"
#include "text/file_numbers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using kestrane::SpectrumPoint;

// Builds the expected answer from FileNumberReader alone. Numbers are read in turn and paired as
// (X, Y). A trailing odd number is dropped, and any Error becomes nullopt, as Parse does.
std::optional<std::vector<SpectrumPoint>> Reference(std::string_view text) {
    try {
        kestrane::text::FileNumberReader reader(text);
        std::vector<double> numbers;
        while (!reader.AtEnd()) {
            // The position before the read lets the loop below see exactly which bytes this read
            // consumed.
            const std::size_t before = reader.Position();
            const double value = reader.ReadNumber();
            bool passedRun = false;
            for (std::size_t i = before; i < reader.Position() && i < text.size(); ++i) {
                // Byte 26 ends the scan of the consumed bytes. Anything after it in this read does
                // not count toward a number.
                if (text[i] == 26) {
                    break;
                }
                // Only a byte above 32, that is past space and the control bytes, marks a real
                // number. A read that consumed only whitespace or control bytes, such as trailing
                // blanks at the end, has its value thrown away.
                passedRun = passedRun || static_cast<unsigned char>(text[i]) > 32;
            }
            if (passedRun) {
                numbers.push_back(value);
            }
        }
        std::vector<SpectrumPoint> points;
        // The test i + 1 < size keeps pairs whole. For example, five numbers give two points, and
        // the fifth is dropped.
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
            points.push_back({numbers[i], numbers[i + 1]});
        }
        return points;
    } catch (const kestrane::Error&) {
        return std::nullopt;
    }
}

// The entry point calls this twice, differing only in minBytes: SIZE_MAX and 0, the two ends of
// its range.
std::optional<std::vector<SpectrumPoint>> Parse(std::string_view text, std::size_t minBytes) {
    try {
        return kestrane::ParseTextSpectrum(text, minBytes);
    } catch (const kestrane::Error&) {
        return std::nullopt;
    }
}

// Two failures count as the same. Two point lists match only byte for byte, so NaN matches NaN
// with the same bits, and -0.0 differs from 0.0.
bool Same(const std::optional<std::vector<SpectrumPoint>>& a,
          const std::optional<std::vector<SpectrumPoint>>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    if (a->size() != b->size()) {
        return false;
    }
    // memcmp is skipped for empty lists, where data() may be null.
    return a->empty() || std::memcmp(a->data(), b->data(), a->size() * sizeof(SpectrumPoint)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto single = Parse(text, SIZE_MAX);
    const auto split = Parse(text, 0);
    const auto reference = Reference(text);
    if (!Same(single, split) || !Same(single, reference)) {
        // Any disagreement, in points or in whether parsing failed, aborts the run.
        std::abort();
    }
    return 0;
}
