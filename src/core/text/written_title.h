// A title as the exports write it: one line, whatever the file name or container attribute it
// came from held.
#pragma once

#include <string>

namespace kestrane::text {

// The title with every control character (below 0x20, and DEL) replaced by a blank.
inline std::string WrittenTitle(std::string title) {
    for (char& c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return title;
}

} // namespace kestrane::text
