// Feeds arbitrary bytes to the file-number reader: every run ends at the text's end or in
// kestrane::Error, never in a crash or a read out of bounds.
#include "error.h"
#include "text/file_numbers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte picks the reading pattern so that every entry point is exercised.
    const unsigned mode = size > 0 ? data[0] % 3 : 0;
    kestrane::text::FileNumberReader reader(text);
    try {
        while (!reader.AtEnd()) {
            const std::size_t before = reader.Position();
            switch (mode) {
            case 0:
                reader.ReadNumber();
                break;
            case 1:
                reader.ReadNumber();
                reader.SkipLine();
                break;
            default:
                reader.ReadInteger();
                break;
            }
            if (reader.Position() > size || (reader.Position() == before && !reader.AtEnd())) {
                __builtin_trap();
            }
        }
    } catch (const kestrane::Error&) {
    }
    return 0;
}
