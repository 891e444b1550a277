// Text-to-number conversion of typed and grid texts.
#include "text/number_parse.h"

#include "error.h"
#include "text/decimal_scan.h"

namespace kestrane::text {

std::optional<double> TryParseNumber(std::string_view text, char separator) {
    // Only blanks around the number are forgiven, as the classic conversion does.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto last = text.find_last_not_of(' ');
    return ParseDecimal(text.substr(first, last - first + 1), separator);
}

double ParseNumber(std::string_view text, char separator) {
    if (const auto value = TryParseNumber(text, separator)) {
        return *value;
    }
    throw Error("'" + std::string(text) + "' is not a valid floating point value");
}

double ParseNumberOr(std::string_view text, char separator, double fallback) {
    return TryParseNumber(text, separator).value_or(fallback);
}

std::optional<double> TryParseTypedNumber(std::string_view text) {
    std::string point(text);
    for (char& c : point) {
        if (c == ',') {
            c = '.';
        }
    }
    // With both marks in one text ("1,000.5") the reader refuses the second one.
    return TryParseNumber(point, '.');
}

} // namespace kestrane::text
