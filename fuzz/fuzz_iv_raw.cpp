// Raw oscilloscope records: the sweep extraction and the filtered file built from it. The first
// byte picks the decimal separator.
#include "error.h"
#include "iv/iv_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const kestrane::iv::RawSampleList samples = kestrane::iv::ExtractSweep(text, separator);
        const std::string filtered = kestrane::iv::FilteredFileText(samples);
        if (filtered.size() != 9 + samples.size() * 49) {
            __builtin_trap();
        }
    } catch (const kestrane::Error&) {
    }
    return 0;
}
