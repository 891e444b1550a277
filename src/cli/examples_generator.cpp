// The example data set, made from the core's band and probe models so that it can be
// regenerated with "kestrane-batch make-examples DIR".
#include "examples_generator.h"

#include "curves/band_model.h"
#include "curves/coefficient_table.h"
#include "iv/probe_model.h"
#include "peaks/line_table.h"
#include "spectra/spectrs_writer.h"
#include "text/atomic_file.h"
#include "text/number_format.h"

namespace fs = std::filesystem;

namespace kestrane::cli {

namespace {

// A little noise, as a real spectrometer gives: 0.5 % of the signal and 5 counts.
BandModel ExampleBand(const ExampleSpectrum& e) {
    // Noise is added on top of the two-temperature band, and the seed makes each example spectrum
    // the same on every generation.
    BandModel model = TwoTemperatureBand(e.Cold, e.Hot);
    model.NoiseRelative = 0.005;
    model.NoiseAbsolute = 5;
    model.Seed = e.Seed;
    return model;
}

std::string TextSpectrumFile(const Spectrum& s) {
    std::string out;
    for (const SpectrumPoint& p : s.Points) {
        // X is written with three decimals and Y with two, tab-separated, with CRLF line ends.
        out += text::FormatFixed(p.X, 0, 3);
        out += '\t';
        out += text::FormatFixed(p.Y, 0, 2);
        out += "\r\n";
    }
    return out;
}

ContainerCurve ExampleContainerCurve() {
    ContainerCurve curve;
    // Attributes 10, 11 and 12 make the curve's title; the others are what the installation
    // records besides.
    curve.Attributes = {
        TextAttribute("Установка", "Ровань"),
        TextAttribute("Оператор", "лаборатория"),
        NumberAttribute("Экспозиция, мс", 200.0F),
        ByteAttribute("Накопления", 10),
        NumberAttribute("Ток разряда, мА", 40.0F),
        NumberAttribute("Давление, Па", 65.0F),
        TextAttribute("Газ", "N2"),
        TextAttribute("Решётка", "1800 штр/мм"),
        TextAttribute("Комментарий", "синтетический спектр"),
        TextAttribute("Название", "N2+ 391 нм"),
        DateAttribute("Дата", 2024, 3, 14),
        TimeAttribute("Время", 15, 26, 53),
    };
    // Only entries with a non-negative Column go into the container, and they are appended in
    // ExampleSpectra order. The Column value itself is not read here, so its 0 and 1 match the
    // position only because the table lists them in that order.
    for (const ExampleSpectrum& e : ExampleSpectra()) {
        if (e.Column < 0) {
            continue;
        }
        const Spectrum s = BandSpectrum(ExampleBand(e), e.FileName);
        // The X axis is taken from the first column's spectrum alone; the later columns' Y values
        // are stored against that grid.
        if (curve.X.empty()) {
            for (const SpectrumPoint& p : s.Points) {
                curve.X.push_back(static_cast<float>(p.X));
            }
        }
        std::vector<float> column;
        for (const SpectrumPoint& p : s.Points) {
            column.push_back(static_cast<float>(p.Y));
        }
        curve.Columns.push_back(std::move(column));
    }
    return curve;
}

} // namespace

const std::vector<ExampleSpectrum>& ExampleSpectra() {
    // Three text spectra, then two columns of one container; each entry gives a file name, column,
    // Cold and Hot temperatures and a noise seed.
    static const std::vector<ExampleSpectrum> spectra = {
        {"band_1.txt", -1, 300, 2000, 11},     {"band_2.txt", -1, 400, 2500, 12},
        {"band_3.txt", -1, 500, 3000, 13},     {kExampleContainer, 0, 350, 2200, 21},
        {kExampleContainer, 1, 450, 2800, 22},
    };
    return spectra;
}

const std::vector<ExampleSweep>& ExampleSweeps() {
    static const std::vector<ExampleSweep> sweeps = {
        {"probe_1.csv", 0.002, 1},
        {"probe_2.csv", 0.002, 2},
    };
    return sweeps;
}

namespace {

// Writes one file of the set; another content there is kept first, never lost.
class ExampleWriter {
public:
    void Write(const fs::path& file, std::string_view bytes) {
        std::error_code ec;
        // An error while checking counts as no file, and the example is then simply written.
        if (fs::exists(file, ec)) {
            const std::string old = text::ReadWholeFile(file);
            // Identical content makes no backup, so running the generator twice keeps nothing
            // extra.
            if (old != bytes) {
                const fs::path backup = FreeBackupName(file, old);
                // The old content is saved before the file is overwritten on the next line.
                text::WriteFileAtomically(backup, old);
                Kept.push_back({file, backup});
            }
        }
        text::WriteFileAtomically(file, bytes);
    }
    std::vector<ExampleBackup> Kept;

private:
    // "<name>.bak", or the first "<name>.bak.N" that is free or already holds `old`.
    static fs::path FreeBackupName(const fs::path& file, const std::string& old) {
        // n = 1 gives ".bak" and n = 2 gives ".bak.2", so ".bak.1" is never used. For example,
        // with "a.txt.bak" holding other content and "a.txt.bak.2" absent, the backup goes to
        // ".bak.2". A backup that already holds `old` is reused.
        for (int n = 1;; ++n) {
            fs::path backup = file;
            backup += n == 1 ? std::string(".bak") : ".bak." + std::to_string(n);
            std::error_code ec;
            if (!fs::exists(backup, ec) || text::ReadWholeFile(backup) == old) {
                return backup;
            }
        }
    }
};

} // namespace

std::vector<ExampleBackup> WriteExamples(const fs::path& folder) {
    ExampleWriter writer;
    // The working files come from the band at 300 and 2000 K, the same Cold and Hot values as
    // band_1.txt.
    const BandModel band = TwoTemperatureBand(300, 2000);
    std::vector<LineTableRow> rows;
    for (const BandLine& line : BandLines(band)) {
        // Each row holds the band line's row number and its wavelength, written in the shortest
        // form with '.' as the decimal point.
        rows.push_back({std::to_string(line.LineRow), text::FormatShortest(line.Wavelength, '.')});
    }
    LineTable table;
    table.Assign(std::move(rows));
    writer.Write(folder / "TableValues.txt", LineTableFileText(table));
    writer.Write(folder / "Coeffs.txt", FormatCoefficients(BandCoefficients(band)));

    for (const ExampleSpectrum& e : ExampleSpectra()) {
        if (e.Column < 0) {
            const Spectrum s = BandSpectrum(ExampleBand(e), e.FileName);
            writer.Write(folder / e.FileName, TextSpectrumFile(s));
        }
    }
    // The container is written once with every column, after the text spectra.
    writer.Write(folder / kExampleContainer, WriteSpectrsContainer({ExampleContainerCurve()}));

    for (const ExampleSweep& sweep : ExampleSweeps()) {
        iv::ProbeModel probe;
        probe.ElectronTemperature = kExampleElectronTemperature;
        probe.PlasmaPotential = kExamplePlasmaPotential;
        probe.SweepLow = -4.0;
        // 3001 samples are 3000 steps; 3000 × 5 mV = 15 V, so from SweepLow −4 V the sweep ends at
        // 11 V.
        probe.SweepSamples = 3001; // up to 11 V in 5 mV steps
        probe.LeadSamples = 100;
        probe.TailSamples = 100;
        probe.NoiseSigma = sweep.NoiseSigma;
        probe.Seed = sweep.Seed;
        writer.Write(folder / sweep.FileName, iv::ProbeRecordCsv(probe));
    }
    // The backups are returned in the order the files were written.
    return writer.Kept;
}

} // namespace kestrane::cli
