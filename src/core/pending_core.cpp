// Temporary weak stand-ins for core functions whose real definitions are being written on
// other branches; the real ones override these and this file goes once they are on main.
#include "peaks/peak_commands.h"
#include "text/atomic_file.h"
#include "text/cp1251.h"
#include "text/number_format.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#define KESTRANE_PENDING __attribute__((weak))

namespace kestrane {

KESTRANE_PENDING Workspace::Workspace() = default;

KESTRANE_PENDING Spectrum& Workspace::AttachSpectrum(Spectrum s, Color) {
    static constexpr Color palette[] = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0x000000};
    s.Id = NextSpectrumId++;
    s.Color = palette[std::min<std::size_t>(Spectra.size(), 4)];
    Spectra.push_back(std::move(s));
    return Spectra.back();
}

KESTRANE_PENDING Color Workspace::RandomSeriesColor(Color c) {
    return c;
}

KESTRANE_PENDING std::string Workspace::ToleranceStatusText() const {
    return "Погрешность: " + text::FormatShortest(PeakTolerance, WorkspaceDecimalSeparator);
}

KESTRANE_PENDING std::string Workspace::SpectrumCountStatusText() const {
    return "Спектров загружено: " + std::to_string(Spectra.size());
}

KESTRANE_PENDING void Spectrum::SetPointsInReadingOrder(std::vector<SpectrumPoint> points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const SpectrumPoint& a, const SpectrumPoint& b) { return a.X < b.X; });
    Points = std::move(points);
}

KESTRANE_PENDING bool LoadTextSpectrum(Workspace& ws, const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    Spectrum s;
    s.Title = path.filename().string();
    std::vector<SpectrumPoint> points;
    double x = 0;
    double y = 0;
    while (in >> x >> y) {
        points.push_back({x, y});
    }
    s.SetPointsInReadingOrder(std::move(points));
    ws.AttachSpectrum(std::move(s), kColorRed);
    return true;
}

KESTRANE_PENDING void LoadContainerSpectra(Workspace&, const std::filesystem::path&) {}

KESTRANE_PENDING void SearchPeaks(Workspace&) {}
KESTRANE_PENDING void RebuildPeakTable(Workspace&) {}
KESTRANE_PENDING void ClearPeakMarks(Workspace& ws) {
    ws.PeakMarks.clear();
}
KESTRANE_PENDING void ClearPeakTable(Workspace& ws) {
    ws.PeakTable.clear();
}
KESTRANE_PENDING void ClearSpectra(Workspace& ws) {
    ws.Spectra.clear();
    ws.NextSpectrumId = 0;
    ws.PeakMarks.clear();
}
KESTRANE_PENDING void ResetAll(Workspace& ws) {
    ClearSpectra(ws);
    ws.PeakTable.clear();
}
KESTRANE_PENDING void ChangeTolerance(Workspace&, Prompts&) {}

namespace text {

KESTRANE_PENDING std::string FormatGeneral(double value, int digits, char separator, int) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', separator);
    return s;
}

KESTRANE_PENDING std::string FormatShortest(double value, char separator) {
    return FormatGeneral(value, 15, separator, 1);
}

KESTRANE_PENDING long long RoundHalfEven(double value) {
    return static_cast<long long>(std::nearbyint(value));
}

KESTRANE_PENDING std::string Utf8ToCp1251(std::string_view utf8) {
    return std::string(utf8);
}

KESTRANE_PENDING void WriteFileAtomically(const std::filesystem::path& path,
                                          std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace text
} // namespace kestrane
