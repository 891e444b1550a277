// Raw and processed I-V file text: parsing, the sweep extraction and the written forms.
#include "iv/iv_text.h"

#include "error.h"
#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/short_decimal.h"

#include <charconv>
#include <system_error>

namespace kestrane::iv {

std::string_view LineReader::ReadLine() {
    if (AtEnd()) {
        return {};
    }
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') {
        ++end;
    }
    std::string_view line = text_.substr(pos_, end - pos_);
    if (end < text_.size() && text_[end] == '\r' && end + 1 < text_.size() &&
        text_[end + 1] == '\n') {
        pos_ = end + 2;
    } else {
        pos_ = end < text_.size() ? end + 1 : end;
    }
    return line;
}

RawLineFields SplitRawLine(std::string_view line) {
    RawLineFields fields;
    const std::size_t first = line.find(',');
    if (first == std::string_view::npos) {
        fields.Field1 = line;
        return fields;
    }
    fields.Field1 = line.substr(0, first);
    const std::string_view rest = line.substr(first + 1);
    const std::size_t second = rest.find(',');
    if (second == std::string_view::npos) {
        fields.Field2 = rest;
        return fields;
    }
    fields.Field2 = rest.substr(0, second);
    fields.Field3 = rest.substr(second + 1);
    return fields;
}

namespace {

// As ParseXYLine splits: X before the first comma, Y everything after it.
RawLineFields SplitXY(std::string_view line) {
    const std::size_t comma = line.find(',');
    RawLineFields fields;
    fields.Field1 = line.substr(0, comma);
    fields.Field2 = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
    return fields;
}

} // namespace

fit::PointF ParseXYLine(std::string_view line, char separator) {
    const std::size_t comma = line.find(',');
    const std::string_view x = line.substr(0, comma);
    const std::string_view y =
        comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
    const double xv = text::ParseNumber(x, separator);
    const double yv = text::ParseNumber(y, separator);
    return fit::PointF{fit::ToSingle(xv), fit::ToSingle(yv)};
}

namespace {

// The bad field as an error shows it: at most 40 characters, control bytes as \xNN, so a
// binary file or a huge line cannot flood the message box.
std::string Excerpt(std::string_view field) {
    constexpr std::size_t kShown = 40;
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < field.size() && characters < kShown; ++characters) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte < 32 || byte == 127) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            ++i;
            continue;
        }
        std::size_t length = 1;
        while (i + length < field.size() &&
               (static_cast<unsigned char>(field[i + length]) & 0xC0) == 0x80) {
            ++length;
        }
        out.append(field.substr(i, length));
        i += length;
    }
    if (i < field.size()) {
        out += "…";
    }
    return out;
}

// A number of line `line` (1 = the header); a fault names the line and the field.
double ParseField(std::string_view field, char separator, std::size_t line) {
    try {
        return text::ParseNumber(field, separator);
    } catch (const Error&) {
        throw Error("строка " + std::to_string(line) + ": '" + Excerpt(field) +
                    "' is not a valid floating point value");
    }
}

// Line breaks after the last line are no data line.
std::string_view WithoutTrailingBreaks(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Reports progress about every 64 Ki lines; the first pass is the first half of the work.
class ProgressReporter {
public:
    ProgressReporter(const ProgressCallback& callback, std::size_t size)
        : callback_(callback), size_(size == 0 ? 1 : size) {}
    void Line(const LineReader& reader, double offset) {
        if (callback_ && (++lines_ & 0xFFFF) == 0) {
            callback_(offset +
                      0.5 * static_cast<double>(reader.Position()) / static_cast<double>(size_));
        }
    }
    void Done() {
        if (callback_) {
            callback_(1.0);
        }
    }

private:
    const ProgressCallback& callback_;
    std::size_t size_;
    std::size_t lines_ = 0;
};

} // namespace

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A field of that form (checked by the caller) with at most 15 digits and a power of ten up to
// 22 either way: the digits are an exact integer and the power exact, so one correctly rounded
// multiplication or division gives the value from_chars gives (Clinger's fast path), for a
// fraction of its cost. Returns false for anything longer.
bool ExactShortNumber(const char* p, const char* end, double& value) {
    const text::DecimalDigits d = text::ReadDecimalDigits(p, end);
    if (d.Count > 15) {
        return false;
    }
    p = d.Stop;
    int exponent = 0;
    if (p != end) { // 'e' or 'E', then an optional sign and at least one digit
        ++p;
        const bool down = *p == '-';
        p += *p == '-' || *p == '+' ? 1 : 0;
        for (int n = 0; p != end; ++p, ++n) {
            if (n == 4) {
                return false;
            }
            exponent = exponent * 10 + (*p - '0');
        }
        exponent = down ? -exponent : exponent;
    }
    const int power = exponent - static_cast<int>(d.Fraction);
    if (power < -22 || power > 22) {
        return false;
    }
    value = text::ScaledExactly(d, power);
    return true;
}

