// kestrane._core: the session runner and the command table for the Python package, and the
// few array functions a notebook wants without a session. The package's Python half builds
// the Session methods from commands().
#include "bands/band_fit.h"
#include "curves/temperature_fit.h"
#include "error.h"
#include "fit/savgol.h"
#include "iv/probe_analysis.h"
#include "iv/probe_table.h"
#include "peaks/peak_search.h"
#include "version.h"
#include "workspace/band_rows.h"
#include "workspace/command_table.h"
#include "workspace/session_runner.h"
#include "workspace/session_script.h"
#include "workspace/spectrum_loading.h"
#include "workspace/temperature_rows.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace py = pybind11;
namespace fs = std::filesystem;
using namespace kestrane;

namespace {

// Everything a command prints, in order, until the next call takes it.
struct CollectingOutput : CommandOutput {
    // Each kind of output goes to its own list. Order is kept within a kind but not across kinds.
    std::vector<std::string> Statuses;
    std::vector<std::string> Results;
    std::vector<std::string> Notes;
    void Status(const std::string& text) override { Statuses.push_back(text); }
    void Result(const std::string& text) override { Results.push_back(text); }
    void Note(const std::string& text) override { Notes.push_back(text); }
};

// Turns the three lists into the dict that every command call returns, under the keys results,
// notes and statuses.
py::dict OutputDict(const CollectingOutput& out) {
    py::dict d;
    d["results"] = out.Results;
    d["notes"] = out.Notes;
    d["statuses"] = out.Statuses;
    return d;
}

// Gives the argument kind as the lower-case word used in the command table's tuples. Text, and any
// value the switch does not name, give "text".
const char* KindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::Path:
        return "path";
    case ArgKind::Real:
        return "real";
    case ArgKind::Whole:
        return "whole";
    case ArgKind::Text:
        break;
    }
    return "text";
}

// A read-only numpy view of one coordinate of shared spectrum points; the array keeps the
// points alive, so no copy is made and later edits of the session (which copy on write)
// leave it as it was.
py::array PointsColumn(const SharedPoints<SpectrumPoint>& points, bool y) {
    // The shared handle is copied onto the heap. The capsule owns that copy and deletes it when
    // numpy frees the array, and the copy keeps the points' storage alive until then.
    auto* keep = new SharedPoints<SpectrumPoint>(points);
    py::capsule owner(keep, [](void* p) { delete static_cast<SharedPoints<SpectrumPoint>*>(p); });
    // Empty points get a null pointer, so data() of empty storage is never dereferenced.
    const double* first = keep->empty() ? nullptr : (y ? &keep->data()->Y : &keep->data()->X);
    // The array is one-dimensional with a stride of one whole SpectrumPoint. Stepping through it
    // therefore reads the same coordinate, X or Y, of consecutive points.
    py::array a(py::dtype::of<double>(), {static_cast<py::ssize_t>(keep->size())},
                {static_cast<py::ssize_t>(sizeof(SpectrumPoint))}, first, owner);
    // Clears numpy's writeable flag, so Python cannot write through to the shared points.
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
}

// A measured value becomes the tuple (value, sigma, unit, systematic).
py::object MeasuredTuple(const physics::MeasuredValue& q) {
    return py::make_tuple(q.Value, q.Sigma, std::string(q.Unit), q.Systematic);
}

// The probe parameters go under their short symbols, each as a measured tuple. The Te fit range
// comes as a (low, high) tuple; the noise and the flags come as they are.
py::dict ProbeDict(const iv::ProbeParameters& p) {
    py::dict d;
    d["Vf"] = MeasuredTuple(p.FloatingPotential);
    d["Vp"] = MeasuredTuple(p.PlasmaPotential);
    d["Te"] = MeasuredTuple(p.Temperature.Te);
    d["Teff"] = MeasuredTuple(p.EffectiveTemperature);
    d["ne"] = MeasuredTuple(p.ElectronDensity);
    d["ni"] = MeasuredTuple(p.IonDensity);
    d["Iis"] = MeasuredTuple(p.IonSaturationCurrent);
    d["Vknee"] = MeasuredTuple(p.KneePotential);
    d["Te_cold"] = MeasuredTuple(p.TwoGroups.Cold);
    d["Te_hot"] = MeasuredTuple(p.TwoGroups.Hot);
    d["te_range"] = py::make_tuple(p.Temperature.Range.Low, p.Temperature.Range.High);
    d["current_noise"] = p.CurrentNoise;
    d["flags"] = p.Flags;
    return d;
}

