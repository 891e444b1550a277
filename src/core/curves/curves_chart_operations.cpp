// The temperature-curves window's operations on its chart model.
#include "curves/curves_chart_operations.h"

#include "error.h"
#include "text/number_format.h"
#include "two_threads.h"

#include <exception>
#include <optional>
#include <vector>

namespace kestrane {

namespace {

constexpr const char* kColdPrefix = "I : y=-Ax+B; 1/A= ";
constexpr const char* kHotPrefix = "II : y=-Ax+B; 1/A= ";
constexpr const char* kWholePrefix = "y=-Ax+B; 1/A= ";

struct GroupFit {
    const GroupRange* Range; // nullptr: every point of the curve
    const char* Prefix;
};

// The fit line over points First … Last of the curve, in the curve's colour.
fit::Series FitLineSeries(const fit::Series& curve, int first, int last,
                          const fit::FittedLine& lineFit, std::string title, std::uint8_t tag) {
    fit::Series line;
    line.Title = std::move(title);
    line.Color = curve.Color;
    line.Tag = tag;
    line.Kind = fit::SeriesKind::FastLine;
    line.Points.reserve(static_cast<std::size_t>(last - first + 1));
    for (int j = first; j <= last; ++j) {
        const double x = curve.Points[static_cast<std::size_t>(j - 1)].X;
        // The line's y is taken in extended precision before it is stored.
        const long double y = static_cast<long double>(lineFit.Slope) * x + lineFit.Intercept;
        line.AddXY(x, static_cast<double>(y));
    }
    return line;
}

bool LeftOut(const PointsLeftOut& leftOut, std::size_t series, int point) {
    return series < leftOut.size() && point >= 1 &&
           static_cast<std::size_t>(point) <= leftOut[series].size() &&
           leftOut[series][static_cast<std::size_t>(point - 1)];
}

// Points first … last of the curve less the left-out ones; the fit the commands make when
// some point of the group is left out.
bool FitKeptPoints(const fit::Series& curve, std::size_t series, int first, int last,
                   const PointsLeftOut& leftOut, fit::FittedLine& lineFit) {
    const fit::PointArray all = fit::SeriesPointRange(curve, first, last);
    fit::PointArray kept;
    for (int j = first; j <= last; ++j) {
        if (!LeftOut(leftOut, series, j)) {
            kept.push_back(all[static_cast<std::size_t>(j - first)]);
        }
    }
    return fit::FitLine(kept, lineFit);
}

bool AnyLeftOut(const PointsLeftOut& leftOut, std::size_t series, int first, int last) {
    for (int j = first; j <= last; ++j) {
        if (LeftOut(leftOut, series, j)) {
            return true;
        }
    }
    return false;
}

int KeptCount(const PointsLeftOut& leftOut, std::size_t series, int first, int last) {
    int kept = 0;
    for (int j = first; j <= last; ++j) {
        kept += LeftOut(leftOut, series, j) ? 0 : 1;
    }
    return kept;
}

bool IsBadBorders(const Error& e) {
    return std::string_view(e.what()) == "bad borders";
}

// What fitting one curve gave: its lines, or why the command stops there.
struct CurveFitOutcome {
    std::vector<fit::Series> Lines;
    bool BadBorders = false;
    std::exception_ptr Failure;
};

// Every fit of curve i first, as the command did: a bad group wins over a zero slope, which
// only shows when the titles are written. Reads the chart only.
CurveFitOutcome FitCurve(const fit::SeriesModel& chart, std::size_t i,
                         const std::vector<GroupFit>& groups, std::uint8_t tag, char separator,
                         const PointsLeftOut& leftOut) {
    CurveFitOutcome outcome;
    std::vector<fit::FittedLine> fits(groups.size());
    // A group left with fewer than two points has no line: one point would give a line
    // through the origin and a meaningless temperature. The results say why.
    std::vector<bool> drawn(groups.size(), true);
    bool fitted = true;
    try {
        for (std::size_t g = 0; g < groups.size() && fitted; ++g) {
            fitted = groups[g].Range
                         ? fit::FitSeriesRange(chart, static_cast<int>(i), groups[g].Range->From,
                                               groups[g].Range->To, fits[g])
                         : fit::FitSeries(chart, static_cast<int>(i), fits[g]);
            const int first = groups[g].Range ? groups[g].Range->From : 1;
            const int last = groups[g].Range ? groups[g].Range->To
                                             : static_cast<int>(chart.Items[i].Points.size());
            if (fitted && KeptCount(leftOut, i, first, last) < 2) {
                drawn[g] = false;
            } else if (fitted && AnyLeftOut(leftOut, i, first, last)) {
                fitted = FitKeptPoints(chart.Items[i], i, first, last, leftOut, fits[g]);
            }
        }
    } catch (const Error& e) {
        if (IsBadBorders(e)) {
            outcome.BadBorders = true;
        } else {
            outcome.Failure = std::current_exception();
        }
        return outcome;
    }
    if (!fitted) {
        return outcome; // no points, or no solution: no line to draw
    }
    try {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (!drawn[g]) {
                continue;
            }
            const fit::Series& curve = chart.Items[i];
            const int first = groups[g].Range ? groups[g].Range->From : 1;
            const int last =
                groups[g].Range ? groups[g].Range->To : static_cast<int>(curve.Points.size());
            outcome.Lines.push_back(FitLineSeries(
                curve, first, last, fits[g], FitTitle(groups[g].Prefix, fits[g], separator), tag));
        }
    } catch (...) {
        outcome.Lines.clear();
        outcome.Failure = std::current_exception();
    }
    return outcome;
}

// The shared body of the three commands: remove own lines, then fit every curve that stood
// on the chart before, adding its lines only when all of its fits and titles succeeded. The
// curves are fitted side by side, then their lines go on in the curves' order, so a stop
// leaves the chart as the curve-by-curve command did.
FitCommandResult ProcessCurves(fit::SeriesModel& chart, const std::vector<GroupFit>& groups,
                               std::uint8_t tag, char separator, const PointsLeftOut& leftOut) {
    FitCommandResult result;
    fit::RemoveFitSeries(chart, tag);
    const std::size_t n = chart.Count();
    std::vector<CurveFitOutcome> outcomes(n);
    ForEachOnTwoThreads(n, kTwoThreadItems, 16, [&](std::size_t i) {
        if (chart.Items[i].Kind != fit::SeriesKind::FastLine) {
            outcomes[i] = FitCurve(chart, i, groups, tag, separator, leftOut);
        }
    });
    chart.Items.reserve(n + n * groups.size());
    for (std::size_t i = 0; i < n; ++i) {
        CurveFitOutcome& outcome = outcomes[i];
        if (outcome.BadBorders) {
            result.Problem = kFixRangesText;
            return result;
        }
        if (outcome.Failure) {
            std::rethrow_exception(outcome.Failure);
        }
        for (fit::Series& line : outcome.Lines) {
            chart.Append(std::move(line));
            ++result.LinesAdded;
        }
    }
    return result;
}

} // namespace

