// The main window's state: everything its commands, its chart and the other windows read.
#pragma once

#include "peaks/chooser.h"
#include "peaks/line_table.h"
#include "peaks/peak_types.h"
#include "peaks/range_drag.h"
#include "peaks/stats_table.h"
#include "spectra/spectrum.h"

#include <random>
#include <string>

namespace kestrane {

struct ActiveLineRange {
    int FirstLineRow = 1;
    int LastLineRow = 1;
};

// How dates and times inside containers are written: the user's short date and long time
// forms (strftime patterns).
struct DateTimeForms {
    std::string ShortDate = "%d.%m.%Y";
    std::string LongTime = "%H:%M:%S";
};

class Workspace {
public:
    Workspace();

    // state:
    SpectrumSet Spectra;
    int NextSpectrumId = 0;
    double PeakTolerance = 0.075;
    ActiveLineRange LineRange;
    char WorkspaceDecimalSeparator = '.';
    DateTimeForms DateTime;
    float FirstK = 1.5F;
    std::vector<SpectrumMarks> PeakMarks;
    std::vector<CurvePeaks> PeakTable;
    LineTable Lines;
    RangeDragState RangeDrag;
    StatsTable Stats; // the statistics grid; its derived columns are Stats.Derived
    std::string ChooserResult;
    ChooserControls Chooser;

    // non-property methods:
    // Gives S its id and colour and appends it to the set. ColorTrigger is red for text
    // files and black for container curves.
    Spectrum& AttachSpectrum(Spectrum S, Color ColorTrigger);
    Color RandomSeriesColor(Color c);
    void SeedRandom(unsigned seed) { random_.seed(seed); }

    // status bar panel texts:
    std::string ToleranceStatusText() const;     // "Погрешность: 0.075"
    std::string SpectrumCountStatusText() const; // "Спектров загружено: N"

private:
    std::mt19937 random_;
};

// The decimal separator of the user's locale (LC_NUMERIC), the start value of the workspace's.
char LocaleDecimalSeparator();
// The user's short date and long time forms (LC_TIME).
DateTimeForms LocaleDateTimeForms();

} // namespace kestrane
