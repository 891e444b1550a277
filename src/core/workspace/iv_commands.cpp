// The I-V window's folder exports.
#include "workspace/iv_commands.h"

#include "iv/iv_files.h"

#include <filesystem>
#include <set>

namespace kestrane::iv {

namespace fs = std::filesystem;

std::optional<std::string> SelectSaveFolder(Prompts& prompts) {
    std::optional<std::string> folder =
        prompts.ChooseFolder("Выберите папку для сохранения данных");
    // An empty folder string is treated the same as a cancelled chooser.
    if (!folder || folder->empty()) {
        prompts.Information("Путь сохранения не выбран!");
        return std::nullopt;
    }
    return folder;
}

bool SaveSeriesAsCSV(const fit::SeriesModel& chart, const std::string& suffix, Prompts& prompts) {
    const std::optional<std::string> folder = SelectSaveFolder(prompts);
    if (!folder) {
        return false;
    }
    std::set<std::string> used;
    // Each curve's points are narrowed to single precision with ToSingle before they are written.
    for (const IVCurve& curve : chart.Items) {
        fit::PointArray points;
        points.reserve(curve.Points.size());
        for (const fit::SeriesPoint& p : curve.Points) {
            points.push_back({fit::ToSingle(p.X), fit::ToSingle(p.Y)});
        }
        const std::string stem = SafeFileStem(curve.Title);
        std::string name = stem;
        // Names are made unique only among files written by this call, with the suffix included.
        // Three curves titled "A" with suffix "_CH" become "A", "A (2)" and "A (3)". Files already
        // in the folder are not checked.
        for (int copy = 2; used.count(name + suffix) != 0; ++copy) {
            name = stem + " (" + std::to_string(copy) + ")";
        }
        used.insert(name + suffix);
        // The suffix is passed separately, and WritePointsCSV joins it to the folder and name.
        WritePointsCSV(points, (fs::path(*folder) / name).string(), suffix);
    }
    return true;
}

} // namespace kestrane::iv
