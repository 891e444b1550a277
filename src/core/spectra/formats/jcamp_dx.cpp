// JCAMP-DX, after McDonald & Wilks, Appl. Spectrosc. 42, 151 (1988) and the IUPAC 5.01 text.
#include "spectra/formats/jcamp_dx.h"

#include "spectra/formats/text_fields.h"

#include <cctype>
#include <cmath>
#include <string>

namespace kestrane::spectra {

namespace {

// Upper-cases the label and drops blanks, '-', '/' and '_'. So "X UNITS" and "x_units" both give
// "XUNITS", "PEAK TABLE" gives "PEAKTABLE", and "1/CM" gives "1CM".
std::string LabelKey(std::string_view label) {
    std::string key;
    for (const char c : label) {
        if (c != ' ' && c != '-' && c != '/' && c != '_') {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits with at most one '.', starting at `i`; appended to `out`.
void TakeDigits(std::string_view s, std::size_t& i, std::string& out) {
    // Takes every digit and dot; a run such as "1.2.3" is caught afterwards when FieldNumber
    // rejects it.
    while (i < s.size() && (IsDigit(s[i]) || s[i] == '.')) {
        out += s[i++];
    }
}

// The labels of the current block. A ##TITLE replaces the whole block, so factors and units never
// carry over into the next block. XFactor is applied only to XY pairs; XYDATA takes its X from
// FirstX and LastX.
struct Block {
    std::string Title;
    double XFactor = 1, YFactor = 1;
    std::optional<double> FirstX, LastX, NPoints;
    std::string XUnits;
};

} // namespace

// Each value's first character sets its kind. Digits and signs start a plain number, '@' and A–I /
// a–i are SQZ digits 0 and ±1..9, '%' and J–R / j–r are DIF steps, and S–Z or s are DUP counts
// 1..9. Example: "100A0J5U" gives 100, 10, 25 (10 + 15), then a count of 3 repeats the +15 twice
// to give 40 and 55, and `lastWasDif` is set.
std::string DecodeAsdfLine(std::string_view s, std::vector<double>& values, bool& lastWasDif) {
    enum class Kind { None, Abs, Dif } last = Kind::None;
    double lastDelta = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == ',' || c == ';') {
            ++i;
            continue;
        }
        std::string text;
        // A '+' or '-' starts a new value, so "100-5" gives 100 and −5. The exponent is taken only
        // as E followed by a sign; an unsigned E is left for the SQZ branch.
        if (IsDigit(c) || c == '.' || c == '+' || c == '-') {
            text += c;
            ++i;
            TakeDigits(s, i, text);
            if (i + 1 < s.size() && (s[i] == 'E' || s[i] == 'e') &&
                (s[i + 1] == '+' || s[i + 1] == '-')) {
                text += 'e';
                text += s[i + 1];
                i += 2;
                TakeDigits(s, i, text);
            }
            const auto v = FieldNumber(text);
            if (!v) {
                return Quoted(text) + " is not a number";
            }
            values.push_back(*v);
            last = Kind::Abs;
        } else if (c == '@' || (c >= 'A' && c <= 'I') || (c >= 'a' && c <= 'i')) {
            // A lower-case letter makes the value negative, and its letter stands for the first
            // digit: "c12" becomes "312", then −312.
            const bool negative = c >= 'a';
            text += c == '@' ? '0' : static_cast<char>('1' + (negative ? c - 'a' : c - 'A'));
            ++i;
            TakeDigits(s, i, text);
            const auto v = FieldNumber(text);
            if (!v) {
                return Quoted(text) + " is not a number";
            }
            values.push_back(negative ? -*v : *v);
            last = Kind::Abs;
        } else if (c == '%' || (c >= 'J' && c <= 'R') || (c >= 'j' && c <= 'r')) {
            const bool negative = c >= 'j';
            text += c == '%' ? '0' : static_cast<char>('1' + (negative ? c - 'j' : c - 'J'));
            ++i;
            TakeDigits(s, i, text);
            const auto v = FieldNumber(text);
            // `values` holds only this line's values, since the caller clears it before each line.
            // So a DIF needs an earlier value on the same line.
            if (!v || values.empty()) {
                return values.empty() ? "a difference with no value before it"
                                      : Quoted(text) + " is not a number";
            }
            lastDelta = negative ? -*v : *v;
            values.push_back(values.back() + lastDelta);
            last = Kind::Dif;
        } else if ((c >= 'S' && c <= 'Z') || c == 's') {
            text += c == 's' ? '9' : static_cast<char>('1' + (c - 'S'));
            ++i;
            TakeDigits(s, i, text);
            const auto v = FieldNumber(text);
            // The count includes the value already written, so S (1) adds nothing. Repeating a DIF
            // repeats its step; otherwise the value is copied, including a NaN from '?'.
            if (!v || *v < 1 || *v > 1e7 || last == Kind::None) {
                return last == Kind::None ? "a repeat count with no value before it"
                                          : Quoted(text) + " is not a repeat count";
            }
            for (long k = 1; k < static_cast<long>(*v); ++k) {
                values.push_back(last == Kind::Dif ? values.back() + lastDelta : values.back());
            }
        } else if (c == '?') {
            // A missing value is kept as NaN so later values keep their places; Read's `finish`
            // drops it.
            values.push_back(std::nan(""));
            last = Kind::Abs;
            ++i;
        } else {
            return "unexpected character " + Quoted(std::string_view(&c, 1));
        }
    }
    // Only the last token counts. A DUP after a DIF keeps `last` at DIF, so the next line's check
    // value still applies.
    lastWasDif = last == Kind::Dif;
    return {};
}

bool JcampDxFormat::Recognizes(std::string_view head) const {
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    // If `head` is only blanks, substr(size) gives an empty view and the "##" test fails.
    head = head.substr(head.find_first_not_of(" \t\r\n") == std::string_view::npos
                           ? head.size()
                           : head.find_first_not_of(" \t\r\n"));
    // Either a ##TITLE at the start, case ignored, or "##JCAMP" anywhere in the head is accepted
    // after the "##" start.
    return head.starts_with("##") &&
           (StartsWithNoCase(head, "##TITLE") || head.find("##JCAMP") != std::string_view::npos);
}

SpectrumFileRead JcampDxFormat::Read(std::string_view bytes, const std::string& fileName,
                                     const ReadOptions&) const {
    const auto fail = [&](std::size_t line, const std::string& cause) {
        ThrowReadError(fileName, Name(), LineText(line), cause);
    };
    SpectrumFileRead read;
    Block block;
    LineCursor lines(bytes);
    // Holds the "##" line that ended a data table, so the main loop handles it next instead of
    // losing it.
    std::optional<std::string_view> pending;
    const auto number = [&](std::string_view v, std::size_t line) {
        const auto x = FieldNumber(Trim(v));
        if (!x) {
            fail(line, Quoted(Trim(v)) + " is not a number");
        }
        return *x;
    };
    std::size_t dropped = 0;
    // Converts X to nm. Micrometres are multiplied by 1000, and 1/cm becomes 1e7 / x, so 20,000
    // cm⁻¹ gives 500 nm. Other non-empty units stay as they are, with a note. Points with a NaN Y,
    // or a wavenumber of zero or less, are counted in `dropped` and left out. A table with nothing
    // left fails.
    const auto finish = [&](std::vector<SpectrumPoint> points, std::size_t line) {
        double scale = 1;
        bool wavenumber = false;
        const std::string units = LabelKey(block.XUnits);
        if (units == "MICROMETERS" || units == "UM") {
            scale = 1000;
        } else if (units == "1CM" || units == "CM1") {
            wavenumber = true;
        } else if (!units.empty() && units != "NANOMETERS" && units != "NM") {
            read.Notes.push_back("X units \"" + block.XUnits + "\" kept as they are");
        }
        std::vector<SpectrumPoint> kept;
        kept.reserve(points.size());
        for (SpectrumPoint p : points) {
            if (std::isnan(p.Y) || (wavenumber && p.X <= 0)) {
                ++dropped;
                continue;
            }
            p.X = wavenumber ? 1e7 / p.X : p.X * scale;
            kept.push_back(p);
        }
        if (wavenumber) {
            read.Notes.push_back("X in 1/cm, turned into vacuum wavelengths in nm");
        }
        if (kept.empty()) {
            fail(line, "the table holds no point");
        }
        FileSpectrum s;
        // The block's title is added after the file's frame title, when there is one.
        s.Title = FrameTitle(fileName, 0, 1) + (block.Title.empty() ? "" : ": " + block.Title);
        s.Points = std::move(kept);
        read.Spectra.push_back(std::move(s));
    };

    for (;;) {
        // A pending label line is taken before reading on.
        const auto raw = pending ? pending : lines.Next();
        pending.reset();
        if (!raw) {
            break;
        }
        std::string_view line = *raw;
        // "$$" starts a comment that runs to the end of the line.
        if (const std::size_t c = line.find("$$"); c != std::string_view::npos) {
            line = line.substr(0, c);
        }
        line = Trim(line);
        // Only "##LABEL=value" lines are used outside a table; other text and labels without '='
        // are skipped.
        if (!line.starts_with("##")) {
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string key = LabelKey(line.substr(2, eq - 2));
        const std::string_view value = Trim(line.substr(eq + 1));
        // `at` is the label's line and is used for errors about the whole table, while per-line
        // errors use the data line.
        const std::size_t at = lines.LineNumber();
        if (key == "TITLE") {
            block = Block{};
            block.Title = std::string(value);
        } else if (key == "XFACTOR") {
            block.XFactor = number(value, at);
        } else if (key == "YFACTOR") {
            block.YFactor = number(value, at);
        } else if (key == "FIRSTX") {
            block.FirstX = number(value, at);
        } else if (key == "LASTX") {
            block.LastX = number(value, at);
        } else if (key == "NPOINTS") {
            block.NPoints = number(value, at);
        } else if (key == "XUNITS") {
            block.XUnits = std::string(value);
        } else if (key == "XYDATA") {
            // Only the (X++(Y..Y)) form is read. LabelKey also ignores its case and blanks.
            if (LabelKey(value) != "(X++(Y..Y))") {
                fail(at, "XYDATA in the form " + Quoted(value) + "; (X++(Y..Y)) is read");
            }
            std::vector<double> ys;
            bool carriedDif = false;
            std::vector<double> values;
            // Reads data lines until the next "##" line or the end of the file, skipping blank
            // lines.
            while (const auto data = lines.Next()) {
                const std::string_view d = Trim(data->substr(0, data->find("$$")));
                if (d.starts_with("##")) {
                    pending = data;
                    break;
                }
                if (d.empty()) {
                    continue;
                }
                values.clear();
                bool dif = false;
                const std::string problem = DecodeAsdfLine(d, values, dif);
                if (!problem.empty()) {
                    fail(lines.LineNumber(), problem);
                }
                // Each line's abscissa is discarded; the X values are rebuilt from FIRSTX and
                // LASTX below.
                std::size_t from = 1; // values[0] is the abscissa
                // The check value applies only after a line ending in DIF. It must match within
                // 1e-9 relative and is then skipped. Example: last Y 55, next line "105 55J2"
                // gives [105, 55, 57]; 55 matches and only 57 is added.
                if (carriedDif && values.size() > 1 && !ys.empty()) {
                    if (std::fabs(values[1] - ys.back()) >
                        1e-9 * std::max(1.0, std::fabs(ys.back()))) {
                        fail(lines.LineNumber(), "the Y check value does not repeat the last "
                                                 "ordinate of the line before");
                    }
                    from = 2;
                }
                for (std::size_t k = from; k < values.size(); ++k) {
                    ys.push_back(values[k]);
                }
                carriedDif = dif;
            }
            // Only labels read before ##XYDATA are in the block, so FIRSTX and LASTX must come
            // before the table.
            if (!block.FirstX || !block.LastX) {
                fail(at, "XYDATA without ##FIRSTX and ##LASTX");
            }
            if (block.NPoints && *block.NPoints != static_cast<double>(ys.size())) {
                fail(at, "##NPOINTS says " +
                             std::to_string(static_cast<long long>(*block.NPoints)) +
                             ", the table holds " + std::to_string(ys.size()));
            }
            std::vector<SpectrumPoint> points(ys.size());
            // The points are evenly spaced. Example: FIRSTX 400, LASTX 700 and 301 Ys give step
            // 1.0 and X 400..700. A single Y gets FIRSTX.
            const double step =
                ys.size() > 1 ? (*block.LastX - *block.FirstX) / static_cast<double>(ys.size() - 1)
                              : 0.0;
            for (std::size_t k = 0; k < ys.size(); ++k) {
                points[k] = {*block.FirstX + static_cast<double>(k) * step, ys[k] * block.YFactor};
            }
            finish(std::move(points), at);
        } else if (key == "XYPOINTS" || key == "PEAKTABLE") {
            std::vector<double> values;
            while (const auto data = lines.Next()) {
                const std::string_view d = Trim(data->substr(0, data->find("$$")));
                if (d.starts_with("##")) {
                    pending = data;
                    break;
                }
                for (const std::string_view f : BlankFields(d)) {
                    for (const std::string_view part : SplitFields(f, ',')) {
                        for (const std::string_view v : SplitFields(part, ';')) {
                            if (v.empty()) {
                                continue;
                            }
                            const auto x =
                                v == "?" ? std::optional<double>(std::nan("")) : FieldNumber(v);
                            if (!x) {
                                fail(lines.LineNumber(), Quoted(v) + " is not a number");
                            }
                            values.push_back(*x);
                        }
                    }
                }
            }
            if (values.size() % 2 != 0) {
                fail(at, "the XY table holds an odd count of numbers (" +
                             std::to_string(values.size()) + ")");
            }
            std::vector<SpectrumPoint> points(values.size() / 2);
            for (std::size_t k = 0; k < points.size(); ++k) {
                points[k] = {values[2 * k] * block.XFactor, values[2 * k + 1] * block.YFactor};
            }
            finish(std::move(points), at);
        }
    }
    // One note covers the whole file; the count also includes wavenumber points left out in
    // `finish`.
    if (dropped > 0) {
        read.Notes.push_back(std::to_string(dropped) + " missing values (\"?\") left out");
    }
    return read;
}

} // namespace kestrane::spectra
