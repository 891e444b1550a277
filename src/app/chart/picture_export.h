// "Сохранить картинку": the chart written as BMP, EMF, WMF, PNG, SVG or PDF.
#pragma once

#include <QString>

class QCustomPlot;

enum class PictureType { Bitmap = 1, EnhancedMetafile, Metafile, Png, Svg, Pdf };

// The save dialog's filter: the three types of old first, then the added ones, in index order.
QString SaveChartFilter();

// Writes the chart at its current size as the picture type with the given 1-based index,
// atomically. Returns false for an index that names no type; throws kestrane::Error when the
// file cannot be written.
bool SaveChartPicture(QCustomPlot& plot, const QString& path, int filterIndex);
