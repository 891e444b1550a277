// Everything the commands of all windows act on, as one value: the main window's workspace,
// the settings window's coefficients, the curves window's and the I-V window's charts with
// their state, and the working folder. Copying a session copies all of it.
#pragma once

#include "bands/band_fit.h"
#include "curves/coefficient_settings.h"
#include "curves/curves_chart_operations.h"
#include "curves/point_selection.h"
#include "fit/series_model.h"
#include "iv/energy_zero.h"
#include "iv/iv_processing.h"
#include "iv/probe_analysis.h"
#include "workspace/open_commands.h"
#include "workspace/workspace.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace kestrane {

struct Session {
    Workspace Main;
    SpectrumFileDialog OpenDialog;
    CoefficientSettings Coefficients;
    fit::SeriesModel Curves;
    CurvesWindowState CurvesState;
    PointSelection CurvesSelection; // the lines of the curves' points and those left out
    fit::SeriesModel IV;
    iv::ProcessingState IVState;
    // The I-V window's options: the derivatives' smoothing, the probe and gas, the Te range,
    // and where "Развернуть" puts zero energy.
    iv::ProbeSettings Probe;
    iv::EnergyZero IVEnergyZero = iv::EnergyZero::LastNonNegative;
    // The last whole-band fit of every spectrum (band-fit), shared with the copies undo keeps.
    std::shared_ptr<const std::vector<bands::BandFitResult>> BandFits;
    // band-populations: each v′ of a band fit has a free population instead of Tvib.
    bool BandFreePopulations = false;
    // Where the working files (TableValues.txt, Coeffs.txt) are read at start and written at
    // exit.
    std::filesystem::path Folder = ".";
};

inline constexpr const char* kLineTableFileName = "TableValues.txt";
inline constexpr const char* kCoefficientsFileName = "Coeffs.txt";

} // namespace kestrane