std::string FitTitle(std::string_view prefix, const fit::FittedLine& fit, char separator) {
    if (fit.Slope == 0) {
        throw Error("Floating point division by zero");
    }
    const long double reciprocal = -1.0L / static_cast<long double>(fit.Slope);
    std::string title(prefix);
    title += text::FormatGeneral(static_cast<double>(reciprocal), 4, separator);
    title += "  B= ";
    title += text::FormatGeneral(fit.Intercept, 4, separator);
    title += " err= ";
    title += text::FormatGeneral(fit.Err, 4, separator);
    return title;
}

FitCommandResult StandardProcessing(fit::SeriesModel& chart, const CurvesWindowState& state,
                                    char separator, const PointsLeftOut& leftOut) {
    return ProcessCurves(chart, {{&state.ColdGroup, kColdPrefix}, {&state.HotGroup, kHotPrefix}},
                         kStandardFitTag, separator, leftOut);
}

FitCommandResult ProcessHotGroup(fit::SeriesModel& chart, const CurvesWindowState& state,
                                 char separator, const PointsLeftOut& leftOut) {
    return ProcessCurves(chart, {{&state.HotGroup, kHotPrefix}}, kHotFitTag, separator, leftOut);
}

FitCommandResult ProcessWholeCurves(fit::SeriesModel& chart, char separator,
                                    const PointsLeftOut& leftOut) {
    return ProcessCurves(chart, {{nullptr, kWholePrefix}}, kVisibleFitTag, separator, leftOut);
}

void ClearAllFits(fit::SeriesModel& chart) {
    fit::RemoveFitSeries(chart, fit::kAnyFitTag);
}

bool RemoveSeries(fit::SeriesModel& chart, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= chart.Count()) {
        return false;
    }
    chart.Items.erase(chart.Items.begin() + index);
    return true;
}

bool AcceptGroupRanges(GroupRange cold, GroupRange hot, const fit::SeriesModel& chart) {
    if (chart.Empty()) {
        return false;
    }
    for (int v : {cold.From, cold.To, hot.From, hot.To}) {
        if (v < kGroupSpinMin || v > kGroupSpinMax) {
            return false;
        }
    }
    const auto n = static_cast<long long>(chart.Items.front().Points.size());
    return cold.To >= cold.From && hot.To >= hot.From && cold.To <= n && hot.To <= n;
}

RangesDialogResult ApplyGroupRanges(CurvesWindowState& state, fit::SeriesModel& chart,
                                    GroupRange cold, GroupRange hot, char separator,
                                    const PointsLeftOut& leftOut) {
    RangesDialogResult result;
    if (!AcceptGroupRanges(cold, hot, chart)) {
        return result;
    }
    result.Accepted = true;
    state.ColdGroup = cold;
    state.HotGroup = hot;
    try {
        result.Processing = StandardProcessing(chart, state, separator, leftOut);
    } catch (const Error& e) {
        result.Error = e.what();
    }
    return result;
}

std::string RangesDialogMessage(bool accepted) {
    return accepted ? kRangesChangedText : kRangesRejectedText;
}

std::string TraceText(double x, double y, char separator) {
    return "X= " + text::FormatGeneral(x, 6, separator, 2) +
           "  Y= " + text::FormatGeneral(y, 4, separator, 2);
}

} // namespace kestrane