// Builds one dict per row: its curve, its error, and its parameters, or None where the row has
// none.
py::list ProbeRowList(const std::vector<iv::ProbeRow>& rows) {
    py::list list;
    for (const iv::ProbeRow& r : rows) {
        py::dict d;
        d["curve"] = r.Curve;
        d["error"] = r.Error;
        d["parameters"] = r.Parameters ? py::object(ProbeDict(*r.Parameters)) : py::none();
        list.append(d);
    }
    return list;
}

// The TemperatureResult fields go under lower-case keys, with the group as a (from, to) tuple. The
// Python wrappers below build their dicts from it.
py::dict TemperatureDict(const TemperatureResult& t) {
    py::dict d;
    d["valid"] = t.Valid;
    d["problem"] = t.Problem;
    d["value"] = t.Value;
    d["sigma"] = t.Sigma;
    d["unit"] = std::string(t.Unit);
    d["low"] = t.Low;
    d["high"] = t.High;
    d["confidence"] = t.Confidence;
    d["group"] = py::make_tuple(t.GroupFrom, t.GroupTo);
    d["left_out"] = t.LeftOutLines;
    return d;
}

// Wraps one SessionRunner for the life of the Python object. Commands, scripts, undo and redo
// change its state through runner_; the other methods only read that state and convert it to
// Python values.
class Runner {
public:
    Runner() {
        // As the batch tool: colours beyond the palette repeat from run to run.
        Session& s = runner_.State();
        s.Main.SeedRandom(1);
        // The coefficients are created with an empty path, so they exist with the workspace's
        // first K and separator before any folder is loaded.
        s.Coefficients.Create(fs::path(), s.Main.FirstK, s.Main.WorkspaceDecimalSeparator);
    }

    // The program's start-up files; their problems come back as notes.
    std::vector<std::string> LoadWorkingFiles(const std::string& folderName) {
        const fs::path folder = folderName;
        std::vector<std::string> problems;
        Session& s = runner_.State();
        // The folder is set before either file is read, so script steps later take their file
        // names from it.
        s.Folder = folder;
        const fs::path lines = folder / kLineTableFileName;
        const LineTableLoad load = LoadLineTable(lines, s.Main);
        // A failed line table load does not stop the coefficients load. Each problem is collected
        // with its file's path in front.
        if (!load.Ok) {
            problems.push_back(lines.string() + ": " + load.Message);
        }
        const fs::path coefficients = folder / kCoefficientsFileName;
        // This replaces the coefficients made in the constructor with those from the folder's
        // file. A load problem is read back from LoadError, not thrown.
        s.Coefficients.Create(coefficients, s.Main.FirstK, s.Main.WorkspaceDecimalSeparator);
        if (s.Coefficients.LoadError()) {
            problems.push_back(coefficients.string() + ": " + *s.Coefficients.LoadError());
        }
        // The list is empty when both files loaded.
        return problems;
    }

    py::dict Run(const std::string& id, const std::vector<std::string>& words) {
        CollectingOutput out;
        {
            // Other Python threads (a Dask worker's) go on while the command runs.
            py::gil_scoped_release release;
            runner_.Run(id, words, out);
        }
        // The dict is built only after the GIL is taken back, since making Python objects needs
        // it.
        return OutputDict(out);
    }

    // Every step of the script in turn, file names taken from the current folder as the batch
    // tool takes them; stops at the first failing step, whose error says its line.
    py::dict RunScript(const std::string& text) {
        CollectingOutput out;
        {
            py::gil_scoped_release release;
            // The script is parsed without the GIL too. A parse error is thrown before any step
            // runs.
            for (const ScriptStep& step : ParseScript(text)) {
                try {
                    // Steps that ran before a failure stay applied. Their collected output is lost
                    // with out when the Error leaves this method.
                    runner_.Run(step.Call, out);
                } catch (const std::exception& e) {
                    // The step's line number and its own text are put in front of the failing
                    // step's message.
                    throw Error("строка " + std::to_string(step.Line) + ": " + step.Call.Text() +
                                ": " + e.what());
                }
            }
        }
        return OutputDict(out);
    }

