// Windows metafile records, written little-endian as 16-bit words.
#include "picture/wmf_writer.h"

#include "text/cp1251.h"

#include <algorithm>

namespace kestrane::picture {

namespace {

// The function words of the records written below; kEtoClipped is the option flag ClippedText sets
// so that the record's rectangle clips its text.
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kSetBkMode = 0x0102;
constexpr std::uint16_t kSetTextAlign = 0x012E;
constexpr std::uint16_t kSetTextColor = 0x0209;
constexpr std::uint16_t kSelectObject = 0x012D;
constexpr std::uint16_t kDeleteObject = 0x01F0;
constexpr std::uint16_t kCreatePen = 0x02FA;
constexpr std::uint16_t kCreateBrush = 0x02FC;
constexpr std::uint16_t kCreateFont = 0x02FB;
constexpr std::uint16_t kPolyline = 0x0325;
constexpr std::uint16_t kPolygon = 0x0324;
constexpr std::uint16_t kRectangle = 0x041B;
constexpr std::uint16_t kEllipse = 0x0418;
constexpr std::uint16_t kTextOut = 0x0521;
constexpr std::uint16_t kExtTextOut = 0x0A32;
constexpr std::uint16_t kEtoClipped = 0x0004;
// A point takes two words, so 8000 points fill 16000 words plus the count, a size whose count and
// record length both fit in their fields.
constexpr std::size_t kMaxPolyPoints = 8000; // keeps every record well inside 16-bit counts

// Clamps to the signed 16-bit range and keeps the two's-complement bits: 40000 becomes 32767, and
// -5 becomes 0xFFFB.
std::uint16_t Coord(int v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}

// A colour 0x00BBGGRR goes out as two words: GGRR first, then BB with the top byte dropped.
void PutColor(std::vector<std::uint16_t>& p, std::uint32_t c) {
    p.push_back(static_cast<std::uint16_t>(c & 0xFFFF));
    p.push_back(static_cast<std::uint16_t>((c >> 16) & 0xFF));
}

// Bytes packed two to a word, padded with a zero byte.
void PutBytes(std::vector<std::uint16_t>& p, const std::string& bytes) {
    // For example "abc" packs to 0x6261 then 0x0063; the first byte of each pair is the low byte.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        p.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
}

// Low byte first; Finish writes every word of the file through this.
void AppendWord(std::string& out, std::uint16_t w) {
    out.push_back(static_cast<char>(w & 0xFF));
    out.push_back(static_cast<char>(w >> 8));
}

void AppendDword(std::string& out, std::uint32_t d) {
    AppendWord(out, static_cast<std::uint16_t>(d & 0xFFFF));
    AppendWord(out, static_cast<std::uint16_t>(d >> 16));
}

} // namespace

WmfWriter::WmfWriter(int width, int height)
    : width_(std::clamp(width, 1, 32767)), height_(std::clamp(height, 1, 32767)) {
    Record(kSetWindowOrg, {0, 0});
    // The parameters go in reverse order, so height comes before width; Rectangle and Ellipse use
    // the same reversed layout.
    Record(kSetWindowExt, {Coord(height_), Coord(width_)});
    Record(kSetBkMode, {1});    // transparent
    Record(kSetTextAlign, {0}); // top-left
}

// The size counts words and includes the two size words and the function word, so a record with no
// parameters is 3 words long.
void WmfWriter::Record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    const auto size = static_cast<std::uint32_t>(3 + params.size());
    words_.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
    words_.push_back(static_cast<std::uint16_t>(size >> 16));
    words_.push_back(function);
    words_.insert(words_.end(), params.begin(), params.end());
    // Finish writes the largest record size into the metafile header.
    maxRecord_ = std::max(maxRecord_, size);
}

int WmfWriter::CreateObject(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    Record(function, params);
    // GDI gives a new object the lowest free slot of the object table.
    auto free = std::find(slots_.begin(), slots_.end(), false);
    // No slot is free, so the table grows by one; its final length is the object count in the
    // header.
    if (free == slots_.end()) {
        slots_.push_back(true);
        return static_cast<int>(slots_.size() - 1);
    }
    *free = true;
    return static_cast<int>(free - slots_.begin());
}

