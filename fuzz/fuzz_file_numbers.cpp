// Feeds arbitrary bytes to the file-number reader: every run ends at the text's end or in
// kestrane::text::NumberInputError naming the refused run, never in a crash or a read out of
// bounds. Each number read is checked against the slow grammar, so the fast path can accept
// nothing the grammar refuses.
#include "error.h"
#include "text/decimal_scan.h"
#include "text/file_numbers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The run just read ends at `end`; it starts after the last separator before it.
std::string_view RunBefore(std::string_view text, std::size_t end) {
    std::size_t start = end;
    while (start > 0 && static_cast<unsigned char>(text[start - 1]) > 32) {
        --start;
    }
    return text.substr(start, end - start);
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte picks the reading pattern so that every entry point is exercised.
    const unsigned mode = size > 0 ? data[0] % 3 : 0;
    kestrane::text::FileNumberReader reader(text);
    std::size_t before = 0;
    try {
        while (!reader.AtEnd()) {
            before = reader.Position();
            if (mode == 2) {
                reader.ReadInteger();
                continue;
            }
            const double value = reader.ReadNumber();
            const std::string_view run = RunBefore(text, reader.Position());
            if (!run.empty()) {
                const auto slow = kestrane::text::ParseDecimal(run, '.');
                if (!slow || !SameBits(*slow, value) || std::isinf(value)) {
                    __builtin_trap();
                }
            }
            if (mode == 1) {
                reader.SkipLine();
            }
            if (reader.Position() > size || reader.Position() == before) {
                __builtin_trap();
            }
        }
    } catch (const kestrane::text::NumberInputError& e) {
        // The message that names the place reads only inside the text and the run.
        if (e.Offset > size || kestrane::text::NumberInputMessage(e, text, "f.txt").empty()) {
            __builtin_trap();
        }
        // A refused run must be refused by the slow grammar too.
        if (mode == 0) {
            std::size_t start = before;
            while (start < size && static_cast<unsigned char>(text[start]) <= 32) {
                ++start;
            }
            std::size_t end = start;
            while (end<size&& static_cast<unsigned char>(text[end])> 32) {
                ++end;
            }
            if (kestrane::text::ParseDecimal(text.substr(start, end - start), '.') ||
                text.substr(start, end - start) != e.Run) {
                __builtin_trap();
            }
        }
    }
    kestrane::text::HoldsTextFrom(text, reader.Position());
    return 0;
}
