// The batch tool's session: each step calls the same core commands as the window it comes
// from, in the order those windows' handlers do.
#include "batch_session.h"

#include "curves/curves_export.h"
#include "curves/temperature_curves.h"
#include "error.h"
#include "examples_generator.h"
#include "iv/iv_files.h"
#include "peaks/chooser.h"
#include "peaks/exports.h"
#include "peaks/line_table.h"
#include "peaks/peak_commands.h"
#include "peaks/stats_commands.h"
#include "peaks/stats_compute.h"
#include "text/number_format.h"
#include "workspace/open_commands.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane::cli {

namespace {

void RequireFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        throw Error(file.string() + ": no such file");
    }
}

void RequireFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw Error(folder.string() + ": no such folder");
    }
}

int WholeArg(const Step& step, std::size_t i) {
    return static_cast<int>(step.Numbers.at(i));
}

} // namespace

bool IsContainerFileName(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".spectrs";
}

BatchSession::BatchSession(std::ostream& out, std::ostream& err, bool quiet)
    : out_(out), err_(err), quiet_(quiet) {
    // Colours beyond the palette are random in the windows; a batch run repeats itself.
    ws_.SeedRandom(1);
    settings_.Create(fs::path(), ws_.FirstK, ws_.WorkspaceDecimalSeparator);
}

void BatchSession::LoadWorkingFiles(const fs::path& folder) {
    const fs::path lines = folder / "TableValues.txt";
    const LineTableLoad load = LoadLineTable(lines, ws_);
    if (!load.Ok) {
        err_ << "kestrane-batch: " << lines.string() << ": " << load.Message << "\n";
    }
    settings_.Create(folder / "Coeffs.txt", ws_.FirstK, ws_.WorkspaceDecimalSeparator);
    if (settings_.LoadError()) {
        err_ << "kestrane-batch: " << (folder / "Coeffs.txt").string() << ": "
             << *settings_.LoadError() << "\n";
    }
}

void BatchSession::Note(const std::string& text) {
    if (!quiet_) {
        err_ << text << "\n";
    }
}

void BatchSession::Status(const std::string& text) {
    if (!quiet_) {
        out_ << text << "\n";
    }
}

void BatchSession::PrintFitTitles(const fit::SeriesModel& chart, std::size_t fromIndex) {
    for (std::size_t i = fromIndex; i < chart.Items.size(); ++i) {
        if (chart.Items[i].Kind == fit::SeriesKind::FastLine) {
            out_ << chart.Items[i].Title << "\n";
        }
    }
}

void BatchSession::Run(const Step& step) {
    prompts_.Forget();
    const std::string name(step.Command->Name);
    const std::string_view group = step.Command->Group;
    if (group == "Working files" || group == "Spectra") {
        RunSpectra(step, name);
    } else if (group == "Peaks" || group == "Statistics" || group == "Exports") {
        RunPeaks(step, name);
    } else if (group == "Temperature curves") {
        RunCurves(step, name);
    } else if (group == "I-V") {
        RunIV(step, name);
    } else if (name == "make-examples") {
        const fs::path folder = step.Args[0];
        fs::create_directories(folder);
        WriteExamples(folder);
        Note("examples written to " + folder.string());
    }
    for (const std::string& message : prompts_.TakeMessages()) {
        Note(message);
    }
}

void BatchSession::LoadSpectra(const fs::path& file, bool container, bool replace) {
    RequireFile(file);
    prompts_.AnswerFile(file.string(), container ? 2 : 1);
    std::string countStatus = ws_.SpectrumCountStatusText();
    if (replace) {
        OpenSpectrumFile(ws_, prompts_, openDialog_, countStatus);
    } else {
        AddSpectrumFile(ws_, prompts_, openDialog_, countStatus);
    }
    Status(countStatus);
}

