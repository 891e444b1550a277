// Fuzzes the session script reader: malformed scripts end in a ScriptError, never a crash, and
// every line read writes back to a line that reads to the same words.
#include "workspace/session_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const kestrane::ScriptLine& line : kestrane::ReadScriptLines(text)) {
            if (line.Words.empty() || line.Number < 1)
                __builtin_trap();
            std::string written;
            for (const std::string& w : line.Words)
                written += kestrane::QuoteScriptWord(w) + " ";
            const auto again = kestrane::ReadScriptLines(written);
            if (again.size() != 1 || again[0].Words != line.Words)
                __builtin_trap();
        }
    } catch (const kestrane::ScriptError&) {
    }
    try {
        (void)kestrane::ParseScript(text);
    } catch (const kestrane::ScriptError&) {
    }
    return 0;
}
