// Windows-1251 <-> UTF-8 with the code page's own table for bytes 0x80-0xBF.
#include "text/cp1251.h"

#include <array>
#include <cstdint>

namespace kestrane::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F in order. 0x98 has no character.
constexpr std::array<char32_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// Emits one to three bytes, so it only serves values below U+10000; all the Cyrillic range, table
// entries and kReplacement fit. Example: U+0410 gives 0xC0|(0x410>>6)=0xD0, then
// 0x80|(0x410&0x3F)=0x90.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Letters are found by offset, so U+0430 becomes 0xC0+0x20=0xF0. Every other character is looked
// up in the 64 table entries, where index i stands for byte 0x80+i. The zero entry can never
// match, because c=0 already returned above.
char EncodeCp1251(char32_t c) {
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    if (c >= 0x0410 && c <= 0x044F) {
        return static_cast<char>(0xC0 + (c - 0x0410));
    }
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// Decodes one UTF-8 character at `pos`; returns how many bytes it took (at least 1) and
// sets `c` to kReplacement when the bytes are not well-formed.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    c = kReplacement;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    // Leads above 0xF4 are left out because they would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the input counts as one bad byte. Decoding then resumes at
    // the next byte.
    if (pos + length > s.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            return 1;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // This check catches overlong three- and four-byte forms, values past U+10FFFF and surrogates.
    // Each failure returns 1 so that every bad byte becomes its own "?".
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 1;
    }
    c = value;
    return length;
}

} // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Each input byte yields at most three UTF-8 bytes, so this is only a first guess: Cyrillic
    // letters take two bytes and some table entries take three.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80) {
            out += ch;
        } else if (b >= 0xC0) {
            AppendUtf8(out, 0x0410 + (b - 0xC0));
        } else {
            // Here b lies in 0x80-0xBF, so the index runs from 0 to 63.
            const char32_t c = kHighTable[b - 0x80];
            AppendUtf8(out, c == 0 ? kReplacement : c);
        }
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        pos += DecodeUtf8(utf8, pos, c);
        out += c == kReplacement ? '?' : EncodeCp1251(c);
    }
    return out;
}

} // namespace kestrane::text
