// "Сохранить картинку" of every window: the chart written as BMP, EMF, WMF, PNG, SVG or PDF, and
// "Печать" of the curves window.
#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <string>

class QCustomPlot;
class QPrinter;

namespace kestrane {
class Prompts;
struct FileDialogSpec;
} // namespace kestrane

enum class PictureType { Bitmap = 1, EnhancedMetafile, Metafile, Png, Svg, Pdf };

// The save dialog's filter: the three types of old first, then the added ones, in index order.
QString SaveChartFilter();

// What a save writes and where. The typed extension decides the type when it names one;
// otherwise the chosen type does and its extension is appended, so a file's content never
// contradicts its name. nullopt when the index names no type.
struct PictureTarget {
    QString Path;
    PictureType Type = PictureType::Bitmap;
};
std::optional<PictureTarget> ResolvePictureTarget(const QString& typedPath, int filterIndex);

// Writes the chart at its current size to the resolved target, atomically. Returns false when
// the index names no type; throws kestrane::Error when the file cannot be written.
bool SaveChartPicture(QCustomPlot& plot, const QString& typedPath, int filterIndex);

// The whole command: names the file `fileName` in `dialog`, asks `prompts`, writes the picture;
// a cancelled dialog or an unknown type says "Сохранение не произведено!". Write errors throw.
void SaveChartPictureAs(QCustomPlot& plot, kestrane::Prompts& prompts,
                        kestrane::FileDialogSpec& dialog, const std::string& fileName);

// The painter scale that puts a chart of `chart` pixels on `page` as it looks on screen: as
// large as fits, the proportions kept.
double PrintScale(QSize chart, QSize page);
// Prints the chart on one landscape page and gives the printer its orientation back.
void PrintChart(QCustomPlot& plot, QPrinter& printer);
