// The line-list reader and Edlén's air index.
#include "bands/line_list.h"

#include "error.h"
#include "text/atomic_file.h"

#include <charconv>
#include <cmath>

namespace kestrane::bands {

namespace {

// The first line must equal this exactly once one trailing carriage return is stripped; any other
// first line, an empty one included, fails with line number 1.
constexpr std::string_view kFirstLine = "# kestrane band lines 1";

// A carriage return counts as blank, so a stray '\r' inside a line separates words instead of
// ending up in one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Each Next call skips blanks and returns the following run of non-blank characters; once the line
// is used up it returns an empty view, which is how the parser finds missing or extra fields.
class Words {
public:
    explicit Words(std::string_view line) : line_(line) {}
    std::string_view Next() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) {
            ++pos_;
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

std::string Quoted(std::string_view word) {
    std::string q(1, '\'');
    q.append(word);
    q += '\'';
    return q;
}

// Every parse error carries the 1-based line number after the message, so the caller can point at
// the offending line.
[[noreturn]] void Fail(const std::string& what, std::size_t lineNumber) {
    throw Error(what + ", строка " + std::to_string(lineNumber));
}

// The whole word must parse as one finite number: "1.5x" leaves characters over and fails, a
// leading '+' is refused by from_chars, and inf or nan spellings are rejected by isfinite.
double Number(std::string_view word, std::size_t lineNumber) {
    if (word.empty()) {
        Fail("в строке списка линий не хватает чисел", lineNumber);
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(value)) {
        Fail(Quoted(word) + " не число", lineNumber);
    }
    return value;
}

// Vibrational numbers are whole values from 0 to 99; a value too large for int makes from_chars
// report an error and fails the same way.
int Whole(std::string_view word, std::size_t lineNumber) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || ptr != word.data() + word.size() || value < 0 ||
        value > 99) {
        Fail(Quoted(word) + " не колебательное число", lineNumber);
    }
    return value;
}

} // namespace

LineList ParseLineList(std::string_view text) {
    LineList list;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // On the last line without a newline, pos moves one past the end, which ends the loop.
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (lineNumber == 1) {
            if (line != kFirstLine) {
                std::string what = "не список линий полос (нет строки \"";
                what.append(kFirstLine);
                Fail(what + "\")", lineNumber);
            }
            continue;
        }
        if (line.starts_with('#')) {
            // Both keys are tried on every '#' line, and the conditional picks which field
            // receives the rest of the line.
            for (std::string_view key : {"# species ", "# name "}) {
                if (line.starts_with(key)) {
                    (key == "# name " ? list.Name : list.Species) =
                        std::string(line.substr(key.size()));
                }
            }
            continue;
        }
        Words words(line);
        const std::string_view first = words.Next();
        if (first.empty()) {
            continue;
        }
        Line l;
        l.VUp = Whole(first, lineNumber);
        l.VLow = Whole(words.Next(), lineNumber);
        l.JUp = Number(words.Next(), lineNumber);
        l.JLow = Number(words.Next(), lineNumber);
        const std::string_view branch = words.Next();
        // The branch label is limited to 1–8 characters, which also catches a line that ends after
        // the four quantum numbers.
        if (branch.empty() || branch.size() > 8) {
            Fail("нет ветви", lineNumber);
        }
        l.Branch = std::string(branch);
        l.Wavenumber = Number(words.Next(), lineNumber);
        l.A = Number(words.Next(), lineNumber);
        l.EVib = Number(words.Next(), lineNumber);
        l.ERot = Number(words.Next(), lineNumber);
        // A tenth word fails the line, so a column that is shifted or duplicated is caught rather
        // than read.
        if (!words.Next().empty()) {
            Fail("лишние числа в строке списка линий", lineNumber);
        }
        // E_vib and E_rot only have to be finite. A wavenumber of 1e6 cm⁻¹ corresponds to 10 nm.
        if (l.JUp < 0 || l.JLow < 0 || l.JUp > 1000 || l.JLow > 1000 || l.Wavenumber <= 0 ||
            l.Wavenumber > 1e6 || l.A < 0) {
            Fail("число вне допустимых пределов", lineNumber);
        }
        list.Lines.push_back(std::move(l));
    }
    if (lineNumber == 0) {
        Fail("не список линий полос (файл пуст)", 1);
    }
    return list;
}

// Parse errors are thrown again with the path in front, as "<path>: <message>, строка N".
LineList ReadLineList(const std::filesystem::path& path) {
    text::RequireRegularFile(path);
    const std::string bytes = text::ReadWholeFile(path);
    try {
        return ParseLineList(bytes);
    } catch (const Error& e) {
        throw Error(path.string() + ": " + e.what());
    }
}

double AirIndex(double wavenumber) {
    // s2 is σ² in µm⁻². For 20000 cm⁻¹, σ = 2 and s2 = 4, so n − 1 = 1e-8·(8342.13 + 19095.48 +
    // 458.37) ≈ 2.790e-4, and the air wavelength comes out at about 499.86 nm.
    const double s2 = (wavenumber * 1e-4) * (wavenumber * 1e-4);
    return 1 + 1e-8 * (8342.13 + 2406030 / (130 - s2) + 15997 / (38.9 - s2));
}

double AirWavelength(double wavenumber) {
    // Below 200 nm Edlén's formula does not hold, and nothing of air is measured there.
    if (wavenumber > 50000) {
        return VacuumWavelength(wavenumber);
    }
    return 1e7 / (wavenumber * AirIndex(wavenumber));
}

// 1e7 converts cm⁻¹ to nm: 20000 cm⁻¹ gives 500 nm.
double VacuumWavelength(double wavenumber) {
    return 1e7 / wavenumber;
}

} // namespace kestrane::bands
