// A Windows metafile writer: placeable header, metafile header and the GDI records of lines,
// polygons, rectangles, ellipses and text. Texts are stored in Windows-1251.
#pragma once

#include "picture/vector_canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::picture {

class WmfWriter : public VectorCanvas {
public:
    // The picture covers width x height pixels at 96 pixels per inch.
    WmfWriter(int width, int height);

    // drawing:
    void SetPen(const Pen& pen) override;
    void SetBrush(const Brush& brush) override;
    void SetFont(const Font& font, std::uint32_t textColor) override;
    void Polyline(const std::vector<Point>& points) override;
    void Polygon(const std::vector<Point>& points) override;
    void Rectangle(Point topLeft, Point bottomRight) override;
    void Ellipse(Point topLeft, Point bottomRight) override;
    void Text(Point at, const std::string& utf8) override;
    void ClippedText(Point at, const std::string& utf8, Rect clip) override;

    // The whole file, ended by the EOF record.
    std::string Finish();

private:
    void Record(std::uint16_t function, const std::vector<std::uint16_t>& params);
    int CreateObject(std::uint16_t function, const std::vector<std::uint16_t>& params);
    void ReplaceObject(int& current, int created);
    void PolyRecord(std::uint16_t function, const std::vector<Point>& points);

    int width_;
    int height_;
    std::vector<std::uint16_t> words_; // the records after the metafile header
    std::uint32_t maxRecord_ = 0;
    std::vector<bool> slots_;
    int pen_ = -1;
    int brush_ = -1;
    int font_ = -1;
    Pen penState_;
    Brush brushState_;
    Font fontState_;
    std::uint32_t textColor_ = 0;
    bool havePen_ = false;
    bool haveBrush_ = false;
    bool haveFont_ = false;
};

} // namespace kestrane::picture
