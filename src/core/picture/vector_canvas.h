// The drawing calls a vector picture writer takes: what a chart needs, in device pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::picture {

struct Point {
    int X = 0;
    int Y = 0;
};

struct Rect {
    Point TopLeft;
    Point BottomRight;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, None };

// Colours are 0x00BBGGRR, as everywhere in the program.
struct Pen {
    std::uint32_t Color = 0;
    int Width = 1;
    PenStyle Style = PenStyle::Solid;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    std::uint32_t Color = 0xFFFFFF;
    bool Filled = false;
    bool operator==(const Brush&) const = default;
};

struct Font {
    std::string Family = "Arial";
    int PixelHeight = 12; // cell height
    bool Bold = false;
    bool operator==(const Font&) const = default;
};

class VectorCanvas {
public:
    virtual ~VectorCanvas() = default;
    virtual void SetPen(const Pen& pen) = 0;
    virtual void SetBrush(const Brush& brush) = 0;
    virtual void SetFont(const Font& font, std::uint32_t textColor) = 0;
    virtual void Polyline(const std::vector<Point>& points) = 0;
    virtual void Polygon(const std::vector<Point>& points) = 0;
    virtual void Rectangle(Point topLeft, Point bottomRight) = 0;
    virtual void Ellipse(Point topLeft, Point bottomRight) = 0;
    // Text with its top-left corner at `at`; UTF-8.
    virtual void Text(Point at, const std::string& utf8) = 0;
    // Text that crosses the edge of a clipped area (a peak label at the plot's border): what
    // lies outside `clip` is not drawn.
    virtual void ClippedText(Point at, const std::string& utf8, Rect clip) = 0;
};

} // namespace kestrane::picture
