// "Выделить максимумы" and the commands that clear, reset or change the peak search.
#include "workspace/peak_commands.h"

#include "error.h"
#include "peaks/stats_compute.h"
#include "text/number_format.h"
#include "text/number_parse.h"
#include "two_threads.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace kestrane {

void SearchPeaks(Workspace& ws, SearchThreads threads) {
    ClearPeakMarks(ws);
    if (ws.Lines.RowCount() < 2)
        return;
    const int first = ws.LineRange.FirstLineRow;
    const int last = ws.LineRange.LastLineRow;
    // Every spectrum converts the same texts, so they are converted once, before any search:
    // a bad text stops the command before the first spectrum is done, which leaves PeakMarks
    // empty as a row-by-row conversion would. With no spectrum nothing is converted, and a
    // bad text then raises no error.
    std::vector<double> lambdas;
    if (!ws.Spectra.empty()) {
        for (int r = first; r <= last; ++r)
            lambdas.push_back(text::ParseNumber(ws.Lines.Value(r), ws.WorkspaceDecimalSeparator));
    }
    ws.PeakMarks = SearchSpectra(ws.Spectra, lambdas, first, ws.PeakTolerance, threads);
    RebuildPeakTable(ws);
    DropRowsOutsideRange(ws.Stats, ws.LineRange);
    RecomputeStats(ws.Stats, ws.PeakTable, ws.WorkspaceDecimalSeparator);
}

namespace {

// The wavelength of every data row (row r at r − 1); NaN where the text is no number, so
// only the marks of that row are left out.
std::vector<double> LineWavelengths(const Workspace& ws) {
    std::vector<double> lambdas;
    for (int r = 1; r < ws.Lines.RowCount(); ++r) {
        const std::optional<double> value =
            text::TryParseNumber(ws.Lines.Value(r), ws.WorkspaceDecimalSeparator);
        lambdas.push_back(value.value_or(std::numeric_limits<double>::quiet_NaN()));
    }
    return lambdas;
}

// The positions in ws.Spectra of each id, in set order, so that pairing the marks with their
// spectra is not a scan of the set per entry.
class SpectraById {
public:
    explicit SpectraById(const SpectrumSet& spectra) {
        byId_.reserve(spectra.size());
        for (std::size_t i = 0; i < spectra.size(); ++i)
            byId_.emplace_back(spectra[i].Id, i);
        std::sort(byId_.begin(), byId_.end());
    }
    // Calls visit(position) for every spectrum with this id, in set order.
    template <class Visit> void ForEach(int id, Visit&& visit) const {
        auto it = std::lower_bound(byId_.begin(), byId_.end(), std::pair<int, std::size_t>(id, 0));
        for (; it != byId_.end() && it->first == id; ++it)
            visit(it->second);
    }

private:
    std::vector<std::pair<int, std::size_t>> byId_;
};

} // namespace

void RebuildPeakTable(Workspace& ws) {
    ClearPeakTable(ws);
    const bool measured = ws.PeakIntensity.Rule != PeakIntensityRule::HighestSample;
    const std::vector<double> lambdas = measured ? LineWavelengths(ws) : std::vector<double>{};
    const SpectraById byId(ws.Spectra);
    // The entries in table order first; each is then measured on its own.
    std::vector<std::pair<const SpectrumMarks*, std::size_t>> entries;
    entries.reserve(ws.PeakMarks.size());
    for (const SpectrumMarks& m : ws.PeakMarks) {
        byId.ForEach(m.SpectrumId,
                     [&](std::size_t position) { entries.emplace_back(&m, position); });
    }
    std::vector<CurvePeaks> table(entries.size());
    ForEachOnTwoThreads(entries.size(), kTwoThreadItems, 32, [&](std::size_t e) {
        const SpectrumMarks& m = *entries[e].first;
        const Spectrum& s = std::as_const(ws.Spectra)[entries[e].second];
        if (measured) {
            table[e] = MeasureMarkedPeaks(s, m, lambdas, 1, ws.PeakTolerance, ws.PeakIntensity);
            return;
        }
        CurvePeaks& c = table[e];
        c.Title = s.Title;
        c.Color = s.Color;
        c.Points.reserve(m.MarkedPoints.size());
        for (std::size_t j = 0; j < m.MarkedPoints.size(); ++j) {
            const std::size_t k = m.MarkedPoints[j];
            // A mark never points past its spectrum; one that does is left out.
            if (k >= s.Points.size())
                continue;
            const int row = j < m.MarkedRows.size() ? m.MarkedRows[j] : 0;
            const SpectrumPoint p = s.Points.Point(k);
            c.Points.push_back({p.X, p.Y, row});
        }
    });
    ws.PeakTable = std::move(table);
}

std::vector<std::optional<RecordingStamp>> PeakTableStamps(const Workspace& ws) {
    std::vector<std::optional<RecordingStamp>> stamps;
    const SpectraById byId(ws.Spectra);
    for (const SpectrumMarks& m : ws.PeakMarks) {
        byId.ForEach(m.SpectrumId, [&](std::size_t position) {
            const auto found = ws.Stamps.find(ws.Spectra[position].Id);
            stamps.push_back(found == ws.Stamps.end() ? std::nullopt
                                                      : std::optional(found->second));
        });
    }
    return stamps;
}

void ClearPeakMarks(Workspace& ws) {
    ws.PeakMarks.clear();
}

void ClearPeakTable(Workspace& ws) {
    ws.PeakTable.clear();
}

void ClearSpectra(Workspace& ws) {
    ws.Spectra.clear();
    ws.NextSpectrumId = 0;
    ws.Stats.Derived.clear();
    ws.Stamps.clear();
    ClearPeakMarks(ws);
}

void ResetAll(Workspace& ws) {
    ClearPeakTable(ws);
    ClearSpectra(ws);
    ws.LineRange = {1, ws.Lines.RowCount() - 1};
    ws.Stats.Reset();
}

std::string ToleranceNotANumberText(const std::string& typed) {
    constexpr std::size_t kShown = 40;
    const std::string shown = typed.size() > kShown ? typed.substr(0, kShown) + "…" : typed;
    return "Погрешность не изменена: \"" + shown + "\" не является числом";
}

void ChangeTolerance(Workspace& ws, Prompts& prompts) {
    const char sep = ws.WorkspaceDecimalSeparator;
    const std::string s = text::FormatShortest(ws.PeakTolerance, sep);
    const auto answer =
        prompts.InputQuery("Погрешность определения пика", "Введите используемую погрешность", s);
    if (!answer) {
        prompts.Information("Ввод отменен");
        return;
    }
    // A value the search cannot use is refused, never reported as a change.
    const std::optional<double> value = text::TryParseTypedNumber(*answer);
    if (!value) {
        prompts.Error(ToleranceNotANumberText(*answer));
        return;
    }
    if (!(*value > 0)) {
        prompts.Error("Погрешность не изменена: она должна быть больше нуля");
        return;
    }
    ws.PeakTolerance = *value;
    prompts.Information("Успешно изменено");
}

} // namespace kestrane