    py::tuple Undo() {
        CollectingOutput out;
        // The runner's answer is returned as is, paired with whatever it printed.
        const bool done = runner_.Undo(out);
        return py::make_tuple(done, OutputDict(out));
    }
    py::tuple Redo() {
        CollectingOutput out;
        const bool done = runner_.Redo(out);
        return py::make_tuple(done, OutputDict(out));
    }

    std::string ScriptText() const { return runner_.ScriptText(); }
    void SaveScript(const std::string& file) const { runner_.SaveScript(file); }

    // Builds one dict per spectrum, in the workspace's order. The two arrays are read-only views
    // of the same shared points (see PointsColumn), not copies.
    py::list Spectra() const {
        py::list list;
        const Workspace& w = runner_.State().Main;
        for (const Spectrum& s : w.Spectra) {
            py::dict d;
            d["id"] = s.Id;
            d["title"] = s.Title;
            d["shown"] = s.Shown;
            d["wavelength"] = PointsColumn(s.Points, false);
            d["intensity"] = PointsColumn(s.Points, true);
            // The date is None where no stamp is recorded for the spectrum's id; otherwise it is
            // the stamp's ISO text.
            const auto stamp = w.Stamps.find(s.Id);
            d["date"] = stamp == w.Stamps.end() ? py::object(py::none())
                                                : py::object(py::str(stamp->second.IsoText()));
            list.append(d);
        }
        return list;
    }

    py::list PeakTable() const {
        py::list list;
        for (const CurvePeaks& c : runner_.State().Main.PeakTable) {
            const std::size_t n = c.Points.size();
            // Unlike the spectra, the peak arrays are fresh copies, filled element by element.
            py::array_t<double> x(n), y(n);
            py::array_t<int> row(n);
            for (std::size_t i = 0; i < n; ++i) {
                x.mutable_at(i) = c.Points[i].X;
                y.mutable_at(i) = c.Points[i].Y;
                row.mutable_at(i) = c.Points[i].LineRow;
            }
            py::dict d;
            d["title"] = c.Title;
            d["wavelength"] = x;
            d["intensity"] = y;
            d["line_row"] = row;
            list.append(d);
        }
        return list;
    }

    // Every curve of the I-V chart with the session's probe settings, as iv-params.
    py::list ProbeRows() const {
        const Session& s = runner_.State();
        std::vector<iv::ProbeRow> rows;
        {
            py::gil_scoped_release release;
            // The analysis runs without the GIL; the Python list is made only after it is taken
            // back.
            rows = iv::AnalyseCurves(s.IV, s.Probe);
        }
        return ProbeRowList(rows);
    }

    // Raw sweep files or folders, as iv-params-files, without writing its table.
    py::list ProbeFiles(const std::vector<std::string>& names) const {
        const Session& s = runner_.State();
        // Each name becomes one path, in the given order.
        std::vector<fs::path> paths(names.begin(), names.end());
        std::vector<iv::ProbeRow> rows;
        {
            py::gil_scoped_release release;
            // The workspace's decimal separator is passed on for reading the sweep files.
            rows = iv::AnalyseSweepFiles(paths, s.Probe, s.Main.WorkspaceDecimalSeparator);
        }
        return ProbeRowList(rows);
    }

    // The curves window's temperatures, as "results" prints them; empty without curves.
    py::list Temperatures() const {
        py::list list;
        const Session& s = runner_.State();
        if (s.Curves.Empty()) {
            return list;
        }
        // Builds one dict per spectrum, holding its cold and hot group results.
        for (const SpectrumTemperatures& t : SessionTemperatures(s)) {
            py::dict d;
            d["title"] = t.Title;
            d["index"] = t.Index;
            d["cold"] = TemperatureDict(t.Cold);
            d["hot"] = TemperatureDict(t.Hot);
            list.append(d);
        }
        return list;
    }

