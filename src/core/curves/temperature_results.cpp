// The temperatures of the cold and hot groups, and the results table.
#include "curves/temperature_results.h"

#include "curves/temperature_curves.h"
#include "error.h"
#include "text/atomic_file.h"
#include "text/uncertainty_text.h"
#include "text/written_title.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

namespace kestrane {

namespace {

// The chart keeps its points in ascending x, equal x in the order of adding.
bool ChartOrder(const BoltzmannPoint& a, const BoltzmannPoint& b) {
    // Orders by ascending x and puts NaN x after every number, while NaN points count as equal to
    // each other. This keeps it a strict weak ordering for the sort. For example, x values {2,
    // NaN, 1} become {1, 2, NaN}.
    return a.X < b.X || (!std::isnan(a.X) && std::isnan(b.X));
}

// Keep decides for each peak whether it becomes a point. The points go into the caller's vector,
// so a run can reuse one vector's capacity from spectrum to spectrum.
template <class Keep>
void FillBoltzmannPoints(const CurvePeaks& peaks, const CoefficientTable& table, float firstK,
                         std::vector<BoltzmannPoint>& points, Keep&& keep) {
    points.clear();
    points.reserve(peaks.Points.size());
    ForEachCurvePoint(
        peaks, table, firstK,
        [&](double fk, double lnZ, int lineRow) {
            // Each point keeps its line-table row, so exclusions, LeftOutLines and residuals can
            // name the line whatever its position.
            points.push_back({fk, lnZ, lineRow});
        },
        keep);
    // Lines mostly come in F(K) order already; the sort would cost a buffer every time.
    if (!std::is_sorted(points.begin(), points.end(), ChartOrder)) {
        // A stable sort keeps equal F(K) in the order ForEachCurvePoint added them; an unstable
        // sort could swap them and renumber the groups.
        std::stable_sort(points.begin(), points.end(), ChartOrder);
    }
}

} // namespace

std::vector<BoltzmannPoint> BoltzmannPoints(const CurvePeaks& peaks, const CoefficientTable& table,
                                            float firstK) {
    std::vector<BoltzmannPoint> points;
    // Keeps every peak, with no intensity rule.
    FillBoltzmannPoints(peaks, table, firstK, points, [](const PeakPoint&) { return true; });
    return points;
}

std::vector<BoltzmannPoint> BoltzmannPoints(const CurvePeaks& peaks, const CoefficientTable& table,
                                            float firstK, PeakIntensityRule rule) {
    std::vector<BoltzmannPoint> points;
    FillBoltzmannPoints(peaks, table, firstK, points,
                        [rule](const PeakPoint& p) { return KeptByRule(p, rule); });
    return points;
}

// erase returns how many elements it removed: 1 when the line was left out, which takes it back in
// and returns false. Otherwise the line is inserted and true is returned. Toggling row 7 twice
// therefore returns true, then false, and leaves the set as it was.
bool LineExclusion::Toggle(int lineRow) {
    if (Lines.erase(lineRow) > 0) {
        return false;
    }
    Lines.insert(lineRow);
    return true;
}

namespace {

// Group numbers run from 1 and must lie inside the curve. With 20 points, the default hot group
// 10…23 fails because 23 > 20. Any group fails on an empty curve.
bool GroupFits(GroupRange group, std::size_t count) {
    return group.From >= 1 && group.To >= group.From && static_cast<std::size_t>(group.To) <= count;
}

void FillGroupPoints(const std::vector<BoltzmannPoint>& curve, GroupRange group,
                     const LineExclusion& excluded, fit::PointArray& points) {
    points.clear();
    // A group outside the curve leaves the buffer empty, and RegressLine then finds fewer than two
    // points.
    if (!GroupFits(group, curve.size())) {
        return;
    }
    for (int n = group.From; n <= group.To; ++n) {
        const BoltzmannPoint& p = curve[static_cast<std::size_t>(n - 1)];
        // Checking for an empty set first skips a set lookup per point in the common case where
        // nothing is left out.
        if (excluded.Lines.empty() || !excluded.Excludes(p.LineRow)) {
            // ToSingle throws Error when a finite value lies beyond the single range;
            // ComputeTemperatures turns that into both groups' problem text.
            points.push_back({fit::ToSingle(p.X), fit::ToSingle(p.Y)});
        }
    }
}

} // namespace

fit::PointArray GroupPoints(const std::vector<BoltzmannPoint>& curve, GroupRange group,
                            const LineExclusion& excluded) {
    fit::PointArray points;
    FillGroupPoints(curve, group, excluded, points);
    return points;
}

std::vector<GroupResidual> GroupResiduals(const std::vector<BoltzmannPoint>& curve,
                                          GroupRange group, const LineExclusion& excluded,
                                          const LineRegression& fit) {
    std::vector<GroupResidual> residuals;
    // The same range test as GroupFits, plus no residuals without a valid fit.
    if (!fit.Valid || group.From < 1 || group.To < group.From ||
        static_cast<std::size_t>(group.To) > curve.size()) {
        return residuals;
    }
    for (int n = group.From; n <= group.To; ++n) {
        const BoltzmannPoint& p = curve[static_cast<std::size_t>(n - 1)];
        // The residual uses the single-precision point, the same value the fit was computed from,
        // so a point on the line gives 0 rather than a rounding difference.
        const double x = fit::ToSingle(p.X);
        const double y = fit::ToSingle(p.Y);
        residuals.push_back(
            {x, y - (fit.Slope * x + fit.Intercept), p.LineRow, excluded.Excludes(p.LineRow)});
    }
    return residuals;
}

namespace {

// Buffers a run of many spectra reuses from one spectrum to the next.
struct FitBuffers {
    std::vector<BoltzmannPoint> Curve;
    fit::PointArray Group;
};

// The cold and hot groups share one buffer. The result keeps only the LineRegression values, so
// the next group may overwrite the buffer.
TemperatureResult GroupTemperature(const std::vector<BoltzmannPoint>& curve, GroupRange group,
                                   const TemperatureSettings& settings, fit::PointArray& buffer) {
    if (!GroupFits(group, curve.size())) {
        TemperatureResult t;
        // Even a failed group carries the settings' confidence, because the table headers read
        // their percentage from the first row's cold result.
        t.Confidence = settings.Confidence;
        t.Problem = kGroupOutsideCurveText;
        return t;
    }
    FillGroupPoints(curve, group, settings.Excluded, buffer);
    TemperatureResult t =
        TemperatureFromFit(RegressLine(std::span<const fit::PointF>(buffer)), settings.Confidence);
    t.GroupFrom = group.From;
    t.GroupTo = group.To;
    // Lists only the left-out lines that lie inside this group, in the curve's order, so the
    // result records exactly what its fit lacked.
    if (!settings.Excluded.Lines.empty()) {
        for (int n = group.From; n <= group.To; ++n) {
            const int line = curve[static_cast<std::size_t>(n - 1)].LineRow;
            if (settings.Excluded.Excludes(line)) {
                t.LeftOutLines.push_back(line);
            }
        }
    }
    return t;
}

SpectrumTemperatures CurveTemperatures(const std::vector<BoltzmannPoint>& curve,
                                       const TemperatureSettings& settings,
                                       fit::PointArray& buffer) {
    SpectrumTemperatures s;
    // Cold is fitted before Hot, and each refills the same buffer from scratch.
    s.Cold = GroupTemperature(curve, settings.ColdGroup, settings, buffer);
    s.Hot = GroupTemperature(curve, settings.HotGroup, settings, buffer);
    return s;
}

} // namespace

SpectrumTemperatures CurveTemperatures(const std::vector<BoltzmannPoint>& curve,
                                       const TemperatureSettings& settings) {
    // The public overload owns its buffer, so callers need not know about reuse.
    fit::PointArray buffer;
    return CurveTemperatures(curve, settings, buffer);
}

std::vector<SpectrumTemperatures> ComputeTemperatures(const std::vector<CurvePeaks>& peakTable,
                                                      const CoefficientTable& table, float firstK,
                                                      const TemperatureSettings& settings) {
    std::vector<SpectrumTemperatures> rows;
    rows.reserve(peakTable.size());
    // Both buffers live across the whole run, so after the first spectra they stop allocating.
    FitBuffers buffers;
    int index = 0;
    for (const CurvePeaks& peaks : peakTable) {
        SpectrumTemperatures s;
        try {
            FillBoltzmannPoints(peaks, table, firstK, buffers.Curve,
                                [](const PeakPoint&) { return true; });
            s = CurveTemperatures(buffers.Curve, settings, buffers.Group);
        } catch (const Error& e) {
            // One spectrum whose ln Z cannot be taken must not cost the run its table.
            s.Cold = {};
            s.Hot = {};
            s.Cold.Problem = s.Hot.Problem = e.what();
            s.Cold.Confidence = s.Hot.Confidence = settings.Confidence;
        }
        s.Title = peaks.Title;
        // The index advances for failed spectra as well, so it always equals the position in the
        // peak table.
        s.Index = ++index;
        rows.push_back(std::move(s));
    }
    return rows;
}

// std::to_chars ignores the locale and always writes "." decimals. With decimals < 0 it gives the
// shortest text that reads back to the same double.
std::string NumberText(double value, int decimals) {
    char buffer[64];
    const auto result = decimals < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value)
                                     : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                     std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // A zero never carries a minus sign.
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string CsvField(const std::string& text) {
    // A field without a comma, a quote or a line end passes unchanged. Otherwise it is wrapped in
    // quotes and each quote is doubled: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace {

// Empty for a value that does not exist.
std::string Optional(double value, int decimals) {
    // Both NaN (for example Low with two points) and ±∞ (High when the slope's interval reaches 0)
    // give an empty field.
    return std::isfinite(value) ? NumberText(value, decimals) : std::string();
}

std::string IntervalText(const TemperatureResult& t) {
    // Low is NaN only when no interval exists (two points), so the interval column shows a dash.
    // An infinite upper end reads, for example, "2400.0 … ∞".
    if (std::isnan(t.Low)) {
        return "—";
    }
    return NumberText(t.Low, 1) + " … " + (std::isinf(t.High) ? "∞" : NumberText(t.High, 1));
}

void AppendTableRow(std::string& out, const SpectrumTemperatures& s, const char* group,
                    const TemperatureResult& t) {
    out += text::WrittenTitle(s.Title);
    out += '\t';
    out += group;
    out += '\t';
    // Three tabs close the empty σ and interval columns after the problem, so R² lands in the same
    // column as in a valid row.
    if (!t.Valid) {
        out += t.Problem;
        out += "\t\t\t";
    } else {
        // On screen σ has two significant digits and T its decimal place; the CSV keeps all.
        if (const auto shown = text::RoundToUncertainty(t.Value, t.Sigma)) {
            out += shown->Value;
            out += '\t';
            out += shown->Sigma;
        } else {
            out += NumberText(t.Value, 1);
            out += '\t';
            out += std::isnan(t.Sigma) ? "—" : NumberText(t.Sigma, 1);
        }
        out += '\t';
        out += IntervalText(t);
        out += '\t';
    }
    out += t.Fit.Valid ? Optional(t.Fit.RSquared, 5) : std::string();
    out += '\t';
    // The point count is written even without a fit, so a group with one point still shows 1.
    out += std::to_string(t.Fit.Points);
    out += '\t';
    if (t.Fit.Valid) {
        out += NumberText(t.Fit.FromX, 2) + " … " + NumberText(t.Fit.ToX, 2);
    }
    out += '\n';
}

int ConfidencePercent(const std::vector<SpectrumTemperatures>& rows) {
    // Every row is taken to share the first row's confidence. lround rather than truncation keeps
    // 0.29 × 100 = 28.999999999999996 at 29; with no rows the header shows 95.
    const double c = rows.empty() ? kDefaultConfidence : rows.front().Cold.Confidence;
    return static_cast<int>(std::lround(c * 100));
}

} // namespace

std::string FormatTemperatureTable(const std::vector<SpectrumTemperatures>& rows) {
    // Takes the unit from a default result, "K", so the header follows the unit the results carry.
    const std::string k = TemperatureResult().Unit;
    std::string out = "Спектр\tГруппа\tT, " + k + "\t±σ, " + k + "\t" +
                      std::to_string(ConfidencePercent(rows)) + " % интервал, " + k +
                      "\tR²\tТочек\tF(K), см⁻¹\n";
    for (const SpectrumTemperatures& s : rows) {
        AppendTableRow(out, s, "I", s.Cold);
        AppendTableRow(out, s, "II", s.Hot);
    }
    return out;
}

namespace {

// Writes eleven comma-led fields, matching the eleven columns the header names for each group.
// Temperature fields need a valid temperature and fit fields a valid fit. A rising line therefore
// still exports its R² and slope while T stays empty.
void AppendCsvGroup(std::string& out, const TemperatureResult& t) {
    const bool fitted = t.Fit.Valid;
    const std::string fields[] = {
        t.Valid ? Optional(t.Value, -1) : std::string(),
        t.Valid ? Optional(t.Sigma, -1) : std::string(),
        t.Valid ? Optional(t.Low, -1) : std::string(),
        t.Valid ? Optional(t.High, -1) : std::string(),
        fitted ? Optional(t.Fit.RSquared, -1) : std::string(),
        std::to_string(t.Fit.Points),
        fitted ? Optional(t.Fit.FromX, -1) : std::string(),
        fitted ? Optional(t.Fit.ToX, -1) : std::string(),
        fitted ? Optional(t.Fit.Slope, -1) : std::string(),
        fitted ? Optional(t.Fit.SlopeError, -1) : std::string(),
        CsvField(t.Problem),
    };
    for (const std::string& f : fields) {
        out += ',';
        out += f;
    }
}

} // namespace

// For example, "_cold" gives ",T_cold_K,sigma_cold_K". The series CSV uses the same names.
std::string TemperatureColumns(const std::string& group) {
    const std::string k = std::string("_") + TemperatureResult().Unit;
    return ",T" + group + k + ",sigma" + group + k;
}

std::string FormatTemperatureCsv(const std::vector<SpectrumTemperatures>& rows) {
    // For example, "ci95", which makes a column such as "ci95_low_cold_K".
    const std::string ci = "ci" + std::to_string(ConfidencePercent(rows));
    const std::string k = std::string("_") + TemperatureResult().Unit;
    std::string out = "number,spectrum";
    for (const char* g : {"cold", "hot"}) {
        const std::string s = std::string("_") + g;
        out += TemperatureColumns(s) + "," + ci + "_low" + s + k + "," + ci + "_high" + s + k +
               ",R2" + s + ",points" + s + ",FK_from" + s + "_cm-1,FK_to" + s + "_cm-1,slope" + s +
               ",slope_error" + s + ",problem" + s;
    }
    out += "\r\n";
    for (const SpectrumTemperatures& s : rows) {
        out += std::to_string(s.Index);
        out += ',';
        out += CsvField(text::WrittenTitle(s.Title));
        AppendCsvGroup(out, s.Cold);
        AppendCsvGroup(out, s.Hot);
        out += "\r\n";
    }
    return out;
}

void SaveTemperatureCsv(const std::filesystem::path& path,
                        const std::vector<SpectrumTemperatures>& rows) {
    text::WriteFileAtomically(path, FormatTemperatureCsv(rows));
}

} // namespace kestrane
