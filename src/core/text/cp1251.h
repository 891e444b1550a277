// Windows-1251 at the file boundary: titles inside containers, texts in exported files.
#pragma once

#include <string>
#include <string_view>

namespace kestrane::text {

std::string Cp1251ToUtf8(std::string_view bytes);
// Characters without a Windows-1251 code become "?".
std::string Utf8ToCp1251(std::string_view utf8);

} // namespace kestrane::text