void BatchSession::RunSpectra(const Step& step, const std::string& name) {
    if (name == "lines") {
        RequireFile(step.Args[0]);
        const LineTableLoad load = LoadLineTable(step.Args[0], ws_);
        if (!load.Ok) {
            throw Error(step.Args[0] + ": " + load.Message);
        }
        Note(std::to_string(load.LinesRead) + " lines");
    } else if (name == "coeffs") {
        RequireFile(step.Args[0]);
        settings_.Create(step.Args[0], ws_.FirstK, ws_.WorkspaceDecimalSeparator);
        if (settings_.LoadError()) {
            throw Error(step.Args[0] + ": " + *settings_.LoadError());
        }
    } else if (name == "clear") {
        ClearSpectra(ws_);
        Status(ws_.SpectrumCountStatusText());
    } else if (name == "reset") {
        ResetAll(ws_);
        Status(ws_.SpectrumCountStatusText());
    } else {
        const bool replace = name.starts_with("open");
        const fs::path file = step.Args[0];
        bool container = IsContainerFileName(file);
        if (name.ends_with("-txt")) {
            container = false;
        } else if (name.ends_with("-spectrs")) {
            container = true;
        }
        LoadSpectra(file, container, replace);
    }
}

void BatchSession::RunPeaks(const Step& step, const std::string& name) {
    const char sep = ws_.WorkspaceDecimalSeparator;
    if (name == "tolerance") {
        prompts_.AnswerInput(text::FormatShortest(step.Numbers[0], sep));
        ChangeTolerance(ws_, prompts_);
        prompts_.TakeMessages();
        Status(ws_.ToleranceStatusText());
    } else if (name == "range") {
        const int a = WholeArg(step, 0);
        const int b = WholeArg(step, 1);
        const int last = ws_.Lines.RowCount() - 1;
        if (!ws_.Lines.IsDataRow(a) || !ws_.Lines.IsDataRow(b) || a == b) {
            throw Error("two different rows between 1 and " + std::to_string(last) + " are needed");
        }
        ws_.LineRange = {std::min(a, b), std::max(a, b)};
        SearchPeaks(ws_);
    } else if (name == "search") {
        SearchPeaks(ws_);
    } else if (name == "stats-sort") {
        SortStats(ws_);
    } else if (ws_.PeakTable.empty()) {
        // Every remaining command works on the peak table; the windows would do nothing.
        throw Error(kNoPeakDataText);
    } else if (name == "stats-pick") {
        const std::vector<std::string> offered = FillLineCombo(ws_.LineRange);
        const std::string entry = step.Args[0];
        if (std::find(offered.begin(), offered.end(), entry) == offered.end()) {
            throw Error("line " + entry + " is not in the active range " +
                        std::to_string(ws_.LineRange.FirstLineRow) + ".." +
                        std::to_string(ws_.LineRange.LastLineRow));
        }
        StatsComboExit(ws_, entry);
    } else if (name == "stats-ratio" || name == "stats-average") {
        const int count = static_cast<int>(ws_.PeakTable.size());
        ChooserShow(ws_.Chooser, count);
        ws_.Chooser.FunctionChecked = name == "stats-average";
        if (!ws_.Chooser.FunctionChecked) {
            const int a = WholeArg(step, 1);
            const int b = WholeArg(step, 2);
            if (a < 1 || a > count || b < 1 || b > count) {
                throw Error("spectrum columns run from 1 to " + std::to_string(count));
            }
            ws_.Chooser.Coeff = step.Numbers[0];
            ws_.Chooser.OneIndex = a - 1;
            ws_.Chooser.TwoIndex = b - 1;
        }
        ws_.ChooserResult = ChooserDefinition(ws_.Chooser, sep).value_or("");
        AddStatsColumn(ws_, prompts_, true);
    } else {
        prompts_.AnswerFile(step.Args[0]);
        if (name == "export-peaks") {
            ExportPeaks(ws_, prompts_);
        } else if (name == "export-peaks-origin") {
            ExportPeaksForOrigin(ws_, prompts_);
        } else {
            ExportStats(ws_, prompts_);
        }
        Note("written " + step.Args[0]);
    }
}