    // The last whole-band fits as the table `band-results` writes, without the file.
    std::string BandFitTable() const {
        // A static empty list stands in where no band fit has run, so FormatBandFitCsv always gets
        // a list to format.
        static const std::vector<bands::BandFitResult> none;
        const Session& s = runner_.State();
        return FormatBandFitCsv(s.BandFits ? *s.BandFits : none);
    }

    // The same temperatures as columns, for a DataFrame of many spectra: building a dict per
    // spectrum costs more than the whole run through the batch tool.
    py::dict TemperatureColumns() const {
        const Session& s = runner_.State();
        std::vector<SpectrumTemperatures> rows;
        // Without curves, rows stays empty and every column below has length 0.
        if (!s.Curves.Empty()) {
            rows = SessionTemperatures(s);
        }
        const std::size_t n = rows.size();
        py::list titles;
        py::array_t<long long> index(n);
        for (std::size_t i = 0; i < n; ++i) {
            titles.append(rows[i].Title);
            index.mutable_at(i) = rows[i].Index;
        }
        py::dict out;
        out["title"] = titles;
        out["index"] = index;
        // Fills five entries for one of the two results, which the member pointer picks. For
        // example, "cold" gives cold, cold_sigma, cold_low, cold_high and cold_problem, each with
        // one entry per spectrum.
        const auto group = [&](const char* name, TemperatureResult SpectrumTemperatures::*which) {
            py::array_t<double> value(n), sigma(n), low(n), high(n);
            py::list problems;
            const double nan = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t i = 0; i < n; ++i) {
                const TemperatureResult& t = rows[i].*which;
                // An invalid result becomes NaN in each number column, so every array keeps one
                // entry per spectrum in step with title and index. The problem text is kept for
                // every row, valid or not.
                value.mutable_at(i) = t.Valid ? t.Value : nan;
                sigma.mutable_at(i) = t.Valid ? t.Sigma : nan;
                low.mutable_at(i) = t.Valid ? t.Low : nan;
                high.mutable_at(i) = t.Valid ? t.High : nan;
                problems.append(t.Problem);
            }
            const std::string g(name);
            out[py::str(g)] = value;
            out[py::str(g + "_sigma")] = sigma;
            out[py::str(g + "_low")] = low;
            out[py::str(g + "_high")] = high;
            out[py::str(g + "_problem")] = problems;
        };
        group("cold", &SpectrumTemperatures::Cold);
        group("hot", &SpectrumTemperatures::Hot);
        return out;
    }

    // A window's chart: "curves" (Boltzmann plots and their fit lines) or "iv".
    py::list Chart(const std::string& name) const {
        const Session& s = runner_.State();
        // Only the two names are accepted; any other name leaves the pointer null and is refused
        // below.
        const fit::SeriesModel* chart = name == "curves" ? &s.Curves
                                        : name == "iv"   ? &s.IV
                                                         : nullptr;
        if (chart == nullptr) {
            throw Error("no chart '" + name + "' (curves or iv)");
        }
        py::list list;
        for (const fit::Series& series : chart->Items) {
            const std::size_t n = series.Points.size();
            py::array_t<double> x(n), y(n);
            for (std::size_t i = 0; i < n; ++i) {
                x.mutable_at(i) = series.Points[i].X;
                y.mutable_at(i) = series.Points[i].Y;
            }
            py::dict d;
            d["title"] = series.Title;
            d["tag"] = series.Tag;
            // A Points series is called "points" and a FastLine series "fit"; any other kind is
            // called "line".
            d["kind"] = series.Kind == fit::SeriesKind::Points     ? "points"
                        : series.Kind == fit::SeriesKind::FastLine ? "fit"
                                                                   : "line";
            d["visible"] = series.Visible;
            d["x"] = x;
            d["y"] = y;
            list.append(d);
        }
        return list;
    }

    // The line table's rows 1 … as (line number, wavelength text), and the active rows.
    py::tuple LineTableRows() const {
        const Workspace& w = runner_.State().Main;
        py::list rows;
        // Each row is given as (Key, Value). The tuple then adds the first and last active rows
        // and the peak tolerance.
        for (const LineTableRow& r : w.Lines.Rows()) {
            rows.append(py::make_tuple(r.Key, r.Value));
        }
        return py::make_tuple(rows, w.LineRange.FirstLineRow, w.LineRange.LastLineRow,
                              w.PeakTolerance);
    }

    bool CanUndo() const { return runner_.CanUndo(); }
    bool CanRedo() const { return runner_.CanRedo(); }

