// Raw and processed I-V file text: parsing, the sweep extraction and the written forms.
#include "iv/iv_text.h"

#include "error.h"
#include "text/number_format.h"
#include "text/number_parse.h"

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

TParam3 SplitParam3(std::string_view line) {
    TParam3 fields;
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

RawSampleList ExtractSweep(std::string_view text, char separator,
                           const ProgressCallback& progress) {
    ProgressReporter report(progress, text.size());
    // First pass: the times of the first CH1 minimum and maximum.
    LineReader first(text);
    first.ReadLine();
    TParam3 f = SplitParam3(first.ReadLine());
    double t = text::ParseNumber(f.Field1, separator);
    double v = text::ParseNumber(f.Field2, separator);
    double tMin = t, tMax = t, vMin = v, vMax = v;
    while (!first.AtEnd()) {
        f = SplitParam3(first.ReadLine());
        t = text::ParseNumber(f.Field1, separator);
        v = text::ParseNumber(f.Field2, separator);
        if (v > vMax) {
            vMax = v;
            tMax = t;
        }
        if (v < vMin) {
            vMin = v;
            tMin = t;
        }
        report.Line(first, 0.0);
    }

    // Second pass over the same text: the sweep from the minimum to before the maximum.
    RawSampleList samples;
    LineReader second(text);
    second.ReadLine();
    TPointFloat_cl held;
    for (;;) {
        f = SplitParam3(second.ReadLine());
        if (text::ParseNumber(f.Field1, separator) >= tMin) {
            held = {text::ParseNumber(f.Field2, separator), text::ParseNumber(f.Field3, separator)};
            break;
        }
        // Only a reader past the end can come here without finding tMin's own line.
        if (second.AtEnd()) {
            throw Error("File not found");
        }
    }
    while (!second.AtEnd()) {
        f = SplitParam3(second.ReadLine());
        t = text::ParseNumber(f.Field1, separator);
        const TPointFloat_cl current{text::ParseNumber(f.Field2, separator),
                                     text::ParseNumber(f.Field3, separator)};
        if (t >= tMax) {
            break;
        }
        samples.push_back(held);
        held = current;
        report.Line(second, 0.5);
    }
    report.Done();
    return samples;
}

IVCurve ParseProcessedText(std::string_view text, char separator) {
    LineReader reader(text);
    reader.ReadLine();
    std::vector<fit::SeriesPoint> points;
    while (!reader.AtEnd()) {
        const fit::PointF p = ParseXYLine(reader.ReadLine(), separator);
        points.push_back({p.X, p.Y});
    }
    IVCurve curve;
    curve.SetPoints(std::move(points));
    return curve;
}

std::string FilteredFileText(const RawSampleList& samples) {
    std::string out = "CH1,CH2\r\n";
    out.reserve(out.size() + samples.size() * 49);
    for (const TPointFloat_cl& s : samples) {
        out += text::FormatIVScientific(s.X);
        out += ',';
        out += text::FormatIVScientific(s.Y);
        out += "\r\n";
    }
    return out;
}

std::string PointsCSVText(const fit::TPointVector& points) {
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
