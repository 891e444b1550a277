// Reading numbers from text files the way the classic Pascal text-file routines do.
#include "text/file_numbers.h"

#include "error.h"
#include "text/decimal_scan.h"

#include <charconv>
#include <system_error>

namespace kestrane::text {

namespace {

constexpr char kCtrlZ = 26;

bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void ThrowInvalid() {
    throw Error("Invalid numeric input");
}

// Checks a whole run the slow way: no exact double (overflow, underflow) or malformed.
double ParseRunSlowly(std::string_view run) {
    if (const auto parsed = ParseDecimal(run, '.')) {
        return *parsed;
    }
    ThrowInvalid();
}

} // namespace

bool FileNumberReader::AtEnd() const {
    return pos_ >= text_.size() || text_[pos_] == kCtrlZ;
}

bool FileNumberReader::SkipSeparators() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == kCtrlZ) {
            return false;
        }
        if (!IsSeparator(c)) {
            return true;
        }
        ++pos_;
    }
    return false;
}

std::string_view FileNumberReader::NextRun() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_])) {
        ++pos_;
    }
    return text_.substr(start, pos_ - start);
}

double FileNumberReader::ReadNumber() {
    if (!SkipSeparators()) {
        return 0;
    }
    // Fast path: from_chars finds the end of the number itself, and the run is good when a
    // separator or the end of the text follows it. Anything unusual goes the slow way.
    const std::size_t start = pos_;
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    const char* body = first;
    if (*first == '+') {
        first = body = first + 1;
    } else if (*first == '-') {
        body = first + 1;
    }
    // After the sign only a digit or "." may begin: this shuts out "inf", "nan" and "+-5".
    if (body != last && (IsDigit(*body) || *body == '.')) {
        double value = 0;
        const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
        if (ec == std::errc() && (ptr == last || IsSeparator(*ptr))) {
            pos_ = static_cast<std::size_t>(ptr - text_.data());
            return value;
        }
    }
    pos_ = start;
    return ParseRunSlowly(NextRun());
}

int FileNumberReader::ReadInteger() {
    if (!SkipSeparators()) {
        return 0;
    }
    std::string_view run = NextRun();
    const bool plus = run.front() == '+';
    if (plus) {
        run.remove_prefix(1);
    }
    if (run.empty() || !(IsDigit(run.front()) || (!plus && run.front() == '-'))) {
        ThrowInvalid();
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec != std::errc() || ptr != run.data() + run.size()) {
        ThrowInvalid();
    }
    return value;
}

void FileNumberReader::SkipLine() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == kCtrlZ) {
            return;
        }
        ++pos_;
        if (c == '\n') {
            return;
        }
        if (c == '\r') {
            if (pos_ < text_.size() && text_[pos_] == '\n') {
                ++pos_;
            }
            return;
        }
    }
}

} // namespace kestrane::text
