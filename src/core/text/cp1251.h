// Windows-1251 at the file boundary: titles inside containers, texts in exported files.
#pragma once

#include <string>
#include <string_view>

namespace kestrane::text {

// Every byte has a character except 0x98, which becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);
// Characters without a Windows-1251 code become "?", and so does each byte of malformed
// UTF-8 (overlong forms, surrogates, cut-off sequences).
std::string Utf8ToCp1251(std::string_view utf8);

} // namespace kestrane::text
