// The main window's state: everything its commands, its chart and the other windows read.
#pragma once

#include "peaks/chooser.h"
#include "peaks/line_table.h"
#include "peaks/peak_intensity.h"
#include "peaks/peak_types.h"
#include "peaks/range_drag.h"
#include "peaks/stats_table.h"
#include "spectra/container_stamp.h"
#include "spectra/spectrum.h"
#include "text/locale_forms.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace kestrane {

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
    // Both shared with the copies undo keeps: a search or a rebuild makes new ones, and a
    // moved mark copies only its spectrum's marks.
    SharedPoints<SpectrumMarks> PeakMarks;
    SharedPoints<CurvePeaks> PeakTable;
    LineTable Lines;
    RangeDragState RangeDrag;
    StatsTable Stats; // the statistics grid; its derived columns are Stats.Derived
    std::string ChooserResult;
    ChooserControls Chooser;
    // How the peak table measures a found peak; the default is the search's own sample.
    PeakIntensitySettings PeakIntensity;
    // The recording time of container spectra, by spectrum id; shared with undo's copies.
    SharedMap<int, RecordingStamp> Stamps;

    // non-property methods:
    // The palette colours the spectra [0, Counted) of the set wear, so that one command
    // attaching many spectra scans the set once. Valid while the set only grows.
    struct PaletteUse {
        std::uint32_t Used = 0;
        std::size_t Counted = 0;
    };
    // Gives S its id and colour and appends it to the set. ColorTrigger is red for text
    // files and black for container curves.
    Spectrum& AttachSpectrum(Spectrum S, Color ColorTrigger);
    // The same for the next of several spectra attached in a row, `use` carried between them.
    Spectrum& AttachSpectrum(Spectrum S, Color ColorTrigger, PaletteUse& use);
    Color RandomSeriesColor(Color c);
    void SeedRandom(unsigned seed) { random_.seed(seed); }

    // status bar panel texts:
    std::string ToleranceStatusText() const;     // "Погрешность: 0.075"
    std::string SpectrumCountStatusText() const; // "Спектров загружено: N"

private:
    std::mt19937 random_;
};

} // namespace kestrane
