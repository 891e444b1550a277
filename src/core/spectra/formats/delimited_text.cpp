// Delimited text with inferred separator, decimal mark and header.
#include "spectra/formats/delimited_text.h"

#include "spectra/formats/text_fields.h"

namespace kestrane::spectra {

namespace {

// Only this many lines are used to infer the layout, both in Recognizes and in Read.
constexpr std::size_t kInferLines = 200;

// Tried in this order; the one whose numbers start earliest wins, ties to the first listed.
constexpr DelimitedLayout kCandidates[] = {
    {';', ',', 0, 0}, {';', '.', 0, 0}, {'\t', '.', 0, 0}, {'\t', ',', 0, 0},
    {',', '.', 0, 0}, {' ', '.', 0, 0}, {' ', ',', 0, 0},
};

// A row counts as data when it splits into at least two fields and every field parses with the
// layout's decimal mark. columns is set only then.
bool NumericRow(std::string_view line, const DelimitedLayout& layout, std::size_t& columns) {
    const auto fields = LayoutFields(line, layout);
    if (fields.size() < 2) {
        return false;
    }
    for (const std::string_view f : fields) {
        if (!FieldNumber(f, layout.Decimal)) {
            return false;
        }
    }
    columns = fields.size();
    return true;
}

std::string DelimiterName(char d) {
    switch (d) {
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    case ',':
        return "comma";
    default:
        return "blanks";
    }
}

} // namespace

// Blank-separated lines are split by BlankFields. Other separators split exactly, and one empty
// field at the end is dropped, so "500;12;" gives two fields, not three.
std::vector<std::string_view> LayoutFields(std::string_view line, const DelimitedLayout& layout) {
    line = Trim(line);
    if (layout.Delimiter == ' ') {
        return BlankFields(line);
    }
    auto fields = SplitFields(line, layout.Delimiter);
    if (!fields.empty() && fields.back().empty()) {
        fields.pop_back();
    }
    return fields;
}

// For each candidate, finds the first data row that the next non-blank line confirms. After a
// match, later candidates are scanned only above the best header count, so one replaces it only if
// its data starts strictly earlier; a tie keeps the earlier candidate.
std::optional<DelimitedLayout> InferDelimitedLayout(std::string_view bytes) {
    std::vector<std::string_view> lines;
    LineCursor cursor(bytes);
    while (lines.size() < kInferLines) {
        const auto line = cursor.Next();
        if (!line) {
            break;
        }
        lines.push_back(*line);
    }
    std::optional<DelimitedLayout> best;
    for (DelimitedLayout candidate : kCandidates) {
        for (std::size_t h = 0; h < lines.size(); ++h) {
            if (best && h >= best->HeaderLines) {
                break;
            }
            std::size_t columns = 0;
            if (!NumericRow(lines[h], candidate, columns)) {
                continue;
            }
            // The next row must agree, so a header line of numbers is not taken for data.
            bool confirmed = true;
            // If no non-blank line follows, confirmed stays true and a lone data row is accepted.
            for (std::size_t k = h + 1; k < lines.size(); ++k) {
                if (Trim(lines[k]).empty()) {
                    continue;
                }
                std::size_t c = 0;
                confirmed = NumericRow(lines[k], candidate, c) && c == columns;
                break;
            }
            if (confirmed) {
                candidate.HeaderLines = h;
                candidate.Columns = columns;
                best = candidate;
                break;
            }
        }
    }
    return best;
}

// Infers from the head only; Read infers again over the whole bytes, and a NUL anywhere in the
// head rejects the file.
bool DelimitedTextReader::Recognizes(std::string_view head) const {
    return head.find('\0') == std::string_view::npos && InferDelimitedLayout(head).has_value();
}

SpectrumFileRead DelimitedTextReader::Read(std::string_view bytes, const std::string& fileName,
                                           const ReadOptions& options) const {
    // A NUL anywhere in the file stops the read before any layout is inferred.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        ThrowReadError(fileName, Name(), OffsetText(nul), "a NUL byte: binary data, not text");
    }
    const auto layout = InferDelimitedLayout(bytes);
    if (!layout) {
        ThrowReadError(fileName, Name(), LineText(1),
                       "no rows of two or more numbers in the first " +
                           std::to_string(kInferLines) + " lines");
    }
    const std::size_t columns = layout->Columns;
    // Column 0 asks for every intensity column. Any other value is a one-based column number from
    // 2 to the column count, since column 1 holds the wavelengths.
    if (options.Column != 0 &&
        (options.Column < 2 || static_cast<std::size_t>(options.Column) > columns)) {
        ThrowReadError(fileName, Name(), LineText(layout->HeaderLines + 1),
                       "column " + std::to_string(options.Column) +
                           " is asked for; the intensity columns are 2 to " +
                           std::to_string(columns));
    }
    LineCursor lines(bytes);
    std::vector<std::string_view> names;
    // Of the header lines, the last one that splits into exactly as many fields as the data
    // becomes the column names.
    for (std::size_t k = 0; k < layout->HeaderLines; ++k) {
        const auto line = lines.Next();
        const auto fields = LayoutFields(line.value_or(""), *layout);
        if (fields.size() == columns) {
            names.assign(fields.begin(), fields.end());
        }
    }
    // Maps the option to field indices. Column 0 reads fields 1 to columns - 1, while Column 3
    // reads only field 2 (first 2, last 3).
    const std::size_t first =
        options.Column == 0 ? 1 : static_cast<std::size_t>(options.Column) - 1;
    const std::size_t last = options.Column == 0 ? columns : first + 1;
    std::vector<std::vector<SpectrumPoint>> series(last - first);
    while (const auto line = lines.Next()) {
        if (Trim(*line).empty()) {
            continue;
        }
        const auto fields = LayoutFields(*line, *layout);
        // Every non-blank data row must have as many fields as the inferred layout.
        if (fields.size() != columns) {
            ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                           std::to_string(fields.size()) + " fields where the rows above have " +
                               std::to_string(columns));
        }
        const auto x = FieldNumber(fields[0], layout->Decimal);
        if (!x) {
            ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                           Quoted(fields[0]) + " is not a number");
        }
        for (std::size_t c = first; c < last; ++c) {
            const auto y = FieldNumber(fields[c], layout->Decimal);
            if (!y) {
                ThrowReadError(fileName, Name(), LineText(lines.LineNumber()),
                               Quoted(fields[c]) + " is not a number");
            }
            series[c - first].push_back({*x, *y});
        }
    }
    SpectrumFileRead read;
    read.Notes.push_back(
        "separator " + DelimiterName(layout->Delimiter) + ", " + DecimalNote(layout->Decimal) +
        ", " + std::to_string(layout->HeaderLines) + " header lines, " + std::to_string(columns) +
        " columns; column 1 is " + "the wavelength, " +
        (options.Column == 0 ? "every other column a spectrum"
                             : "column " + std::to_string(options.Column) + " the spectrum"));
    for (std::size_t c = first; c < last; ++c) {
        FileSpectrum s;
        const std::string base = FrameTitle(fileName, 0, 1);
        // With several columns, the title carries the one-based column number, e.g. "#3" for field
        // 2. A non-empty header name replaces that with ": name". names has exactly columns
        // entries when set, so names[c] is in range.
        s.Title = last - first == 1 ? base : base + " #" + std::to_string(c + 1);
        if (!names.empty() && !names[c].empty()) {
            s.Title = base + ": " + std::string(names[c]);
        }
        s.Points = std::move(series[c - first]);
        read.Spectra.push_back(std::move(s));
    }
    return read;
}

} // namespace kestrane::spectra