private:
    // This holds all session state, and every Runner method works through it.
    SessionRunner runner_;
};

// What the window asks for an argument; where it asks in another unit, how the word follows.
std::string AskedText(const CommandArg& a) {
    std::string text(a.Asks);
    // Only a factor other than 1 is explained. For example, PerAsked 1000 and Name n add " (n =
    // the window's number × 1000)" after the question; ostringstream writes the factor in its
    // default form.
    if (a.PerAsked != 1) {
        std::ostringstream factor;
        factor << a.PerAsked;
        text += " (" + std::string(a.Name) + " = the window's number × " + factor.str() + ")";
    }
    return text;
}

// Builds one dict per command, in the table's order. Its arguments come as (kind, name, asked
// text) tuples.
py::list CommandList() {
    py::list list;
    for (const CommandDef& def : Commands()) {
        py::list args;
        for (const CommandArg& a : def.Args) {
            args.append(py::make_tuple(KindName(a.Kind), std::string(a.Name), AskedText(a)));
        }
        py::dict d;
        d["id"] = std::string(def.Id);
        d["window"] = std::string(def.Window);
        d["caption"] = std::string(def.Caption);
        d["help"] = std::string(def.Help);
        d["example"] = std::string(def.Example);
        d["args"] = args;
        d["changes_session"] = def.ChangesSession;
        list.append(d);
    }
    return list;
}

std::vector<double> SavGol(py::array_t<double, py::array::c_style | py::array::forcecast> x,
                           py::array_t<double, py::array::c_style | py::array::forcecast> y,
                           int window, int order, int derivative) {
    // The array_t flags already force contiguous doubles; only the shape and the equal length are
    // checked here.
    if (x.ndim() != 1 || y.ndim() != 1 || x.size() != y.size()) {
        throw Error("x and y must be one-dimensional and of equal length");
    }
    fit::PointArray points(static_cast<std::size_t>(x.size()));
    for (py::ssize_t i = 0; i < x.size(); ++i) {
        // Each value is narrowed by fit::ToSingle, so the filter sees the data at single
        // precision.
        points[static_cast<std::size_t>(i)] = {fit::ToSingle(x.at(i)), fit::ToSingle(y.at(i))};
    }
    return fit::SavGolDerivative(points, window, order, derivative);
}

py::dict AnalyseProbe(py::array_t<double, py::array::c_style | py::array::forcecast> voltage,
                      py::array_t<double, py::array::c_style | py::array::forcecast> current,
                      const std::string& title, double area, double ionMass, const std::string& gas,
                      double currentPerUnit, int window, int order, const std::string& ionModel,
                      std::optional<std::pair<double, double>> teRange, bool systematics) {
    // Only the shape and the equal length are checked; the values go to the analysis as given.
    if (voltage.ndim() != 1 || current.ndim() != 1 || voltage.size() != current.size()) {
        throw Error("voltage and current must be one-dimensional and of equal length");
    }
    iv::ProbeSettings settings;
    settings.ProbeArea = area;
    settings.IonMass = ionMass;
    settings.Gas = gas;
    settings.CurrentPerUnit = currentPerUnit;
    settings.Smoothing.Window = window;
    settings.Smoothing.PolynomialOrder = order;
    settings.Systematics = systematics;
    // An unknown ion model name is refused before any points are copied or analysed.
    const auto model = iv::IonModelFromName(ionModel);
    if (!model) {
        throw Error("unknown ion model '" + ionModel + "'");
    }
    settings.Ion = *model;
    // Without te_range, the settings keep their own default Te fit range.
    if (teRange) {
        settings.TeFitRange = iv::VoltageRange{teRange->first, teRange->second};
    }
    iv::IVCurve curve;
    curve.Title = title;
    std::vector<fit::SeriesPoint> points(static_cast<std::size_t>(voltage.size()));
    for (py::ssize_t i = 0; i < voltage.size(); ++i) {
        points[static_cast<std::size_t>(i)] = {voltage.at(i), current.at(i)};
    }
    // The points are built as (voltage, current) pairs and moved into the curve rather than
    // copied.
    curve.SetPoints(std::move(points));
    iv::ProbeParameters p;
    {
        py::gil_scoped_release release;
        p = iv::AnalyseProbeCurve(curve, settings);
    }
    // The distribution arrays are added on top of ProbeDict's keys; the session's probe rows do
    // not carry them.
    py::dict d = ProbeDict(p);
    d["energy"] = p.Distribution.Energy;
    d["eedf"] = p.Distribution.Eedf;
    d["eedf_sigma"] = p.Distribution.EedfSigma;
    return d;
}

