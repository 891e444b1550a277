// Attaching what the readers return to the workspace.
#include "workspace/spectrum_loading.h"

#include "spectra/container_stamp.h"
#include "spectra/text_spectrum.h"
#include "workspace/workspace.h"

#include <algorithm>

namespace kestrane {

bool LoadTextSpectrum(Workspace& workspace, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return false;
    }
    workspace.AttachSpectrum(ReadTextSpectrumFile(file), kColorRed);
    return true;
}

std::vector<std::string> LoadContainerSpectra(Workspace& workspace,
                                              const std::filesystem::path& fileName) {
    // The samples stay in the file's bytes (read once into memory of the program's own, so a
    // file overwritten or removed later changes nothing the session shows).
    TSpectrsReader reader({workspace.WorkspaceDecimalSeparator, workspace.DateTime},
                          ContainerSamples::KeptInFile);
    reader.LoadFromFile(fileName);
    AttachContainerSpectra(workspace, reader);
    std::vector<std::string> warnings = reader.Warnings();
    std::size_t spectra = 0;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        spectra += static_cast<std::size_t>(std::max(0, reader.Curve(c).Data.ColumnCount));
    }
    if (spectra == 0) {
        warnings.push_back(fileName.string() + ": в файле нет спектров");
    }
    return warnings;
}

void AttachContainerSpectra(Workspace& workspace, const TSpectrsReader& reader) {
    // Every curve is turned into spectra before the first is attached: a title that fails
    // leaves the workspace as it was.
    const std::vector<std::optional<RecordingStamp>> stamps = ContainerSpectrumStamps(reader);
    std::vector<Spectrum> spectra;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        for (Spectrum& spectrum : CurveSpectra(reader, c)) {
            spectra.push_back(std::move(spectrum));
        }
    }
    std::size_t n = 0;
    Workspace::PaletteUse use;
    for (Spectrum& spectrum : spectra) {
        const int id = workspace.AttachSpectrum(std::move(spectrum), kColorBlack, use).Id;
        if (n < stamps.size() && stamps[n]) {
            workspace.Stamps[id] = *stamps[n];
        }
        ++n;
    }
}

LineTableLoad LoadLineTable(const std::filesystem::path& path, Workspace& ws) {
    LineTableLoad result = LoadLineTable(path, ws.Lines, ws.WorkspaceDecimalSeparator);
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    return result;
}

} // namespace kestrane