void BatchSession::RunCurves(const Step& step, const std::string& name) {
    const char sep = ws_.WorkspaceDecimalSeparator;
    if (name == "curves") {
        if (!CalculateTemperatureCurves(curves_, ws_, settings_.Table(), prompts_)) {
            prompts_.TakeMessages();
            throw Error(kNoPeakDataText);
        }
        return;
    }
    if (name == "fit-clear") {
        ClearAllFits(curves_);
        return;
    }
    if (curves_.Empty()) {
        throw Error("there are no temperature curves (run curves first)");
    }
    if (name == "export-curves") {
        prompts_.AnswerFile(step.Args[0]);
        ExportCurves(curves_, prompts_);
        Note("written " + step.Args[0]);
        return;
    }
    FitCommandResult result;
    if (name == "groups") {
        const RangesDialogResult dialog =
            ApplyGroupRanges(curvesState_, curves_, {WholeArg(step, 0), WholeArg(step, 1)},
                             {WholeArg(step, 2), WholeArg(step, 3)}, sep);
        if (!dialog.Accepted) {
            throw Error(kRangesRejectedText);
        }
        Note(kRangesChangedText);
        if (!dialog.Error.empty()) {
            throw Error(dialog.Error);
        }
        result = dialog.Processing;
    } else if (name == "fit-standard") {
        result = StandardProcessing(curves_, curvesState_, sep);
    } else if (name == "fit-hot") {
        result = ProcessHotGroup(curves_, curvesState_, sep);
    } else {
        result = ProcessWholeCurves(curves_, sep);
    }
    const std::size_t first = curves_.Items.size() - static_cast<std::size_t>(result.LinesAdded);
    PrintFitTitles(curves_, first);
    if (!result.Problem.empty()) {
        throw Error(result.Problem);
    }
}

void BatchSession::RunIV(const Step& step, const std::string& name) {
    const char sep = ws_.WorkspaceDecimalSeparator;
    if (name == "iv-process") {
        RequireFile(step.Args[0]);
        iv::ClearProcessedBeforeLoad(iv_, ivState_, false);
        iv::ProgressCallback progress;
        if (!quiet_ && isatty(STDERR_FILENO) != 0) {
            progress = [this, last = -1](double done) mutable {
                const int percent = static_cast<int>(done * 100);
                if (percent / 10 != last / 10) {
                    last = percent;
                    err_ << "\r  " << percent << " %" << std::flush;
                }
            };
        }
        iv::ProcessRawFile(iv_, step.Args[0], sep, progress);
        if (progress) {
            err_ << "\r       \r" << std::flush;
        }
        ivState_.ProcessingStage = iv::kStageNone;
        Note("written " + iv::FilteredFileName(step.Args[0]).string());
        return;
    }
    if (name == "iv-add") {
        RequireFile(step.Args[0]);
        iv::ClearProcessedBeforeLoad(iv_, ivState_, true);
        iv::OpenProcessedFile(iv_, step.Args[0], sep);
        return;
    }
    if (name == "iv-clear") {
        iv_.Clear();
        return;
    }
    if (iv_.Empty()) {
        throw Error("the I-V chart has no curve");
    }
    if (name == "iv-fit") {
        iv::FitAllCurves(iv_, ivState_, sep);
        PrintFitTitles(iv_, 0);
    } else if (name == "iv-diff1" || name == "iv-diff2") {
        iv::DifferentiateAll(iv_, ivState_, name == "iv-diff1" ? 1 : 2);
    } else if (name == "iv-mirror") {
        if (!iv::MirrorAll(iv_, ivState_)) {
            throw Error("only the second derivative can be mirrored (iv-diff2 first)");
        }
    } else if (name == "iv-compare") {
        if (!iv::CompareWithTheory(iv_, ivState_)) {
            throw Error("only a mirrored curve can be compared (iv-mirror first)");
        }
    } else if (name == "iv-trim") {
        // The markers are shown and placed at the two X values.
        ivState_.ShowCutoffs = true;
        iv::TrimAll(iv_, ivState_, step.Numbers[0], step.Numbers[1]);
    } else {
        RequireFolder(step.Args[0]);
        prompts_.AnswerFolder(step.Args[0]);
        iv::SaveSeriesAsCSV(iv_, name == "iv-save-ch" ? "_CH" : "_SVD", prompts_);
        Note("written " + std::to_string(iv_.Count()) + " files to " + step.Args[0]);
    }
}

} // namespace kestrane::cli
