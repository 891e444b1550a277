// libEMF calls behind the vector canvas. libEMF speaks the GDI API; its handles stay in here.
#include "chart/emf_canvas.h"

#include "error.h"

#include <QString>

#include <vector>

// libEMF's Windows headers define min and max as macros; they come last and the macros go.
#include <libEMF/emf.h>
#undef min
#undef max

namespace kp = kestrane::picture;

namespace {

// Turns a stored integer handle into the device-context type the GDI calls take.
HDC Dc(unsigned int h) {
    return static_cast<HDC>(h);
}

// Copies the points into GDI POINTs in the same order.
std::vector<POINT> ToPoints(const std::vector<kp::Point>& points) {
    std::vector<POINT> out;
    out.reserve(points.size());
    for (const kp::Point& p : points) {
        out.push_back(POINT{p.X, p.Y});
    }
    return out;
}

// Selects the new object first, which takes the old one out of the device context, so the old one
// is no longer selected when it is deleted.
void Replace(HDC dc, unsigned int& current, HGDIOBJ created) {
    SelectObject(dc, created);
    // Zero means nothing was created yet, so there is nothing to delete on the first call.
    if (current != 0) {
        DeleteObject(static_cast<HGDIOBJ>(current));
    }
    current = created;
}

} // namespace

EmfCanvas::EmfCanvas(int width, int height) {
    // The temporary file is removed when it is closed, whether by Finish, a failed start or the
    // destructor.
    mFile = std::tmpfile();
    if (mFile == nullptr) {
        throw kestrane::Error("Не удалось создать временный файл для картинки");
    }
    // The frame is in hundredths of a millimetre of libEMF's reference device, whose pixels
    // are 320 mm / 1024 wide; so readers show the picture at its size on screen.
    RECT frame{0, 0, width * 3125 / 100, height * 3125 / 100};
    // The description is two null-separated parts; the literal's own terminator ends it with a
    // double null.
    mDc = CreateEnhMetaFileWithFILEA(0, mFile, &frame, "Kestrane\0Spectra\0");
    if (mDc == 0) {
        // The file is closed here because a constructor that throws never reaches the destructor.
        std::fclose(mFile);
        mFile = nullptr;
        throw kestrane::Error("Не удалось начать расширенный метафайл");
    }
    // Text is drawn without filling its box, so it lies over the chart beneath.
    SetBkMode(Dc(mDc), TRANSPARENT);
    // The point given to the text calls is the top-left corner of the text.
    SetTextAlign(Dc(mDc), TA_TOP | TA_LEFT);
}

EmfCanvas::~EmfCanvas() {
    // Without Finish, the metafile is still closed and its handle freed, and its bytes go away
    // with the temporary file.
    if (mDc != 0) {
        HENHMETAFILE mf = CloseEnhMetaFileWithFILE(Dc(mDc));
        DeleteEnhMetaFile(mf);
    }
    if (mFile != nullptr) {
        std::fclose(mFile);
    }
}

void EmfCanvas::SetPen(const kp::Pen& pen) {
    // Equal pens create nothing new, so runs of same-pen drawing add no records.
    if (mHavePen && pen == mPenState) {
        return;
    }
    static constexpr int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_NULL};
    // The style index follows the order of the Pen style enum; the width is in the metafile's
    // pixels.
    Replace(Dc(mDc), mPen, CreatePen(styles[static_cast<int>(pen.Style)], pen.Width, pen.Color));
    mPenState = pen;
    mHavePen = true;
}

void EmfCanvas::SetBrush(const kp::Brush& brush) {
    if (mHaveBrush && brush == mBrushState) {
        return;
    }
    if (brush.Filled) {
        Replace(Dc(mDc), mBrush, CreateSolidBrush(brush.Color));
    } else {
        LOGBRUSH hollow{BS_NULL, 0, 0};
        Replace(Dc(mDc), mBrush, CreateBrushIndirect(&hollow));
    }
    mBrushState = brush;
    mHaveBrush = true;
}

