// The batch tool's session: every step runs the command table's row of its name.
#include "batch_session.h"

#include "examples_generator.h"
#include "text/atomic_file.h"
#include "workspace/spectrum_loading.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane::cli {

BatchSession::BatchSession(std::ostream& out, std::ostream& err, bool quiet)
    : out_(out), err_(err), quiet_(quiet) {
    // Colours beyond the palette are random in the windows; a batch run repeats itself.
    Session& session = runner_.State();
    // Seeding with the fixed value 1 makes every batch run draw the same sequence.
    session.Main.SeedRandom(1);
    // An empty path gives the session a coefficient table built from Main's defaults, so steps can
    // run even when LoadWorkingFiles is never called.
    session.Coefficients.Create(fs::path(), session.Main.FirstK,
                                session.Main.WorkspaceDecimalSeparator);
}

void BatchSession::LoadWorkingFiles(const fs::path& folder) {
    Session& session_ = runner_.State();
    session_.Folder = folder;
    // Interrupted writes are undone before either table is read, so the loads below see the
    // restored files; each restored file becomes one warning on err.
    for (const std::string& restored : text::RestoreInterruptedWrites(folder)) {
        Warning(restored);
    }
    const fs::path lines = folder / kLineTableFileName;
    const LineTableLoad load = LoadLineTable(lines, session_.Main);
    // A line table that fails to load is only reported; the coefficients are still loaded after
    // it.
    if (!load.Ok) {
        err_ << "kestrane-batch: " << lines.string() << ": " << load.Message << "\n";
    }
    const fs::path coefficients = folder / kCoefficientsFileName;
    // Replaces the empty-path table made in the constructor with one read from the folder.
    session_.Coefficients.Create(coefficients, session_.Main.FirstK,
                                 session_.Main.WorkspaceDecimalSeparator);
    if (session_.Coefficients.LoadError()) {
        err_ << "kestrane-batch: " << coefficients.string() << ": "
             << *session_.Coefficients.LoadError() << "\n";
    }
    if (session_.Coefficients.SourceHoldsMore()) {
        Warning(coefficients.string() + ": строк в файле больше, чем указано в его первой "
                                        "строке; лишние строки не прочитаны");
    }
}

void BatchSession::Run(const Step& step) {
    // Passes this session as the output, so the runner's status texts, warnings and progress reach
    // the streams below.
    runner_.Run(step, *this);
}

void BatchSession::Status(const std::string& text) {
    // Quiet suppresses status texts and notes, never results or warnings.
    if (!quiet_) {
        out_ << text << "\n";
    }
}

void BatchSession::Result(const std::string& text) {
    out_ << text << "\n";
}

void BatchSession::Note(const std::string& text) {
    if (!quiet_) {
        err_ << text << "\n";
    }
}

void BatchSession::Warning(const std::string& text) {
    err_ << "kestrane-batch: предупреждение: " << text << "\n";
}

std::function<void(double)> BatchSession::Progress() {
    // Progress is drawn only when not quiet and standard error is a terminal; the empty function
    // returned otherwise reports nothing.
    progressShown_ = !quiet_ && isatty(STDERR_FILENO) != 0;
    if (!progressShown_) {
        return {};
    }
    return [this, last = -1](double done) mutable {
        const int percent = static_cast<int>(done * 100);
        // Prints only when the tens digit changes. Integer division truncates, so -1/10 is 0: with
        // last at -1, 0 % and 5 % print nothing, and 10 % is the first line shown.
        if (percent / 10 != last / 10) {
            last = percent;
            err_ << "\r  " << percent << " %" << std::flush;
        }
    };
}

void BatchSession::ProgressDone() {
    if (progressShown_) {
        // Seven spaces cover the widest line, "  100 %", and the second carriage return leaves the
        // cursor at column 0.
        err_ << "\r       \r" << std::flush;
        progressShown_ = false;
    }
}

void RunMakeExamples(CommandContext& context) {
    // Word 0 is the DIR argument; the folder is created first because WriteExamples requires it to
    // exist.
    const fs::path folder = context.Word(0);
    fs::create_directories(folder);
    for (const ExampleBackup& kept : WriteExamples(folder)) {
        context.Out.Warning("файл " + kept.File.string() +
                            " заменён примером; прежний сохранён как " +
                            kept.Backup.filename().string());
    }
    context.Out.Note("примеры записаны в папку " + folder.string());
}

} // namespace kestrane::cli
