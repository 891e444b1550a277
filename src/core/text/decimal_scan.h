// The decimal grammar shared by the file-number reader and text-to-number conversion.
#pragma once

#include <optional>
#include <string_view>

namespace kestrane::text {

// Reads `run` as a whole: an optional sign, digits with at most one `separator` and at
// least one digit, then optionally "E" or "e", an optional sign and digits. Nothing else,
// no blanks, no infinity or NaN words. A value too large for a double is refused; one too
// small for it gives 0 with its sign.
std::optional<double> ParseDecimal(std::string_view run, char separator);

} // namespace kestrane::text