// The new object is selected before the old one is deleted, so the old one is never deleted while
// selected. The created object's slot differs from current's, because current is still marked as
// used.
void WmfWriter::ReplaceObject(int& current, int created) {
    Record(kSelectObject, {static_cast<std::uint16_t>(created)});
    if (current >= 0) {
        Record(kDeleteObject, {static_cast<std::uint16_t>(current)});
        slots_[static_cast<std::size_t>(current)] = false;
    }
    current = created;
}

void WmfWriter::SetPen(const Pen& pen) {
    // An unchanged pen writes nothing, so repeated calls add no objects to the table.
    if (havePen_ && pen == penState_) {
        return;
    }
    // Indexed by the PenStyle value, so these entries follow the enum's declaration order.
    static constexpr std::uint16_t styles[] = {0, 1, 2, 3, 5};
    // The width goes in the x word of a point whose y word is 0.
    std::vector<std::uint16_t> p{styles[static_cast<int>(pen.Style)], Coord(pen.Width), 0};
    PutColor(p, pen.Color);
    ReplaceObject(pen_, CreateObject(kCreatePen, p));
    penState_ = pen;
    havePen_ = true;
}

void WmfWriter::SetBrush(const Brush& brush) {
    if (haveBrush_ && brush == brushState_) {
        return;
    }
    std::vector<std::uint16_t> p{static_cast<std::uint16_t>(brush.Filled ? 0 : 1)};
    PutColor(p, brush.Color);
    p.push_back(0);
    ReplaceObject(brush_, CreateObject(kCreateBrush, p));
    brushState_ = brush;
    haveBrush_ = true;
}

void WmfWriter::SetFont(const Font& font, std::uint32_t textColor) {
    if (!haveFont_ || !(font == fontState_)) {
        // The height is negated and is at least 1; a PixelHeight of 0 is written as -1.
        std::vector<std::uint16_t> p{Coord(-std::max(1, font.PixelHeight)), 0, 0, 0,
                                     static_cast<std::uint16_t>(font.Bold ? 700 : 400)};
        p.push_back(0);   // italic, underline
        p.push_back(204); // strike-out 0, charset Cyrillic
        p.push_back(0);   // precisions
        p.push_back(0);   // quality, pitch and family
        // The face name is cut to 31 bytes and NUL-ended, so it takes at most 32 bytes before word
        // padding.
        std::string face = font.Family.substr(0, 31);
        face.push_back('\0');
        PutBytes(p, face);
        ReplaceObject(font_, CreateObject(kCreateFont, p));
        fontState_ = font;
        haveFont_ = true;
    }
    // Tracked apart from the font, so a colour change alone writes one record. textColor_ starts
    // at 0, so black is never written until another colour has been set.
    if (textColor != textColor_) {
        std::vector<std::uint16_t> p;
        PutColor(p, textColor);
        Record(kSetTextColor, p);
        textColor_ = textColor;
    }
}

// The layout is the point count, then x and y for each point.
void WmfWriter::PolyRecord(std::uint16_t function, const std::vector<Point>& points) {
    std::vector<std::uint16_t> p{static_cast<std::uint16_t>(points.size())};
    for (const Point& pt : points) {
        p.push_back(Coord(pt.X));
        p.push_back(Coord(pt.Y));
    }
    Record(function, p);
}

void WmfWriter::Polyline(const std::vector<Point>& points) {
    if (points.size() < 2) {
        return;
    }
    // Long lines go out in pieces that share their joining point.
    for (std::size_t start = 0; start + 1 < points.size(); start += kMaxPolyPoints - 1) {
        const std::size_t end = std::min(points.size(), start + kMaxPolyPoints);
        PolyRecord(kPolyline, std::vector<Point>(points.begin() + static_cast<long>(start),
                                                 points.begin() + static_cast<long>(end)));
    }
}