// The plain form the oscilloscopes write, "-1.234e-05": digits, at most one ".", an exponent.
// Such a field converts with from_chars alone, to the value ParseNumber gives; anything else
// (blanks, "+", a comma separator, a fault) takes ParseField's way and its message.
bool FastField(std::string_view field, double& value) {
    const char* p = field.data();
    const char* const end = p + field.size();
    const char* q = p;
    if (q != end && *q == '-') {
        ++q;
    }
    const char* digits = q;
    while (q != end && IsDigit(*q)) {
        ++q;
    }
    if (q == digits) {
        return false;
    }
    if (q != end && *q == '.') {
        ++q;
        while (q != end && IsDigit(*q)) {
            ++q;
        }
    }
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q != end && (*q == '+' || *q == '-')) {
            ++q;
        }
        const char* exponent = q;
        while (q != end && IsDigit(*q)) {
            ++q;
        }
        if (q == exponent) {
            return false;
        }
    }
    if (q != end) {
        return false;
    }
    if (ExactShortNumber(p, end, value)) {
        return true;
    }
    const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end;
}

double ReadField(std::string_view field, char separator, std::size_t line) {
    double value = 0;
    if (separator == '.' && FastField(field, value)) {
        return value;
    }
    return ParseField(field, separator, line);
}

} // namespace

RawSampleList ExtractSweep(std::string_view text, char separator,
                           const ProgressCallback& progress) {
    ProgressReporter report(progress, text.size());
    text = WithoutTrailingBreaks(text);
    // One pass over the lines: time and CH1 of every line, where CH2 starts. The faults come
    // in the order two passes would meet them: time and CH1 of any line first, then CH2 of a
    // line of the sweep.
    LineReader reader(text);
    reader.ReadLine();
    if (reader.AtEnd()) {
        throw Error("нет строк данных");
    }
    std::vector<double> times;
    std::vector<double> ch1;
    std::vector<std::string_view> ch2;
    const std::size_t expected = text.size() / 32 + 1;
    times.reserve(expected);
    ch1.reserve(expected);
    ch2.reserve(expected);
    std::size_t line = 1;
    double tMin = 0, tMax = 0, vMin = 0, vMax = 0;
    do {
        const RawLineFields f = SplitRawLine(reader.ReadLine());
        ++line;
        const double t = ReadField(f.Field1, separator, line);
        const double v = ReadField(f.Field2, separator, line);
        if (times.empty() || v > vMax) {
            vMax = v;
            tMax = t;
        }
        if (times.empty() || v < vMin) {
            vMin = v;
            tMin = t;
        }
        times.push_back(t);
        ch1.push_back(v);
        ch2.push_back(f.Field3);
        report.Line(reader, 0.0);
    } while (!reader.AtEnd());

    // The sweep from the minimum to two places before the maximum.
    const std::size_t count = times.size();
    std::size_t at = 0;
    while (at < count && !(times[at] >= tMin)) {
        ++at;
    }
    if (at == count) {
        throw Error("нет строк данных");
    }
    // A comma in CH2 means more than three fields: a record with decimal commas. Its fault
    // is named at the first such line, not at the first line of the sweep.
    const auto readCh2 = [&](std::size_t index) {
        try {
            return ReadField(ch2[index], separator, index + 2);
        } catch (const Error&) {
            if (ch2[index].find(',') != std::string_view::npos) {
                for (std::size_t k = 0; k < index; ++k) {
                    if (ch2[k].find(',') != std::string_view::npos) {
                        throw Error("строка " + std::to_string(k + 2) + ": '" + Excerpt(ch2[k]) +
                                    "' is not a valid floating point value (в строке больше "
                                    "трёх полей: десятичная запятая?)");
                    }
                }
            }
            throw;
        }
    };
    RawSampleList samples;
    RawSample held{ch1[at], readCh2(at)};
    for (++at; at < count; ++at) {
        const RawSample current{ch1[at], readCh2(at)};
        if (times[at] >= tMax) {
            break;
        }
        if (samples.empty()) {
            samples.reserve(count - at);
        }
        samples.push_back(held);
        held = current;
    }
    report.Done();
    return samples;
}

IVCurve ParseProcessedText(std::string_view text, char separator) {
    LineReader reader(WithoutTrailingBreaks(text));
    reader.ReadLine();
    std::vector<fit::SeriesPoint> points;
    std::size_t line = 1;
    while (!reader.AtEnd()) {
        const RawLineFields xy = SplitXY(reader.ReadLine());
        ++line;
        const double x = ParseField(xy.Field1, separator, line);
        const double y = ParseField(xy.Field2, separator, line);
        points.push_back({fit::ToSingle(x), fit::ToSingle(y)});
    }
    IVCurve curve;
    curve.SetPoints(std::move(points));
    return curve;
}

std::string FilteredFileText(const RawSampleList& samples) {
    std::string out = "CH1,CH2\r\n";
    out.reserve(out.size() + samples.size() * 49);
    for (const RawSample& s : samples) {
        out += text::FormatIVScientific(s.X);
        out += ',';
        out += text::FormatIVScientific(s.Y);
        out += "\r\n";
    }
    return out;
}

std::string PointsCSVText(const fit::PointArray& points) {
    std::string out;
    out.reserve(points.size() * 49);
    for (const fit::PointF& p : points) {
        out += text::FormatIVScientific(p.X);
        out += ',';
        out += text::FormatIVScientific(p.Y);
        out += "\r\n";
    }
    return out;
}

} // namespace kestrane::iv