void EmfCanvas::SetFont(const kp::Font& font, std::uint32_t textColor) {
    // A new font is made only on the first call or when the font changed; the text colour is
    // checked on its own.
    if (!mHaveFont || !(font == mFontState)) {
        // GDI face names hold at most 31 characters before the terminator, so longer family names
        // are cut.
        const QString face = QString::fromStdString(font.Family).left(31);
        std::vector<WCHAR> name(face.utf16(), face.utf16() + face.size());
        name.push_back(0);
        Replace(Dc(mDc), mFont,
                CreateFontW(-font.PixelHeight, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, name.data()));
        mFontState = font;
        mHaveFont = true;
    }
    // mTextColor starts at 0xFFFFFFFF, so the first call sets the colour unless it passes that
    // same value.
    if (textColor != mTextColor) {
        SetTextColor(Dc(mDc), textColor);
        mTextColor = textColor;
    }
}

void EmfCanvas::Polyline(const std::vector<kp::Point>& points) {
    // With fewer than two points there is no segment, so nothing is recorded.
    if (points.size() < 2) {
        return;
    }
    const auto pts = ToPoints(points);
    ::Polyline(Dc(mDc), pts.data(), static_cast<INT>(pts.size()));
}

void EmfCanvas::Polygon(const std::vector<kp::Point>& points) {
    // Fewer than three points enclose no area.
    if (points.size() < 3) {
        return;
    }
    const auto pts = ToPoints(points);
    ::Polygon(Dc(mDc), pts.data(), static_cast<INT>(pts.size()));
}

void EmfCanvas::Rectangle(kp::Point topLeft, kp::Point bottomRight) {
    ::Rectangle(Dc(mDc), topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
}

void EmfCanvas::Ellipse(kp::Point topLeft, kp::Point bottomRight) {
    ::Ellipse(Dc(mDc), topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
}

void EmfCanvas::Text(kp::Point at, const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    if (text.isEmpty()) {
        return;
    }
    // The count is passed along, so the UTF-16 buffer needs no terminator.
    std::vector<WCHAR> chars(text.utf16(), text.utf16() + text.size());
    TextOutW(Dc(mDc), at.X, at.Y, chars.data(), static_cast<INT>(chars.size()));
}

void EmfCanvas::ClippedText(kp::Point at, const std::string& utf8, kp::Rect clip) {
    const QString text = QString::fromStdString(utf8);
    if (text.isEmpty()) {
        return;
    }
    std::vector<WCHAR> chars(text.utf16(), text.utf16() + text.size());
    const RECT r{clip.TopLeft.X, clip.TopLeft.Y, clip.BottomRight.X, clip.BottomRight.Y};
    // ETO_CLIPPED keeps the glyphs inside the clip rectangle; the null spacing array leaves the
    // advances to the font.
    ExtTextOutW(Dc(mDc), at.X, at.Y, ETO_CLIPPED, &r, chars.data(), static_cast<UINT>(chars.size()),
                nullptr);
}

std::string EmfCanvas::Finish() {
    // Closing writes the finished metafile into the file; the handle is only freed, and the bytes
    // are read back from the file.
    HENHMETAFILE mf = CloseEnhMetaFileWithFILE(Dc(mDc));
    // Cleared at once, so the destructor does not close the metafile a second time.
    mDc = 0;
    DeleteEnhMetaFile(mf);
    std::fflush(mFile);
    // Reads from the start in 64 KiB chunks until fread returns zero.
    std::rewind(mFile);
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, mFile)) > 0) {
        bytes.append(buffer, got);
    }
    // An empty result counts as a failure as well as a read error.
    const bool failed = std::ferror(mFile) != 0 || bytes.empty();
    std::fclose(mFile);
    // Cleared before any throw, so the destructor does not close the file again.
    mFile = nullptr;
    if (failed) {
        throw kestrane::Error("Не удалось записать расширенный метафайл");
    }
    return bytes;
}
