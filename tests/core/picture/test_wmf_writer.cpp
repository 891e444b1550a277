/*
 * Checks a placeable metafile writer by parsing the bytes that Finish returns. Word and Dword read
 * little-endian fields at a byte offset. Records walks the record chain and counts each function
 * code. Each test draws through the writer and then checks header fields, record counts or the
 * parameter words of one record.
 */
#include "picture/wmf_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

// The low byte comes first. b.at throws std::out_of_range when the offset runs past the end, so a
// short file fails the test instead of reading out of bounds.
std::uint16_t Word(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                      (static_cast<unsigned char>(b.at(at + 1)) << 8));
}

std::uint32_t Dword(const std::string& b, std::size_t at) {
    return Word(b, at) | (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

// Walks the records; returns how often each function occurs, failing on a broken chain.
std::map<std::uint16_t, int> Records(const std::string& file) {
    std::map<std::uint16_t, int> seen;
    // Records begin after the 22-byte placeable header and the 18-byte standard header, which is
    // the 9 header words the first test checks.
    std::size_t at = 22 + 18;
    while (true) {
        const std::uint32_t size = Dword(file, at);
        const std::uint16_t function = Word(file, at + 4);
        EXPECT_GE(size, 3U);
        ++seen[function];
        // A record's size counts 16-bit words, so a polyline record of 10 words advances 20 bytes.
        at += size * 2;
        // Function 0 is the end record. It is counted and ends the walk before the bounds check,
        // so a file that ends exactly on it passes.
        if (function == 0) {
            break;
        }
        if (at >= file.size()) {
            ADD_FAILURE() << "records run past the end";
            break;
        }
    }
    // The end record must close the file exactly, with no trailing bytes.
    EXPECT_EQ(at, file.size());
    return seen;
}

TEST(WmfWriter, WritesAConsistentPlaceableMetafile) {
    kestrane::picture::WmfWriter w(640, 480);
    w.SetPen({0x0000FF, 1, kestrane::picture::PenStyle::Dot});
    w.Polyline({{0, 0}, {10, 10}, {20, 5}});
    w.SetBrush({0xFFFFFF, true});
    w.Rectangle({1, 1}, {50, 40});
    w.Ellipse({5, 5}, {9, 9});
    w.SetFont({"Arial", 11, false}, 0xFF0000);
    w.Text({3, 4}, "X= 400.5");
    w.SetPen({0x000000, 2, kestrane::picture::PenStyle::Solid});
    w.Polygon({{0, 0}, {5, 0}, {5, 5}});
    const std::string file = w.Finish();

    ASSERT_GE(file.size(), 40U);
    EXPECT_EQ(Dword(file, 0), 0x9AC6CDD7U);
    // The bounding box starts at byte 6 as left, top, right, bottom, so right and bottom sit at 10
    // and 12.
    EXPECT_EQ(Word(file, 10), 640);
    EXPECT_EQ(Word(file, 12), 480);
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the first ten words, bytes 0 to 19, and is stored in the word
    // that follows them.
    for (std::size_t i = 0; i < 20; i += 2) {
        checksum ^= Word(file, i);
    }
    EXPECT_EQ(Word(file, 20), checksum);
    EXPECT_EQ(Word(file, 22), 1); // memory metafile
    EXPECT_EQ(Word(file, 24), 9); // header words
    // The standard header's file size, in words, at byte 28 covers everything after the placeable
    // header.
    EXPECT_EQ(Dword(file, 28) * 2, file.size() - 22);

    const auto records = Records(file);
    EXPECT_EQ(records.at(0x0325), 1); // polyline
    EXPECT_EQ(records.at(0x041B), 1); // rectangle
    EXPECT_EQ(records.at(0x0418), 1); // ellipse
    EXPECT_EQ(records.at(0x0521), 1); // text
    EXPECT_EQ(records.at(0x0324), 1); // polygon
    EXPECT_EQ(records.at(0x02FA), 2); // two pens, the first deleted when replaced
    // One delete in all means neither brush nor font is deleted before Finish; only the replaced
    // pen is.
    EXPECT_EQ(records.at(0x01F0), 1);
    EXPECT_NE(file.find("X= 400.5"), std::string::npos);
}

TEST(WmfWriter, SplitsLongLinesIntoJoinedPieces) {
    kestrane::picture::WmfWriter w(100, 100);
    std::vector<kestrane::picture::Point> points;
    for (int i = 0; i < 20000; ++i) {
        // Gives 20000 distinct points. With 8000 in the first piece and 7999 new ones in the
        // second, 4001 remain, and the third piece repeats the joint to hold 4002.
        points.push_back({i % 100, (i * 7) % 100});
    }
    w.Polyline(points);
    const auto records = Records(w.Finish());
    EXPECT_EQ(records.at(0x0325), 3); // 8000 + 7999 + the rest, sharing joints
}

TEST(WmfWriter, ClampsCoordinatesToSixteenBits) {
    kestrane::picture::WmfWriter w(100, 100);
    // Both corners lie outside the 16-bit range. Only the record count and a consistent chain are
    // checked, not the clamped values.
    w.Rectangle({-100000, -5}, {100000, 70000});
    const std::string file = w.Finish();
    const auto records = Records(file);
    EXPECT_EQ(records.at(0x041B), 1);
}

// Text crossing a clipped edge goes out as ExtTextOut with ETO_CLIPPED and the clip rectangle
// (left, top, right, bottom), so readers cut it where the screen does.
TEST(WmfWriter, ClippedTextCarriesItsRectangle) {
    kestrane::picture::WmfWriter w(200, 100);
    w.SetFont({"Arial", 11, false}, 0);
    w.ClippedText({30, 8}, "1234", {{20, 10}, {180, 90}});
    const std::string file = w.Finish();
    EXPECT_EQ(Records(file).at(0x0A32), 1);
    const std::size_t text = file.find("1234");
    ASSERT_NE(text, std::string::npos);
    // Y, X, length, options, then the rectangle, right before the string.
    const std::size_t params = text - 16;
    // The 8 parameter words take 16 bytes before the string, and the function code sits in the
    // word just before them.
    EXPECT_EQ(Word(file, params - 2), 0x0A32);
    // Y comes before X: 8, then 30. The rectangle follows as 20, 10, 180, 90.
    const std::uint16_t expected[] = {8, 30, 4, 0x0004, 20, 10, 180, 90};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Word(file, params + 2 * i), expected[i]) << "word " << i;
    }
}

} // namespace
