// The headless program behind kestrane-batch: one session of every window's state, and the
// step that runs one command of the table on it.
#pragma once

#include "batch_steps.h"
#include "workspace/command_table.h"
#include "workspace/session.h"
#include "workspace/session_runner.h"

#include <filesystem>
#include <ostream>

namespace kestrane::cli {

class BatchSession : public CommandOutput {
public:
    // `out` takes results (status texts, fit titles), `err` notes and progress.
    BatchSession(std::ostream& out, std::ostream& err, bool quiet);

    // The program's start-up: a write into `folder` that a kill interrupted is undone, then
    // "TableValues.txt", then "Coeffs.txt" from `folder`, both optional. A file that does not
    // read, or holds more than is read, is reported on `err`, as the windows report it.
    void LoadWorkingFiles(const std::filesystem::path& folder);

    // Runs one step as the windows do (undo steps, the script); throws kestrane::Error with
    // the program's message when it fails.
    void Run(const Step& step);

    const Session& State() const { return runner_.State(); }
    const SessionRunner& Runner() const { return runner_; }

    // CommandOutput:
    void Status(const std::string& text) override;
    void Result(const std::string& text) override;
    void Note(const std::string& text) override;
    void Warning(const std::string& text) override;
    std::function<void(double)> Progress() override;
    void ProgressDone() override;

private:
    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    bool progressShown_ = false;
    SessionRunner runner_;
};

// make-examples: writes the example data set into the folder given.
void RunMakeExamples(CommandContext& context);

} // namespace kestrane::cli
