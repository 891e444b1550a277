// band-lines, band-fit and band-results.
#include "workspace/band_rows.h"

#include "bands/free_lines.h"
#include "curves/temperature_results.h"
#include "error.h"
#include "text/atomic_file.h"
#include "text/number_format.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrane {

// Starts with the spectrum title and band, tab-separated. A failed fit gets only its problem text
// after them. A valid fit gets each parameter as value ± σ, then χ²ᵣ, the Trot–width correlation
// and one share per upper level.
std::string BandFitLine(const bands::BandFitResult& r) {
    std::string line = r.Title + "\t" + r.Band;
    if (!r.Valid) {
        return line + "\t" + r.Problem;
    }
    // Value and σ are rounded to the same number of digits. The unit follows after a space only
    // when its text is not empty, so unitless values such as a share end at the σ.
    const auto rounded = [](const bands::FitValue& v, int digits) {
        return NumberText(v.Value, digits) + " ± " + NumberText(v.Sigma, digits) +
               (*v.Unit != 0 ? std::string(" ") + v.Unit : std::string());
    };
    line += "\tTrot " + rounded(r.Trot, 1);
    // A Tvib that was not fitted shows a dash rather than a value with a meaningless σ.
    line += "\tTvib " + (r.Tvib.Fitted ? rounded(r.Tvib, 0) : std::string("—"));
    line += "\twG " + rounded(r.GaussFwhm, 4);
    line += "\twL " + rounded(r.LorentzFwhm, 4);
    line += "\tсдвиг " + rounded(r.Shift, 4);
    // χ²ᵣ is written in general form with "." rather than rounded to fixed digits, and has no σ.
    line += "\tχ²ᵣ " + text::FormatGeneral(r.ReducedChiSquare, 4, '.');
    line += "\tr(Trot,wG) " + NumberText(r.TrotWidthCorrelation, 3);
    // One field per upper vibrational level the fit reports, e.g. "N(v'=0)/ΣN 0.6123 ± 0.0042".
    // The column count of a line therefore depends on how many levels the result carries.
    for (const bands::LevelPopulation& level : r.Populations) {
        line += "\tN(v'=" + std::to_string(level.V) + ")/ΣN " + rounded(level.Share, 4);
    }
    return line;
}

// Every data row builds exactly the 27 fields the header names: 4 identifying fields, 8 value/σ
// pairs, the intensity pair, χ²ᵣ, the correlation, points, iterations and the problem. Adding a
// parameter means changing the header and this list together.
std::string FormatBandFitCsv(const std::vector<bands::BandFitResult>& results) {
    std::string csv = "spectrum,band,from_nm,to_nm,Trot_K,Trot_sigma_K,Tvib_K,Tvib_sigma_K,"
                      "gauss_fwhm_nm,gauss_fwhm_sigma_nm,lorentz_fwhm_nm,lorentz_fwhm_sigma_nm,"
                      "shift_nm,shift_sigma_nm,stretch,stretch_sigma,baseline0,baseline0_sigma,"
                      "baseline1_per_nm,baseline1_sigma_per_nm,intensity,intensity_sigma,"
                      "reduced_chi2,r_Trot_width,points,iterations,problem\r\n";
    // NaN or infinite numbers become empty cells instead of text another CSV reader would refuse.
    const auto number = [](double v) {
        return std::isfinite(v) ? NumberText(v, -1) : std::string();
    };
    for (const bands::BandFitResult& r : results) {
        std::vector<std::string> fields = {CsvField(r.Title), CsvField(r.Band), number(r.From),
                                           number(r.To)};
        // This order must match the header's value/σ column pairs, from Trot_K through
        // baseline1_sigma_per_nm.
        for (const bands::FitValue* v : {&r.Trot, &r.Tvib, &r.GaussFwhm, &r.LorentzFwhm, &r.Shift,
                                         &r.Stretch, &r.Baseline0, &r.Baseline1}) {
            // A failed fit leaves both cells empty. A parameter that was held rather than fitted
            // keeps its value, but its σ cell stays empty.
            fields.push_back(r.Valid ? number(v->Value) : std::string());
            fields.push_back(r.Valid && v->Fitted ? number(v->Sigma) : std::string());
        }
        std::string intensity;
        std::string intensitySigma;
        // All species' intensities share one cell, separated by spaces, so the column count stays
        // fixed however many species are joined with "+". For two species the cell reads like
        // "1200 350".
        for (std::size_t s = 0; s < r.Intensity.size(); ++s) {
            if (s > 0) {
                intensity += ' ';
                intensitySigma += ' ';
            }
            intensity += number(r.Intensity[s].Value);
            intensitySigma += number(r.Intensity[s].Sigma);
        }
        fields.push_back(r.Valid ? intensity : std::string());
        fields.push_back(r.Valid ? intensitySigma : std::string());
        fields.push_back(r.Valid ? number(r.ReducedChiSquare) : std::string());
        fields.push_back(r.Valid ? number(r.TrotWidthCorrelation) : std::string());
        // Points and iterations are written even for a failed fit, so a row shows how far it got.
        fields.push_back(std::to_string(r.Points));
        fields.push_back(std::to_string(r.Iterations));
        // Only the text fields go through CsvField; the number cells never need quoting.
        fields.push_back(CsvField(r.Problem));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                csv += ',';
            }
            csv += fields[i];
        }
        csv += "\r\n";
    }
    return csv;
}

