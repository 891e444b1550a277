// Properties of the number forms and the code page conversion on arbitrary input: the
// forms read back to the value they round, the I-V form is always 23 characters, and
// Windows-1251 text survives a trip through UTF-8.
#include "error.h"
#include "text/cp1251.h"
#include "text/number_format.h"
#include "text/number_parse.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The text must read back within half a unit of its last significant digit.
void CheckReadsBack(const std::string& text, double value, int digits, char separator) {
    const double step = std::pow(10.0, 1 - digits);
    double back = 0;
    try {
        back = kestrane::text::ParseNumber(text, separator);
    } catch (const kestrane::Error&) {
        // Only the largest doubles may round up past the double range.
        Check(std::fabs(value) > std::numeric_limits<double>::max() / (1 + step));
        return;
    }
    const double tolerance = std::fabs(value) * step;
    Check(std::fabs(back - value) <= tolerance || std::isinf(back - value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 11) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const int digits = 1 + data[8] % 18;
        const char separator = data[9] % 2 == 0 ? '.' : ',';
        const int decimals = data[10] % 8;
        const std::string general = kestrane::text::FormatGeneral(value, digits, separator);
        Check(kestrane::text::FormatIVScientific(value).size() == 23);
        if (std::isfinite(value)) {
            CheckReadsBack(general, value, digits, separator);
            CheckReadsBack(kestrane::text::FormatShortest(value, separator), value, 15, separator);
            CheckReadsBack(kestrane::text::FormatIVScientific(value), value, 15, '.');
            if (std::fabs(value) < 1e30) {
                const std::string fixed = kestrane::text::FormatFixed(value, 12, decimals);
                Check(fixed.size() >= 12);
                const double back = kestrane::text::ParseNumber(fixed, '.');
                Check(std::fabs(back - value) <=
                      0.5000001 * std::pow(10.0, -decimals) + std::fabs(value) * 1e-15);
            }
            if (std::fabs(value) < 9e18) {
                Check(std::fabs(kestrane::text::RoundHalfEven(value) - value) <= 0.5);
            }
        }
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string back = kestrane::text::Utf8ToCp1251(kestrane::text::Cp1251ToUtf8(bytes));
    Check(back.size() == size);
    for (std::size_t i = 0; i < size; ++i) {
        Check(back[i] == (bytes[i] == '\x98' ? '?' : bytes[i]));
    }
    kestrane::text::Utf8ToCp1251(bytes);
    kestrane::text::TryParseNumber(bytes, ',');
    return 0;
}