// The peak of every line: the index of its point in the arrays as given, -1 where the window
// holds none. The points are searched in ascending wavelength, as a spectrum keeps them.
py::array_t<std::int64_t>
FindPeaks(py::array_t<double, py::array::c_style | py::array::forcecast> x,
          py::array_t<double, py::array::c_style | py::array::forcecast> y,
          py::array_t<double, py::array::c_style | py::array::forcecast> lines, double tolerance) {
    if (x.ndim() != 1 || y.ndim() != 1 || lines.ndim() != 1 || x.size() != y.size()) {
        throw Error("wavelength and intensity must be one-dimensional and of equal length");
    }
    const std::size_t n = static_cast<std::size_t>(x.size());
    // order starts as the identity. After sorting, it maps each sorted position back to the
    // caller's index.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    const double* xs = x.data();
    // NaN wavelengths last, as a spectrum keeps them.
    std::stable_sort(order.begin(), order.end(), [xs](std::size_t a, std::size_t b) {
        // When b is NaN, a comes first unless a is NaN too. Otherwise plain < decides, which is
        // false for a NaN a, so NaNs sort after every number. For example, x = {2, NaN, 1} gives
        // order {2, 0, 1}; the stable sort keeps equal wavelengths in their given order.
        return std::isnan(xs[b]) ? !std::isnan(xs[a]) : xs[a] < xs[b];
    });
    std::vector<SpectrumPoint> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        points[i] = {xs[order[i]], y.data()[order[i]]};
    }
    py::array_t<std::int64_t> found(lines.size());
    for (py::ssize_t k = 0; k < lines.size(); ++k) {
        // FindPeak searches the sorted points, and its answer is mapped back through order. With x
        // = {2, NaN, 1}, a peak at sorted position 0 is reported as index 2.
        const std::optional<std::size_t> at = FindPeak(points, lines.at(k), tolerance);
        found.mutable_at(k) = at ? static_cast<std::int64_t>(order[*at]) : -1;
    }
    return found;
}

// The temperature of one group's Boltzmann plot, fitted as the curves window fits it (the
// points rounded to single precision).
py::dict BoltzmannTemperature(py::array_t<double, py::array::c_style | py::array::forcecast> fk,
                              py::array_t<double, py::array::c_style | py::array::forcecast> lnz,
                              double confidence) {
    if (fk.ndim() != 1 || lnz.ndim() != 1 || fk.size() != lnz.size()) {
        throw Error("F(K) and ln Z must be one-dimensional and of equal length");
    }
    fit::PointArray points(static_cast<std::size_t>(fk.size()));
    for (py::ssize_t i = 0; i < fk.size(); ++i) {
        // Both coordinates are narrowed to single precision, as the curves window holds its
        // points.
        points[static_cast<std::size_t>(i)] = {fit::ToSingle(fk.at(i)), fit::ToSingle(lnz.at(i))};
    }
    const TemperatureResult t = FitTemperature(points, confidence);
    // The fit line's own details are added to TemperatureDict's keys.
    py::dict d = TemperatureDict(t);
    d["r_squared"] = t.Fit.RSquared;
    d["slope"] = t.Fit.Slope;
    d["slope_error"] = t.Fit.SlopeError;
    d["intercept"] = t.Fit.Intercept;
    d["points"] = t.Fit.Points;
    return d;
}

