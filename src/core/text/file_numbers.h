// The reader of numbers in text files (spectra, line table, coefficients).
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrane::text {

// Numbers are runs of characters above code 32, always with "." as decimal point. Reading
// when only separators remain gives 0 without error; a Ctrl+Z (26) where a number would
// begin ends the text; any other run throws kestrane::Error "Invalid numeric input".
//
// A number is an optional sign, digits with at most one ".", at least one digit ("5." and
// ".5" are numbers), then optionally "E" or "e", an optional sign and digits. Infinity and
// NaN words are refused; so is a value too large for a double, while one too small for it
// reads as 0 with its sign.
class FileNumberReader {
public:
    explicit FileNumberReader(std::string_view text) : text_(text) {}

    // True when no character is left or the next one is Ctrl+Z: the end-of-file test that
    // the readers make before each record. Separators do not count as the end.
    bool AtEnd() const;
    // Skips separators and reads one number (0 when the text ends first).
    double ReadNumber();
    // Skips separators and reads a whole number that fits 32 bits: optional sign and
    // decimal digits (0 when the text ends first).
    int ReadInteger();
    // Skips to just past the next line break (CR LF, LF or a lone CR) or to the end, a
    // Ctrl+Z included; for readers that ignore the rest of a line.
    void SkipLine();
    std::size_t Position() const { return pos_; }

private:
    // Skips separators; returns false when the text ends (or a Ctrl+Z comes) first.
    bool SkipSeparators();
    std::string_view NextRun();

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace kestrane::text
