/*
 * Checks Cp1251ToUtf8 and Utf8ToCp1251 against glibc's iconv and against chosen texts. Each byte
 * from 1 to 255 except 0x98 must decode as iconv does and encode back unchanged. Byte 0x98 reads
 * as the replacement character. UTF-8 that cannot be encoded, or is malformed, turns into question
 * marks.
 */
#include "text/cp1251.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <utility>

namespace {

using namespace kestrane::text;

// glibc's own converter is the independent reference for the table.
std::string IconvCp1251ToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv has no CP1251";
        return {};
    }
    // iconv advances a mutable source pointer, so the input is copied first.
    std::string input = in;
    // Four output bytes per input byte is always enough, since UTF-8 writes any character in at
    // most four bytes.
    std::string out(in.size() * 4, '\0');
    char* src = input.data();
    char* dst = out.data();
    std::size_t left = input.size();
    std::size_t room = out.size();
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<std::size_t>(-1));
    // room is the unused space left over, so this trims the buffer to exactly what iconv wrote.
    out.resize(out.size() - room);
    return out;
}

TEST(Cp1251, EveryDefinedByteMatchesTheReferenceAndComesBack) {
    for (int b = 1; b < 256; ++b) {
        // 0x98 is covered by UndefinedByteReadsAsReplacementCharacter.
        if (b == 0x98) {
            continue;
        }
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Cp1251ToUtf8(byte);
        EXPECT_EQ(utf8, IconvCp1251ToUtf8(byte)) << "byte " << b;
        EXPECT_EQ(Utf8ToCp1251(utf8), byte) << "byte " << b;
    }
}

TEST(Cp1251, RussianTitleRoundTrips) {
    const std::string utf8 = "Комментарий: Спектр №5 — ёлка";
    const std::string bytes = Utf8ToCp1251(utf8);
    EXPECT_EQ(bytes.substr(0, 3), "\xCA\xEE\xEC");
    // The text has 29 characters and gives 29 bytes, one per character, including the sign and the
    // dash.
    EXPECT_EQ(bytes.size(), 29u);
    EXPECT_EQ(Cp1251ToUtf8(bytes), utf8);
}

TEST(Cp1251, UndefinedByteReadsAsReplacementCharacter) {
    // EF BF BD is U+FFFD in UTF-8. It has no byte of its own in CP1251, so it comes back as ?.
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8("a\x98z")), "a?z");
}

TEST(Cp1251, UnencodableAndMalformedUtf8BecomeQuestionMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"€5", "\x88"
               "5"},
        {"日本", "??"},
        {"😀x", "?x"},
        {"\xC3", "?"},                // cut off
        {"\xC0\xAF", "??"},           // overlong "/"
        {"\xED\xA0\x80", "???"},      // surrogate
        {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
        {"\x80z", "?z"},              // stray continuation byte
        {"\xD0\x9F\xD0", "\xCF?"},    // "П" then a cut-off sequence
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [utf8, expected] : cases) {
        // The table shows how many question marks each bad sequence gives: one for the whole
        // emoji, but one per byte for the overlong, surrogate and out-of-range forms. A NUL byte
        // passes through unchanged.
        EXPECT_EQ(Utf8ToCp1251(utf8), expected) << utf8;
    }
}

} // namespace
