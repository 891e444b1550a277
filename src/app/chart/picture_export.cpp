// Encoders of the chart picture; every one renders into memory, then the file is replaced.
#include "chart/picture_export.h"

#include "chart/canvas_paint_engine.h"
#include "chart/emf_canvas.h"
#include "error.h"
#include "picture/wmf_writer.h"
#include "text/atomic_file.h"
#include "workspace/prompts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <QSvgGenerator>

#include <qcustomplot.h>

namespace {

// The size is passed explicitly, so zero bytes inside encoded data are kept.
std::string ToBytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void RenderVector(QCustomPlot& plot, QPaintDevice& device, int width, int height) {
    QCPPainter painter(&device);
    // setMode adds each flag, so both modes hold. This makes the painter emit vector drawing
    // instead of cached pixmaps.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, width, height);
    painter.end();
}

std::string Raster(QCustomPlot& plot, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The raster is taken at the widget's own pixel size, scale 1.
    const QImage image = plot.toPixmap(plot.width(), plot.height(), 1.0).toImage();
    // The throw happens before anything is written, so an existing file stays as it was.
    if (!image.save(&buffer, format)) {
        throw kestrane::Error("Не удалось закодировать картинку");
    }
    return ToBytes(bytes);
}

std::string Svg(QCustomPlot& plot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(plot.size());
    generator.setViewBox(QRect(QPoint(0, 0), plot.size()));
    // Size, view box and 96 dpi all match the widget's pixels, so one SVG unit equals one screen
    // pixel.
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Спектры"));
    RenderVector(plot, generator, plot.width(), plot.height());
    return ToBytes(bytes);
}

std::string Pdf(QCustomPlot& plot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(
            QPageSize(QSizeF(plot.width(), plot.height()) * 72.0 / 96.0, QPageSize::Point));
        writer.setTitle(QStringLiteral("Спектры"));
        RenderVector(plot, writer, plot.width(), plot.height());
    }
    return ToBytes(bytes);
}

std::string Emf(QCustomPlot& plot) {
    // EMF and WMF are painted through CanvasPaintDevice onto their own writers, whose Finish
    // returns the encoded file.
    EmfCanvas canvas(plot.width(), plot.height());
    CanvasPaintDevice device(canvas, plot.size());
    RenderVector(plot, device, plot.width(), plot.height());
    return canvas.Finish();
}

std::string Wmf(QCustomPlot& plot) {
    kestrane::picture::WmfWriter writer(plot.width(), plot.height());
    CanvasPaintDevice device(writer, plot.size());
    RenderVector(plot, device, plot.width(), plot.height());
    return writer.Finish();
}

std::string Bmp(QCustomPlot& plot) {
    return Raster(plot, "BMP");
}

std::string Png(QCustomPlot& plot) {
    return Raster(plot, "PNG");
}

constexpr const char* kNotSaved = "Сохранение не произведено!";

// Each type's extension and encoder, in index order.
struct TypeEntry {
    const char* Extension;
    std::string (*Encode)(QCustomPlot&);
};
// Entry i belongs to type i+1, matching PictureType, which starts at 1. Reordering this array
// changes which index and extension map to which encoder.
constexpr TypeEntry kTypes[] = {{"bmp", Bmp}, {"emf", Emf}, {"wmf", Wmf},
                                {"png", Png}, {"svg", Svg}, {"pdf", Pdf}};

std::optional<PictureType> TypeOfIndex(int index) {
    // Filter indices start at 1, so 0 or anything above 6 names no type.
    if (index < 1 || index > static_cast<int>(std::size(kTypes))) {
        return std::nullopt;
    }
    return static_cast<PictureType>(index);
}

std::optional<PictureType> TypeOfExtension(const QString& suffix) {
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        // The match ignores case, so "run.PNG" resolves to Png.
        if (suffix.compare(QLatin1String(kTypes[i].Extension), Qt::CaseInsensitive) == 0) {
            return static_cast<PictureType>(i + 1);
        }
    }
    return std::nullopt;
}