// Copies a one-dimensional array into a vector. Length checks between arrays are left to the
// callers.
std::vector<double> Samples(const py::array_t<double, py::array::c_style | py::array::forcecast>& a,
                            const char* what) {
    if (a.ndim() != 1) {
        throw Error(std::string(what) + " must be one-dimensional");
    }
    return std::vector<double>(a.data(), a.data() + a.size());
}

// The band spectrum on the wavelengths given, line by line (the fit's reference form).
std::vector<double> BandSimulate(const std::string& band,
                                 py::array_t<double, py::array::c_style | py::array::forcecast> x,
                                 double trot, double tvib, double gaussFwhm, double lorentzFwhm,
                                 double shift, double stretch, double baseline0, double baseline1,
                                 std::optional<std::vector<double>> intensity) {
    const std::vector<bands::BandChoice> species = bands::ParseBandChoices(band);
    // The band text gives the species list, and the model is built on the wavelengths as given.
    const bands::BandModel model(species, Samples(x, "wavelength"));
    bands::BandParameters p;
    p.Trot = trot;
    p.Tvib = tvib;
    p.GaussFwhm = gaussFwhm;
    p.LorentzFwhm = lorentzFwhm;
    p.Shift = shift;
    p.Stretch = stretch;
    p.Baseline0 = baseline0;
    p.Baseline1 = baseline1;
    // Without intensities, each species gets 1.0. A given list must hold exactly one value per
    // species; for example, two species need two values.
    p.Intensity = intensity ? *intensity : std::vector<double>(species.size(), 1.0);
    if (p.Intensity.size() != species.size()) {
        throw Error("one intensity per species is needed: " + std::to_string(species.size()));
    }
    return model.Direct(p);
}

py::tuple FitValueTuple(const bands::FitValue& v) {
    // A parameter that was not fitted gets NaN as its sigma.
    return py::make_tuple(v.Value, v.Fitted ? v.Sigma : std::nan(""), std::string(v.Unit),
                          v.Fitted);
}

