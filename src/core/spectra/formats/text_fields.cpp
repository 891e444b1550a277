// Lines, fields and numbers for the text-based spectrometer readers.
#include "spectra/formats/text_fields.h"

#include "text/decimal_scan.h"
#include "text/short_decimal.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kestrane::spectra {

std::optional<std::string_view> LineCursor::Next() {
    if (pos_ >= bytes_.size()) {
        return std::nullopt;
    }
    const std::size_t start = pos_;
    const char* base = bytes_.data();
    const std::size_t left = bytes_.size() - start;
    // The CR search is limited to the text before the LF, so whichever of CR or LF comes first
    // ends the line.
    const void* nl = std::memchr(base + start, '\n', left);
    std::size_t end = nl == nullptr ? bytes_.size()
                                    : static_cast<std::size_t>(static_cast<const char*>(nl) - base);
    // A lone CR ends a line too.
    if (const void* cr = std::memchr(base + start, '\r', end - start); cr != nullptr) {
        end = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
    }
    // A CR and then an LF are consumed as one break. After a lone CR the next line starts right
    // away. A final LF at the end of the text gives no extra empty line: "a\n" yields "a" and then
    // nullopt.
    pos_ = end;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r') {
        ++pos_;
    }
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
        ++pos_;
    }
    // Counts only the lines Next returns; Seek moves the position but leaves this count as it is.
    ++line_;
    return bytes_.substr(start, end - start);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    // The end also loses a CR, while the front loses only spaces and tabs.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    // Compares byte by byte after std::tolower. An empty prefix always matches.
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Runs of blanks count as one separator, and an empty or all-blank line gives no fields.
std::vector<std::string_view> BlankFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

// Unlike BlankFields, empty fields are kept: "a,,b" gives three fields, "" gives one empty field,
// and a trailing delimiter gives a trailing empty field.
std::vector<std::string_view> SplitFields(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(delimiter, start);
        fields.push_back(Trim(
            line.substr(start, at == std::string_view::npos ? line.size() - start : at - start)));
        if (at == std::string_view::npos) {
            return fields;
        }
        start = at + 1;
    }
}

std::optional<double> FieldNumber(std::string_view field, char decimal) {
    field = Trim(field);
    // Only one leading '+' is removed; the rest of the field must then parse in full.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
    }
    const auto v = text::ParseDecimal(field, decimal);
    // A result that is not finite (infinite or NaN) is treated as no number.
    if (!v || !std::isfinite(*v)) {
        return std::nullopt;
    }
    return v;
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string DecimalNote(char decimal) {
    return "decimal mark " + Quoted(std::string_view(&decimal, 1));
}

bool AppendNumberRow(std::string_view line, std::vector<double>& out) {
    const char* p = line.data();
    const char* end = p + line.size();
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
        if (p == end) {
            return true;
        }
        // from_chars would also take "inf" and "nan"; the file grammar takes neither.
        const char first = *p == '-' ? (p + 1 < end ? p[1] : '\0') : *p;
        if (!((first >= '0' && first <= '9') || first == '.')) {
            return false;
        }
        double v = 0;
        // The value is taken from ShortDecimalRun only when it stops at a blank or at the line
        // end. Otherwise the same field is parsed again by from_chars.
        if (const char* q = text::ShortDecimalRun(p, end, v);
            q != nullptr && (q == end || *q == ' ' || *q == '\t')) {
            out.push_back(v);
            p = q;
            continue;
        }
        const auto [stop, ec] = std::from_chars(p, end, v);
        // Refuses out-of-range values, a field glued to another character ("1.5,2"), and any
        // result that is not finite.
        if (ec != std::errc() || (stop != end && *stop != ' ' && *stop != '\t') ||
            !std::isfinite(v)) {
            return false;
        }
        out.push_back(v);
        p = stop;
    }
}

RecordingStamp StampFromUnixSeconds(double seconds) {
    // Days to civil date: H. Hinnant's algorithm for the proleptic Gregorian calendar.
    const double whole = std::floor(seconds);
    // Floor division keeps rest within 0..86399 even before 1970.
    long long days = static_cast<long long>(std::floor(whole / 86400.0));
    long long rest = static_cast<long long>(whole) - days * 86400;
    // Shifts the day count from 1970-01-01 to 0000-03-01. The algorithm starts its years in March,
    // so the leap day falls at a year's end.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    // Turns the March-based month back into a January-based one; January and February belong to
    // the next civil year. For example, 86400.25 s traces to yoe 369, mp 10, so month 1, day 2,
    // year 1970, with SubSecond 0.25.
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    RecordingStamp s;
    // A date is set only for years 1 to 9999; the time of day is always set.
    if (y >= 1 && y <= 9999) {
        s.HasDate = true;
        s.Year = static_cast<int>(y);
        s.Month = static_cast<int>(m);
        s.Day = static_cast<int>(d);
    }
    s.HasTime = true;
    s.Hours = static_cast<int>(rest / 3600);
    s.Minutes = static_cast<int>(rest / 60 % 60);
    s.Seconds = static_cast<int>(rest % 60);
    s.SubSecond = seconds - whole;
    return s;
}

} // namespace kestrane::spectra
