// Spectrometer files in the workspace.
#include "workspace/spectrometer_loading.h"

#include "error.h"
#include "workspace/workspace.h"

namespace kestrane {

// Only the first bytes of the file go to RecognizeSpectrumFile; the whole file is read only after
// a reader has claimed it, and that reader's errors propagate.
std::optional<spectra::SpectrumFileRead>
ReadRecognizedSpectrometerFile(const std::filesystem::path& path) {
    const spectra::SpectrumFileFormat* format =
        spectra::RecognizeSpectrumFile(spectra::ReadFileHead(path));
    if (format == nullptr) {
        return std::nullopt;
    }
    return spectra::ReadSpectrumFileWith(*format, path);
}

std::optional<spectra::SpectrumFileRead> ReadAsDelimitedText(const std::filesystem::path& path) {
    // Only kestrane::Error is turned into nullopt; any other exception leaves this function.
    try {
        return spectra::ReadSpectrumFileWith(spectra::DelimitedTextFormat(), path);
    } catch (const Error&) {
        return std::nullopt;
    }
}

void AttachFileSpectra(Workspace& ws, spectra::SpectrumFileRead read) {
    // The trigger is the colour AttachSpectrum replaces with a random shift when the palette hands
    // it out, so a lone text spectrum never keeps plain red.
    const Color trigger = read.Spectra.size() == 1 ? kColorRed : kColorBlack;
    for (spectra::FileSpectrum& file : read.Spectra) {
        Spectrum s;
        s.Title = file.Title;
        // Points that still have a Source are moved as they are; otherwise Take() hands their
        // values to SetPointsInReadingOrder.
        if (file.Points.Source() != nullptr) {
            s.Points = std::move(file.Points); // left in the file's bytes, in reading order
        } else {
            s.SetPointsInReadingOrder(file.Points.Take());
        }
        // Stamps are keyed by the id AttachSpectrum has just given, so a stamp can only be stored
        // after attaching; a spectrum without a Stamp gets no entry.
        const int id = ws.AttachSpectrum(std::move(s), trigger).Id;
        if (file.Stamp) {
            ws.Stamps[id] = *file.Stamp;
        }
    }
}

std::string ReadSummary(const std::string& fileName, const spectra::SpectrumFileRead& read) {
    // The count picks the noun: one spectrum gives "…, 1 spectrum", any other count "…, N
    // spectra"; each note is then appended after "; ".
    std::string text = fileName + ": " + read.Format + ", " + std::to_string(read.Spectra.size()) +
                       (read.Spectra.size() == 1 ? " spectrum" : " spectra");
    for (const std::string& note : read.Notes) {
        text += "; " + note;
    }
    return text;
}

} // namespace kestrane