py::dict BandFitArrays(py::array_t<double, py::array::c_style | py::array::forcecast> x,
                       py::array_t<double, py::array::c_style | py::array::forcecast> y,
                       const std::string& band, double from, double to, bool freePopulations) {
    const std::vector<double> xs = Samples(x, "wavelength");
    const std::vector<double> ys = Samples(y, "intensity");
    if (xs.size() != ys.size()) {
        throw Error("wavelength and intensity must be of equal length");
    }
    const std::vector<bands::BandChoice> species = bands::ParseBandChoices(band);
    bands::BandFitResult r;
    {
        py::gil_scoped_release release;
        // The fit runs without the GIL; the result is converted only after it is taken back.
        r = bands::FitBand(species, xs, ys, from, to, freePopulations);
    }
    py::dict d;
    d["valid"] = r.Valid;
    d["problem"] = r.Problem;
    d["Trot"] = FitValueTuple(r.Trot);
    d["Tvib"] = FitValueTuple(r.Tvib);
    d["gauss_fwhm"] = FitValueTuple(r.GaussFwhm);
    d["lorentz_fwhm"] = FitValueTuple(r.LorentzFwhm);
    d["shift"] = FitValueTuple(r.Shift);
    d["stretch"] = FitValueTuple(r.Stretch);
    d["baseline0"] = FitValueTuple(r.Baseline0);
    d["baseline1"] = FitValueTuple(r.Baseline1);
    py::list intensity;
    for (const bands::FitValue& v : r.Intensity) {
        intensity.append(FitValueTuple(v));
    }
    d["intensity"] = intensity;
    py::list populations;
    for (const bands::LevelPopulation& level : r.Populations) {
        // species.at checks the level's species index against the parsed list. It throws
        // std::out_of_range instead of reading past the list, and the translator below turns that
        // into Error.
        populations.append(
            py::make_tuple(species.at(static_cast<std::size_t>(level.Species)).Text(), level.V,
                           level.Share.Value, level.Share.Sigma));
    }
    d["populations"] = populations;
    d["reduced_chi_square"] = r.ReducedChiSquare;
    d["trot_width_correlation"] = r.TrotWidthCorrelation;
    d["iterations"] = r.Iterations;
    d["x"] = r.X;
    d["measured"] = r.Measured;
    d["fitted"] = r.Fitted;
    d["residuals"] = r.Residuals;
    return d;
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "Kestrane's core: the session runner, the command table and array functions.";
    // The exception is static, so it lives as long as the module and the lambda below can use it
    // without a capture.
    static py::exception<Error> error(m, "Error");
    // Whatever a command throws is its message, as the windows and the batch tool show it;
    // pybind11's own errors and Python's keep their types.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            // A null pointer rethrows nothing, and the translator simply returns.
            if (p) {
                std::rethrow_exception(p);
            }
        } catch (const py::builtin_exception&) {
            // pybind11's own exceptions are rethrown untouched, so they keep their Python types.
            throw;
        } catch (const py::error_already_set&) {
            throw;
        } catch (const std::bad_alloc&) {
            // bad_alloc is rethrown so pybind11 raises it as MemoryError, not as Error.
            throw;
        } catch (const std::exception& e) {
            // Every other std::exception, this code's Error included, is raised as _core.Error
            // with its what() as the message.
            error(e.what());
        }
    });
    m.attr("__version__") = std::string(VersionText());
    m.def("commands", &CommandList, "The command table, one dict per row.");
    // The Runner methods are exposed to Python under snake_case names.
    py::class_<Runner>(m, "Runner")
        .def(py::init<>())
        .def("load_working_files", &Runner::LoadWorkingFiles)
        .def("run", &Runner::Run)
        .def("run_script", &Runner::RunScript)
        .def("undo", &Runner::Undo)
        .def("redo", &Runner::Redo)
        .def("can_undo", &Runner::CanUndo)
        .def("can_redo", &Runner::CanRedo)
        .def("script_text", &Runner::ScriptText)
        .def("save_script", &Runner::SaveScript)
        .def("spectra", &Runner::Spectra)
        .def("peak_table", &Runner::PeakTable)
        .def("probe_rows", &Runner::ProbeRows)
        .def("probe_files", &Runner::ProbeFiles)
        .def("temperatures", &Runner::Temperatures)
        .def("temperature_columns", &Runner::TemperatureColumns)
        .def("band_fit_table", &Runner::BandFitTable)
        .def("line_table", &Runner::LineTableRows)
        .def("chart", &Runner::Chart);
    m.def("find_peaks", &FindPeaks, py::arg("wavelength"), py::arg("intensity"), py::arg("lines"),
          py::arg("tolerance"));
    m.def("boltzmann_temperature", &BoltzmannTemperature, py::arg("fk"), py::arg("lnz"),
          py::arg("confidence"));
    m.def("savgol", &SavGol, py::arg("x"), py::arg("y"), py::arg("window"), py::arg("order"),
          py::arg("derivative"));
    m.def("band_simulate", &BandSimulate, py::arg("band"), py::arg("wavelength"), py::arg("trot"),
          py::arg("tvib"), py::arg("gauss_fwhm"), py::arg("lorentz_fwhm"), py::arg("shift"),
          py::arg("stretch"), py::arg("baseline0"), py::arg("baseline1"), py::arg("intensity"));
    // free_populations is the only argument with a default, false.
    m.def("band_fit", &BandFitArrays, py::arg("wavelength"), py::arg("intensity"), py::arg("band"),
          py::arg("first_nm"), py::arg("last_nm"), py::arg("free_populations") = false);
    // te_range takes None for the empty optional; every argument must be given.
    m.def("analyse_probe_curve", &AnalyseProbe, py::arg("voltage"), py::arg("current"),
          py::arg("title"), py::arg("area"), py::arg("ion_mass"), py::arg("gas"),
          py::arg("current_per_unit"), py::arg("window"), py::arg("order"), py::arg("ion_model"),
          py::arg("te_range"), py::arg("systematics"));
}