namespace {

// Fits every spectrum of the workspace in turn, stopping early when the user cancels.
// The spectra of one container share their wavelengths, and so do the files of one
// spectrometer fitted one by one (a map over many files): building the model costs about as
// much as the fit, so the last one built is kept for the next call on the same grid.
std::shared_ptr<const bands::BandModel>
CachedBandModel(const std::string& band, const std::vector<bands::BandChoice>& species,
                bool freePopulations, std::vector<double> x) {
    // Each thread keeps its own last model, so parallel fits never share or overwrite one
    // another's cache. The model is held by shared_ptr, so a caller may keep using a model after
    // the cache moves on.
    thread_local std::string lastBand;
    thread_local bool lastFree = false;
    thread_local std::shared_ptr<const bands::BandModel> last;
    // The model is rebuilt when the band text, the population mode or the wavelength grid differs
    // from the last build. The species need no separate check because the caller parses them from
    // the same band word. The grid comparison is element by element over the whole vector.
    if (!last || lastBand != band || lastFree != freePopulations || last->X() != x) {
        // The old model is released before the new one is built, so this cache never holds both at
        // once.
        last.reset();
        last = std::make_shared<const bands::BandModel>(species, std::move(x), freePopulations);
        lastBand = band;
        lastFree = freePopulations;
    }
    return last;
}

// Appends one result per spectrum, in workspace order, including failed ones, and reports progress
// after each. Only the points inside the range with a finite intensity enter a fit.
void FitEverySpectrum(CommandContext& c, const std::vector<bands::BandChoice>& species, double from,
                      double to, std::vector<bands::BandFitResult>& results) {
    const Workspace& ws = c.S.Main;
    const auto progress = c.Out.Progress();
    // FROM and TO may come in either order; 340 320 fits the same points as 320 340.
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    // Each call keeps the model it last used, so consecutive spectra on the same grid skip even
    // the cache's comparison of band and mode.
    std::shared_ptr<const bands::BandModel> model;
    for (std::size_t s = 0; s < ws.Spectra.size(); ++s) {
        const Spectrum& spectrum = ws.Spectra[s];
        std::vector<double> x;
        std::vector<double> y;
        for (const SpectrumPoint& p : spectrum.Points) {
            // The bounds are inclusive. A NaN intensity drops its point, so one spectrum with a
            // gap gets a grid of its own and a model built for it.
            if (p.X >= low && p.X <= high && std::isfinite(p.Y)) {
                x.push_back(p.X);
                y.push_back(p.Y);
            }
        }
        bands::BandFitResult r;
        try {
            // A range with fewer than 20 usable points is not an error for the whole run. It
            // becomes this spectrum's problem text and the loop goes on.
            if (x.size() < 20) {
                throw Error("в диапазоне " + NumberText(low, -1) + " … " + NumberText(high, -1) +
                            " нм меньше 20 отсчётов спектра");
            }
            if (!model || model->X() != x) {
                model = CachedBandModel(c.Word(0), species, c.S.BandFreePopulations, std::move(x));
            }
            r = bands::FitBand(*model, y);
        } catch (const Error& e) {
            r.Problem = e.what();
        }
        // These are set after the try, so a failed row still carries its range, band and title.
        r.From = low;
        r.To = high;
        r.Band = c.Word(0);
        r.Title = spectrum.Title;
        results.push_back(std::move(r));
        // The spectrum just fitted is kept before the run stops. On cancel, no progress is
        // reported for it.
        if (c.Out.Cancelled()) {
            return;
        }
        if (progress) {
            // With 4 spectra the progress goes 0.25, 0.5, 0.75 and 1.
            progress(static_cast<double>(s + 1) / static_cast<double>(ws.Spectra.size()));
        }
    }
}

} // namespace

