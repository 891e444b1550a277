// Encoders of the chart picture; every one renders into memory, then the file is replaced.
#include "chart/picture_export.h"

#include "chart/canvas_paint_engine.h"
#include "chart/emf_canvas.h"
#include "error.h"
#include "picture/wmf_writer.h"
#include "text/atomic_file.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qcustomplot.h>

namespace {

std::string ToBytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void RenderVector(QCustomPlot& plot, QPaintDevice& device, int width, int height) {
    QCPPainter painter(&device);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, width, height);
    painter.end();
}

std::string Raster(QCustomPlot& plot, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage image = plot.toPixmap(plot.width(), plot.height(), 1.0).toImage();
    if (!image.save(&buffer, format)) {
        throw kestrane::Error("Cannot encode the picture");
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

} // namespace

QString SaveChartFilter() {
    return QStringLiteral("Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|"
                          "Metafiles (*.wmf)|*.wmf|PNG (*.png)|*.png|SVG (*.svg)|*.svg|"
                          "PDF (*.pdf)|*.pdf");
}

bool SaveChartPicture(QCustomPlot& plot, const QString& path, int filterIndex) {
    std::string bytes;
    switch (static_cast<PictureType>(filterIndex)) {
    case PictureType::Bitmap:
        bytes = Raster(plot, "BMP");
        break;
    case PictureType::EnhancedMetafile:
        bytes = Emf(plot);
        break;
    case PictureType::Metafile:
        bytes = Wmf(plot);
        break;
    case PictureType::Png:
        bytes = Raster(plot, "PNG");
        break;
    case PictureType::Svg:
        bytes = Svg(plot);
        break;
    case PictureType::Pdf:
        bytes = Pdf(plot);
        break;
    default:
        return false;
    }
    kestrane::text::WriteFileAtomically(path.toStdString(), bytes);
    return true;
}
