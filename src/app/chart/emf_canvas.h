// Enhanced metafiles written with libEMF, fed by the canvas paint engine.
#pragma once

#include "picture/vector_canvas.h"

#include <cstdio>
#include <string>

// Records the VectorCanvas drawing calls as GDI records in an enhanced metafile held in a
// temporary file; Finish closes it and returns its bytes.
class EmfCanvas : public kestrane::picture::VectorCanvas {
public:
    EmfCanvas(int width, int height);
    ~EmfCanvas() override;
    // The object owns the file and the metafile handle, so a copy would close them twice.
    EmfCanvas(const EmfCanvas&) = delete;
    EmfCanvas& operator=(const EmfCanvas&) = delete;

    void SetPen(const kestrane::picture::Pen& pen) override;
    void SetBrush(const kestrane::picture::Brush& brush) override;
    void SetFont(const kestrane::picture::Font& font, std::uint32_t textColor) override;
    void Polyline(const std::vector<kestrane::picture::Point>& points) override;
    void Polygon(const std::vector<kestrane::picture::Point>& points) override;
    void Rectangle(kestrane::picture::Point topLeft, kestrane::picture::Point bottomRight) override;
    void Ellipse(kestrane::picture::Point topLeft, kestrane::picture::Point bottomRight) override;
    void Text(kestrane::picture::Point at, const std::string& utf8) override;
    void ClippedText(kestrane::picture::Point at, const std::string& utf8,
                     kestrane::picture::Rect clip) override;

    // Closes the metafile and returns its bytes; throws kestrane::Error when it failed.
    std::string Finish();

private:
    // Where libEMF writes the metafile; null after Finish or a failed start.
    std::FILE* mFile = nullptr;
    // libEMF's handles are plain integers; 0 is none.
    unsigned int mDc = 0;
    unsigned int mPen = 0;
    unsigned int mBrush = 0;
    unsigned int mFont = 0;
    // False until the first set, so the first pen, brush or font is always created; after that an
    // equal one is skipped.
    bool mHavePen = false;
    bool mHaveBrush = false;
    bool mHaveFont = false;
    // The last pen, brush and font created, compared against the next request.
    kestrane::picture::Pen mPenState;
    kestrane::picture::Brush mBrushState;
    kestrane::picture::Font mFontState;
    std::uint32_t mTextColor = 0xFFFFFFFF;
};
