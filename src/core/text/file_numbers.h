// The reader of numbers in text files (spectra, line table, coefficients).
#pragma once

#include "error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrane::text {

// "Invalid numeric input", with where the run that is no number starts and the run itself, so
// that a reader can name the file and the line.
class NumberInputError : public Error {
public:
    NumberInputError(std::size_t offset, std::string run)
        : Error("Invalid numeric input"), Offset(offset), Run(std::move(run)) {}
    std::size_t Offset; // in the text given to the reader
    std::string Run;
};

// The message that names where: "Invalid numeric input (файл "a.txt", строка 3: "50,1")".
// Lines are counted as the readers count them (CR LF, LF or a lone CR); the run is cut to 40
// characters, control bytes shown as \xNN. `fileName` may be empty.
std::string NumberInputMessage(const NumberInputError& error, std::string_view text,
                               const std::string& fileName);

// Throws kestrane::Error (naming the file unless `fileName` is empty) when the text holds a NUL
// byte: UTF-16 or binary data, whose digits would read as nonsense numbers between NULs taken
// for separators.
void RequireSingleByteText(std::string_view text, const std::string& fileName);

// True when `text` holds anything but separators and Ctrl+Z from `position` on: a reader that
// stopped there left numbers unread.
bool HoldsTextFrom(std::string_view text, std::size_t position);

// Numbers are runs of characters above code 32, always with "." as decimal point. Reading
// when only separators remain gives 0 without error; a Ctrl+Z (26) where a number would
// begin ends the text; any other run throws NumberInputError "Invalid numeric input".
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
