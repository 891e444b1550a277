// The headless program behind kestrane-batch: the main window's workspace, the settings
// window's coefficient table, the curves window's and the I-V window's charts, and the step
// that runs one command on them.
#pragma once

#include "batch_steps.h"
#include "curves/coefficient_settings.h"
#include "curves/curves_commands.h"
#include "fit/series_model.h"
#include "iv/iv_processing.h"
#include "scripted_prompts.h"
#include "workspace/open_commands.h"
#include "workspace/workspace.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace kestrane::cli {

class BatchSession {
public:
    // `out` takes results (status texts, fit titles), `err` notes and progress.
    BatchSession(std::ostream& out, std::ostream& err, bool quiet);

    // The program's start-up: "TableValues.txt", then "Coeffs.txt" from `folder`, both
    // optional. A file that does not read is reported on `err`, as the windows report it.
    void LoadWorkingFiles(const std::filesystem::path& folder);

    // Runs one step; throws kestrane::Error with the program's message when it fails.
    void Run(const Step& step);

    const Workspace& State() const { return ws_; }
    const fit::SeriesModel& CurvesChart() const { return curves_; }
    const fit::SeriesModel& IVChart() const { return iv_; }

private:
    void RunSpectra(const Step& step, const std::string& name);
    void RunPeaks(const Step& step, const std::string& name);
    void RunCurves(const Step& step, const std::string& name);
    void RunIV(const Step& step, const std::string& name);
    void LoadSpectra(const std::filesystem::path& file, bool container, bool replace);
    void PrintFitTitles(const fit::SeriesModel& chart, std::size_t fromIndex);
    void Note(const std::string& text);
    void Status(const std::string& text);

    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    ScriptedPrompts prompts_;
    Workspace ws_;
    SpectrumFileDialog openDialog_;
    CoefficientSettings settings_;
    fit::SeriesModel curves_;
    CurvesWindowState curvesState_;
    fit::SeriesModel iv_;
    iv::ProcessingState ivState_;
};

// Whether the file's extension asks for the container reader (".spectrs", any case).
bool IsContainerFileName(const std::filesystem::path& file);

} // namespace kestrane::cli