namespace commands {

// Number indexes start at 1 because word 0 is the band text, whose number entry is 0.
void BandLines(CommandContext& c) {
    const bands::BandChoice choice = bands::ParseBandChoice(c.Word(0));
    const double from = c.Call.Numbers.at(1);
    const double to = c.Call.Numbers.at(2);
    const double fwhm = c.Call.Numbers.at(3);
    const auto list = bands::SpeciesLines(choice.Species);
    const std::vector<bands::FreeLine> free = bands::SelectFreeLines(*list, choice, from, to, fwhm);
    // No line is free at this width: the error is raised before anything is assigned, so the line
    // table, range, coefficients and tolerance stay as they were.
    if (free.empty()) {
        throw Error("в диапазоне " + NumberText(std::min(from, to), -1) + " … " +
                    NumberText(std::max(from, to), -1) + " нм у полосы " + choice.Text() +
                    " нет линий, свободных при ширине " + NumberText(fwhm, -1) + " нм");
    }
    Workspace& ws = c.S.Main;
    std::vector<LineTableRow> rows;
    for (std::size_t i = 0; i < free.size(); ++i) {
        // Lines are numbered from 1 in the order SelectFreeLines returns them, with the wavelength
        // written to 4 digits.
        rows.push_back({std::to_string(i + 1), NumberText(free[i].Wavelength, 4)});
    }
    ws.Lines.Assign(std::move(rows));
    // The active range becomes every line just assigned, rows 1 to RowCount() - 1.
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    // The coefficients are built from the same free lines, numbered from the workspace's first k.
    // The line printed for line i below reads coefficient row i.
    c.S.Coefficients.Assign(bands::FreeLineCoefficients(free, ws.FirstK), ws.FirstK,
                            ws.WorkspaceDecimalSeparator);
    // A search window wider than half the width could reach a neighbour's peak.
    ws.PeakTolerance = std::min(ws.PeakTolerance, fwhm / 2);
    const CoefficientTable& table = c.S.Coefficients.Table();
    for (std::size_t i = 0; i < free.size(); ++i) {
        const bands::Line& l = *free[i].Source;
        const CoefficientRow& row = table.Rows[i];
        // Each printed line gives the number, the wavelength, the vibrational band, branch and J',
        // then k, S, F(K), and the share of the line's window held by the line itself at the cold
        // and hot temperatures, in percent.
        c.Out.Result(std::to_string(i + 1) + "\t" + NumberText(free[i].Wavelength, 4) + "\t(" +
                     std::to_string(l.VUp) + "-" + std::to_string(l.VLow) + ") " + l.Branch +
                     " J'=" + NumberText(l.JUp, -1) + "\tk " + NumberText(row.k, -1) + "\tS " +
                     NumberText(row.S, 3) + "\tF(K) " + NumberText(row.FK, 2) + "\t" +
                     NumberText(100 * free[i].ShareCold, 2) + " % / " +
                     NumberText(100 * free[i].ShareHot, 2) + " %");
    }
    c.Out.Note(std::to_string(free.size()) + " lines; " + ws.ToleranceStatusText());
}

// The fit runs through c.Out.Long and reports its own progress; the session's fits change only
// when the whole run completes.
void BandFit(CommandContext& c) {
    const std::vector<bands::BandChoice> species = bands::ParseBandChoices(c.Word(0));
    const double from = c.Call.Numbers.at(1);
    const double to = c.Call.Numbers.at(2);
    // With no spectra there is nothing to fit, and the earlier fits stay.
    if (c.S.Main.Spectra.empty()) {
        throw Error("нет спектров для подгонки полосы");
    }
    // The results are gathered in a shared vector so the same object can later become the
    // session's BandFits without copying the rows.
    auto results = std::make_shared<std::vector<bands::BandFitResult>>();
    c.Out.Long([&] { FitEverySpectrum(c, species, from, to, *results); });
    c.Out.ProgressDone();
    // When cancelled, nothing is printed, and the rows already fitted are dropped with the vector.
    if (c.Out.Cancelled()) {
        // Half a run would not replay: the fits stay as they were.
        throw Error("подгонка полосы прервана");
    }
    for (const bands::BandFitResult& r : *results) {
        c.Out.Result(BandFitLine(r));
    }
    // A completed run replaces every earlier fit, including rows of spectra that no longer exist.
    c.S.BandFits = std::move(results);
}

// Only the exact lowercase words are taken. The mode is read by the next band-fit, where it also
// decides whether the cached model can be reused.
void BandPopulations(CommandContext& c) {
    const std::string& mode = c.Word(0);
    if (mode != "boltzmann" && mode != "free") {
        throw Error("заселённости уровней v′: boltzmann или free, не '" + mode + "'");
    }
    c.S.BandFreePopulations = mode == "free";
}

// Without any fit yet, the file gets only the header and the note says 0 rows. The static empty
// vector keeps the reference valid.
void BandResults(CommandContext& c) {
    static const std::vector<bands::BandFitResult> none;
    const auto& results = c.S.BandFits ? *c.S.BandFits : none;
    text::WriteFileAtomically(c.Word(0), FormatBandFitCsv(results));
    c.Out.Note(c.Word(0) + ": " + std::to_string(results.size()) + " rows");
}

} // namespace commands

} // namespace kestrane
