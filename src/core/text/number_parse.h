// Text-to-number conversion with the workspace decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrane::text {

// Leading and trailing blanks, an optional sign, digits with at most one `separator`, an
// optional exponent. Anything else throws kestrane::Error "'<text>' is not a valid floating
// point value", as does a value too large for a double; one too small for it reads as 0.
double ParseNumber(std::string_view text, char separator);

// Like ParseNumber but yields nullopt instead of throwing.
std::optional<double> TryParseNumber(std::string_view text, char separator);

// Like ParseNumber but yields `fallback` for text that is not a number.
double ParseNumberOr(std::string_view text, char separator, double fallback);

// A number the user typed into a dialog: "," and "." both serve as the decimal separator, since
// Russian users type a comma; otherwise as TryParseNumber. nullopt for text that is no number.
std::optional<double> TryParseTypedNumber(std::string_view text);

} // namespace kestrane::text
