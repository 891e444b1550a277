// Small text helpers the spectrometer readers share: lines with their numbers and offsets,
// fields, numbers with either decimal mark, and Unix times as recording stamps.
#pragma once

#include "spectra/container_stamp.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::spectra {

// Walks the lines of a text; a line ends at LF, CR LF or a lone CR, which are not part of it.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes, std::size_t from = 0) : bytes_(bytes), pos_(from) {}
    // The next line, or nullopt at the end.
    std::optional<std::string_view> Next();
    std::size_t Offset() const { return pos_; }      // where the next line starts
    std::size_t LineNumber() const { return line_; } // of the line Next returned last, from 1
    void Seek(std::size_t offset) { pos_ = offset; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t line_ = 0;
};

std::string_view Trim(std::string_view s);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// Blank-separated fields (spaces and tabs).
std::vector<std::string_view> BlankFields(std::string_view line);
// Fields split at `delimiter`, each trimmed.
std::vector<std::string_view> SplitFields(std::string_view line, char delimiter);

// The whole field as a number with `decimal` as its mark; nullopt for anything else.
std::optional<double> FieldNumber(std::string_view field, char decimal = '.');

// The text in double quotes. Built by appending: GCC 12 warns falsely (-Wrestrict) on
// "\"" + std::string(...) chains.
std::string Quoted(std::string_view text);

// "decimal mark \",\"", the note of the readers that infer it.
std::string DecimalNote(char decimal);

// The blank-separated numbers ("." decimal mark) of a whole line appended to `out`; false at
// the first field that is not a finite number (`out` then holds the ones before it). The fast
// path of the readers of long rows.
bool AppendNumberRow(std::string_view line, std::vector<double>& out);

// UTC: files keep no time zone.
RecordingStamp StampFromUnixSeconds(double seconds);

} // namespace kestrane::spectra
