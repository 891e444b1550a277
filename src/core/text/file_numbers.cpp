// Reading numbers from text files the way the classic Pascal text-file routines do.
#include "text/file_numbers.h"

#include "error.h"
#include "text/decimal_scan.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace kestrane::text {

namespace {

constexpr char kCtrlZ = 26;

// Every byte up to the space counts as a separator, including tab, CR, LF and Ctrl-Z.
bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void ThrowInvalid(std::size_t offset, std::string_view run) {
    throw NumberInputError(offset, std::string(run));
}

// Checks a whole run the slow way: no exact double (overflow, underflow) or malformed.
double ParseRunSlowly(std::size_t offset, std::string_view run) {
    if (const auto parsed = ParseDecimal(run, '.')) {
        return *parsed;
    }
    ThrowInvalid(offset, run);
}

// The run as a message shows it: at most 40 characters, control bytes as \xNN.
std::string Shown(std::string_view run) {
    constexpr std::size_t kShown = 40;
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < run.size() && characters < kShown; ++characters) {
        const auto byte = static_cast<unsigned char>(run[i]);
        // Control bytes, and bytes that start no whole UTF-8 character (Windows-1251 text),
        // are shown as codes.
        const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        bool whole = (byte >= 32 && byte < 127) ||
                     (byte >= 0xC2 && byte <= 0xF4 && i + length <= run.size());
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(run[i + k]) & 0xC0) == 0x80;
        }
        if (!whole) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            ++i;
            continue;
        }
        out.append(run.substr(i, length));
        i += length;
    }
    if (i < run.size()) {
        out += "…";
    }
    return out;
}

} // namespace

std::string NumberInputMessage(const NumberInputError& error, std::string_view text,
                               const std::string& fileName) {
    std::size_t line = 1;
    const std::size_t end = std::min(error.Offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
        }
    }
    std::string where = fileName.empty() ? std::string() : "файл \"" + fileName + "\", ";
    return std::string(error.what()) + " (" + where + "строка " + std::to_string(line) + ": \"" +
           Shown(error.Run) + "\")";
}

void RequireSingleByteText(std::string_view text, const std::string& fileName) {
    // Single-byte text never holds a zero byte, so one zero byte is enough to reject the whole
    // text.
    if (text.find('\0') != std::string_view::npos) {
        const std::string file = fileName.empty() ? "Файл" : "Файл \"" + fileName + "\"";
        throw Error(file + " не является текстовым: в нём есть нулевые байты (двоичный файл или "
                           "UTF-16)");
    }
}

// Ctrl-Z counts as a blank here rather than as an end, so text after it still counts.
bool HoldsTextFrom(std::string_view text, std::size_t position) {
    for (std::size_t i = position; i < text.size(); ++i) {
        if (!IsSeparator(text[i]) && text[i] != kCtrlZ) {
            return true;
        }
    }
    return false;
}

bool FileNumberReader::AtEnd() const {
    // A Ctrl-Z ends the text wherever it stands, as in DOS text files.
    return pos_ >= text_.size() || text_[pos_] == kCtrlZ;
}

// This stops on Ctrl-Z without passing it, so every later read also ends there.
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
    // At the end, a read gives 0 instead of an error.
    if (!SkipSeparators()) {
        return 0;
    }
    // Fast path: from_chars finds the end of the number itself, and the run is good when a
    // separator or the end of the text follows it. Anything unusual goes the slow way.
    const std::size_t start = pos_;
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    const char* body = first;
    // The plus sign is skipped because from_chars refuses it. The minus sign is kept, since
    // from_chars takes it.
    if (*first == '+') {
        first = body = first + 1;
    } else if (*first == '-') {
        body = first + 1;
    }
    // After the sign only a digit or "." may begin: this shuts out "inf", "nan" and "+-5".
    if (body != last && (IsDigit(*body) || *body == '.')) {
        double value = 0;
        const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
        // Example: "12abc" parses to 12, but "a" follows, so the slow path throws with the whole
        // run. "1e999" reports out of range and is also refused there. "1e-999" becomes 0 there.
        if (ec == std::errc() && (ptr == last || IsSeparator(*ptr))) {
            pos_ = static_cast<std::size_t>(ptr - text_.data());
            return value;
        }
    }
    // Rewinding lets NextRun take the whole run. pos_ then ends just after it.
    pos_ = start;
    return ParseRunSlowly(start, NextRun());
}

int FileNumberReader::ReadInteger() {
    if (!SkipSeparators()) {
        return 0;
    }
    const std::size_t start = pos_;
    std::string_view run = NextRun();
    const std::string_view whole = run;
    const bool plus = run.front() == '+';
    if (plus) {
        run.remove_prefix(1);
    }
    // This refuses "+-5" and anything starting with a letter. A lone "-" passes here, but
    // from_chars then fails on it. Values beyond int are also refused by from_chars.
    if (run.empty() || !(IsDigit(run.front()) || (!plus && run.front() == '-'))) {
        ThrowInvalid(start, whole);
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec != std::errc() || ptr != run.data() + run.size()) {
        ThrowInvalid(start, whole);
    }
    return value;
}

// This consumes one LF, one CRLF or one lone CR. A Ctrl-Z is left in place.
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
