// Attaching what the readers return to the workspace.
#include "workspace/spectrum_loading.h"

#include "spectra/container_stamp.h"
#include "spectra/text_spectrum.h"
#include "workspace/workspace.h"

namespace kestrane {

bool LoadTextSpectrum(Workspace& workspace, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return false;
    }
    workspace.AttachSpectrum(ReadTextSpectrumFile(file), kColorRed);
    return true;
}

void LoadContainerSpectra(Workspace& workspace, const std::filesystem::path& fileName) {
    TSpectrsReader reader({workspace.WorkspaceDecimalSeparator, workspace.DateTime});
    reader.LoadFromFile(fileName);
    AttachContainerSpectra(workspace, reader);
}

void AttachContainerSpectra(Workspace& workspace, const TSpectrsReader& reader) {
    const std::vector<std::optional<RecordingStamp>> stamps = ContainerSpectrumStamps(reader);
    std::size_t n = 0;
    Workspace::PaletteUse use;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        for (Spectrum& spectrum : CurveSpectra(reader, c)) {
            const int id = workspace.AttachSpectrum(std::move(spectrum), kColorBlack, use).Id;
            if (n < stamps.size() && stamps[n]) {
                workspace.Stamps[id] = *stamps[n];
            }
            ++n;
        }
    }
}

LineTableLoad LoadLineTable(const std::filesystem::path& path, Workspace& ws) {
    LineTableLoad result = LoadLineTable(path, ws.Lines, ws.WorkspaceDecimalSeparator);
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    return result;
}

} // namespace kestrane