const TypeEntry& EntryOf(PictureType type) {
    // type must lie in 1..6; EntryOf has no check of its own.
    return kTypes[static_cast<std::size_t>(type) - 1];
}

} // namespace

QString SaveChartFilter() {
    return QStringLiteral("Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|"
                          "Metafiles (*.wmf)|*.wmf|PNG (*.png)|*.png|SVG (*.svg)|*.svg|"
                          "PDF (*.pdf)|*.pdf");
}

std::optional<PictureTarget> ResolvePictureTarget(const QString& typedPath, int filterIndex) {
    const auto chosen = TypeOfIndex(filterIndex);
    if (!chosen) {
        return std::nullopt;
    }
    // A known typed extension wins over the filter: "a.svg" chosen under the PNG filter is saved
    // as SVG.
    if (const auto typed = TypeOfExtension(QFileInfo(typedPath).suffix())) {
        return PictureTarget{typedPath, *typed};
    }
    // An unknown extension stays part of the name ("run.3" becomes "run.3.png").
    QString path = typedPath;
    // A trailing dot is not doubled: "run." becomes "run.png".
    if (!path.endsWith(QLatin1Char('.'))) {
        path += QLatin1Char('.');
    }
    path += QLatin1String(EntryOf(*chosen).Extension);
    return PictureTarget{path, *chosen};
}

bool SaveChartPicture(QCustomPlot& plot, const QString& typedPath, int filterIndex) {
    const auto target = ResolvePictureTarget(typedPath, filterIndex);
    if (!target) {
        return false;
    }
    // The whole picture is encoded before the file is touched, so an encoder that throws leaves
    // the old file in place.
    const std::string bytes = EntryOf(target->Type).Encode(plot);
    kestrane::text::WriteFileAtomically(target->Path.toStdString(), bytes);
    return true;
}

void SaveChartPictureAs(QCustomPlot& plot, kestrane::Prompts& prompts,
                        kestrane::FileDialogSpec& dialog, const std::string& fileName) {
    dialog.FileName = fileName;
    const auto choice = prompts.SaveFile(dialog);
    // A cancelled dialog short-circuits, so nothing is encoded and the notice is shown.
    if (!choice ||
        !SaveChartPicture(plot, QString::fromStdString(choice->Path), choice->FilterIndex)) {
        prompts.Information(kNotSaved);
    }
}

double PrintScale(QSize chart, QSize page) {
    // An empty size would divide by zero, so the scale stays 1. Otherwise the smaller ratio wins:
    // a chart of 800×600 on a page of 1600×900 gives min(2, 1.5) = 1.5.
    if (chart.isEmpty() || page.isEmpty()) {
        return 1.0;
    }
    return std::min(static_cast<double>(page.width()) / chart.width(),
                    static_cast<double>(page.height()) / chart.height());
}

void PrintChart(QCustomPlot& plot, QPrinter& printer) {
    // The previous orientation is restored at the end even when begin fails.
    const QPageLayout::Orientation previous = printer.pageLayout().orientation();
    printer.setPageOrientation(QPageLayout::Landscape);
    // Recorded once as on screen; a picture plays back at its own resolution on any device, so
    // texts keep their size against the chart (drawn straight at the printer's resolution,
    // every font grew by its ratio to the screen's).
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&recorder, plot.width(), plot.height());
    }
    QPainter painter;
    if (painter.begin(&printer)) {
        const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
        // The page is converted into the picture's resolution. max(1, …) avoids dividing by a zero
        // printer dpi.
        const QSize pageInPicture = page * (static_cast<double>(picture.logicalDpiX()) /
                                            std::max(1, printer.logicalDpiX()));
        const double scale = PrintScale(plot.size(), pageInPicture);
        painter.scale(scale, scale);
        painter.drawPicture(0, 0, picture);
        painter.end();
    }
    printer.setPageOrientation(previous);
}