void WmfWriter::Polygon(const std::vector<Point>& points) {
    // A polygon with fewer than 3 or more than kMaxPolyPoints points writes nothing; polygons are
    // not split the way polylines are.
    if (points.size() < 3 || points.size() > kMaxPolyPoints) {
        return;
    }
    PolyRecord(kPolygon, points);
}

void WmfWriter::Rectangle(Point topLeft, Point bottomRight) {
    Record(kRectangle,
           {Coord(bottomRight.Y), Coord(bottomRight.X), Coord(topLeft.Y), Coord(topLeft.X)});
}

void WmfWriter::Ellipse(Point topLeft, Point bottomRight) {
    Record(kEllipse,
           {Coord(bottomRight.Y), Coord(bottomRight.X), Coord(topLeft.Y), Coord(topLeft.X)});
}

void WmfWriter::Text(Point at, const std::string& utf8) {
    std::string bytes = text::Utf8ToCp1251(utf8);
    if (bytes.empty()) {
        return;
    }
    // The byte count goes in a single 16-bit word, and the cap keeps it there.
    bytes.resize(std::min<std::size_t>(bytes.size(), 4000));
    std::vector<std::uint16_t> p{static_cast<std::uint16_t>(bytes.size())};
    PutBytes(p, bytes);
    p.push_back(Coord(at.Y));
    p.push_back(Coord(at.X));
    Record(kTextOut, p);
}

void WmfWriter::ClippedText(Point at, const std::string& utf8, Rect clip) {
    std::string bytes = text::Utf8ToCp1251(utf8);
    if (bytes.empty()) {
        return;
    }
    bytes.resize(std::min<std::size_t>(bytes.size(), 4000));
    // The layout is y, x, byte count, options, then the clip rectangle as left, top, right,
    // bottom, with the text bytes after it.
    std::vector<std::uint16_t> p{Coord(at.Y),
                                 Coord(at.X),
                                 static_cast<std::uint16_t>(bytes.size()),
                                 kEtoClipped,
                                 Coord(clip.TopLeft.X),
                                 Coord(clip.TopLeft.Y),
                                 Coord(clip.BottomRight.X),
                                 Coord(clip.BottomRight.Y)};
    PutBytes(p, bytes);
    Record(kExtTextOut, p);
}

// The 96 in the placeable header matches the header's 96 pixels per inch, so a picture unit is one
// pixel.
std::string WmfWriter::Finish() {
    std::string out;
    // Placeable header; its checksum is the XOR of its first ten words.
    std::vector<std::uint16_t> placeable{0xCDD7,        0x9AC6,         0,  0, 0,
                                         Coord(width_), Coord(height_), 96, 0, 0};
    std::uint16_t checksum = 0;
    for (std::uint16_t w : placeable) {
        checksum ^= w;
        AppendWord(out, w);
    }
    AppendWord(out, checksum);

    // Only a copy gets the EOF record, so words_ is left unchanged and Finish can be called again
    // after more drawing.
    std::vector<std::uint16_t> records = words_;
    records.insert(records.end(), {3, 0, 0}); // EOF
    // The total counts the 9 header words plus all records including EOF; the placeable header is
    // not counted.
    const auto totalWords = static_cast<std::uint32_t>(9 + records.size());
    AppendWord(out, 1);      // memory metafile
    AppendWord(out, 9);      // header size in words
    AppendWord(out, 0x0300); // version
    AppendDword(out, totalWords);
    // The object count is the slot table's length, which is at least 1 even when no object was
    // created.
    AppendWord(out, static_cast<std::uint16_t>(std::max<std::size_t>(slots_.size(), 1)));
    // The largest record is at least 3 words, the size of the EOF record.
    AppendDword(out, std::max<std::uint32_t>(maxRecord_, 3));
    AppendWord(out, 0);
    for (std::uint16_t w : records) {
        AppendWord(out, w);
    }
    return out;
}

} // namespace kestrane::picture
