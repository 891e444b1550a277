// The domain operations of the temperature-curves window on its chart model (the command rows
// that run them live in the workspace): the three least-squares processings, clearing and
// removing series, the group ranges dialog's rule and the tracing text.
#pragma once

#include "fit/line_fit.h"
#include "fit/series_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// Point numbers from 1, inclusive.
struct GroupRange {
    int From = 1;
    int To = 1;
    bool operator==(const GroupRange&) const = default;
};

inline constexpr std::uint8_t kStandardFitTag = 12; // two lines per curve
inline constexpr std::uint8_t kHotFitTag = 3;
inline constexpr std::uint8_t kVisibleFitTag = 9; // whole-curve fits

// The spin edits of the ranges dialog take whole numbers in this range.
inline constexpr int kGroupSpinMin = 1;
inline constexpr int kGroupSpinMax = 50;

inline constexpr const char* kFixRangesText = "Исправьте диапазоны";
inline constexpr const char* kRangesChangedText = "Диапазоны изменены";
inline constexpr const char* kRangesRejectedText = "Ввод отменен или данные не годятся";

struct CurvesWindowState {
    GroupRange ColdGroup{1, 9};
    GroupRange HotGroup{10, 23};
    bool CurveTraceValues = false;
};

// What a processing command leaves for the window to show.
struct FitCommandResult {
    int LinesAdded = 0;
    // kFixRangesText when a group did not fit a curve (shown as an error box); else empty.
    std::string Problem;
};

// Per chart series, per point: whether the point is left out of the fits. Series or points
// past its end are kept; empty leaves every point in.
using PointsLeftOut = std::vector<std::vector<bool>>;

// The legend title of a fit line: prefix, then 1/A = −1/Slope, B and the error in the general
// form with 4 digits. Throws kestrane::Error "Floating point division by zero" for a zero
// slope.
std::string FitTitle(std::string_view prefix, const fit::FittedLine& fit, char separator);

// "Стандартная обработка МНК": replaces the lines tagged 12 by a cold-group and a hot-group
// line per curve. A group that does not fit a curve stops the command there with
// kFixRangesText; a zero slope stops it by throwing. Lines added before a stop stay.
FitCommandResult StandardProcessing(fit::SeriesModel& chart, const CurvesWindowState& state,
                                    char separator, const PointsLeftOut& leftOut = {});
// "Обработать горячую группу": likewise, one hot-group line per curve, tag 3.
FitCommandResult ProcessHotGroup(fit::SeriesModel& chart, const CurvesWindowState& state,
                                 char separator, const PointsLeftOut& leftOut = {});
// "Обработать МНК видимое": one line over each whole curve, tag 9. A curve without points
// gets no line.
FitCommandResult ProcessWholeCurves(fit::SeriesModel& chart, char separator,
                                    const PointsLeftOut& leftOut = {});
// "Очистить все МНК".
void ClearAllFits(fit::SeriesModel& chart);
// A right click on a series; false when there is no such series.
bool RemoveSeries(fit::SeriesModel& chart, int index);

// The ranges dialog's OK rule: both groups ordered, inside the spin edits' range and within
// the first series' points. A chart without series accepts nothing.
bool AcceptGroupRanges(GroupRange cold, GroupRange hot, const fit::SeriesModel& chart);

struct RangesDialogResult {
    bool Accepted = false;
    FitCommandResult Processing; // of the standard processing run on acceptance
    std::string Error;           // an error that stopped that processing
};
// The dialog's OK: on acceptance stores the groups and runs the standard processing at once; the
// dialog closes with OK even when that processing stops. Not accepted: nothing changes.
RangesDialogResult ApplyGroupRanges(CurvesWindowState& state, fit::SeriesModel& chart,
                                    GroupRange cold, GroupRange hot, char separator,
                                    const PointsLeftOut& leftOut = {});
// What the ranges command shows after the dialog.
std::string RangesDialogMessage(bool accepted);

// "X= <x>  Y= <y>": x with 6 and y with 4 significant digits, exponents of two digits.
std::string TraceText(double x, double y, char separator);

} // namespace kestrane
