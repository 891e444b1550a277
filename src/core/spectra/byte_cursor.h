// A bounds-checked reading position in a file held in memory.
#pragma once

#include "error.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrane::spectra {

// A fault of a container's structure (a count beyond the format's limits, a file that ends
// early). The reader adds the file and the curve to the message.
class FormatError : public Error {
public:
    using Error::Error;
};

// The little-endian float at `at`, on any host.
inline float LittleFloatAt(const char* at) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, at, sizeof bits);
    if constexpr (std::endian::native != std::endian::little) {
        bits = (bits >> 24) | ((bits >> 8) & 0xFF00U) | ((bits << 8) & 0xFF0000U) | (bits << 24);
    }
    return std::bit_cast<float>(bits);
}

class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}

    std::size_t Left() const { return bytes_.size() - pos_; }
    std::size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

    // Little-endian 32-bit signed integer; `what` names the field for the error message.
    std::int32_t ReadInt32(const char* what) {
        unsigned char b[4];
        std::memcpy(b, Take(4, what).data(), 4);
        const std::uint32_t v = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
        return static_cast<std::int32_t>(v);
    }

    // The next `n` bytes; throws FormatError "file ends inside <what>" when fewer are left.
    std::string_view Take(std::size_t n, const char* what) {
        if (n > Left()) {
            throw FormatError(std::string("file ends inside ") + what);
        }
        const std::string_view part = bytes_.substr(pos_, n);
        pos_ += n;
        return part;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

} // namespace kestrane::spectra
