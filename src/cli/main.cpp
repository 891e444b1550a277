// kestrane-batch: the workspace commands of the windows, run from the command line.
#include "batch_session.h"
#include "batch_steps.h"
#include "error.h"
#include "version.h"
#include "workspace/session_script.h"

#include <CLI/CLI.hpp>
#include <iostream>

using namespace kestrane::cli;

namespace {

// Shown in the --help footer; it describes the statuses that main returns through kExitOk,
// kExitStepFailed and kExitUsage.
constexpr const char* kExitCodesHelp =
    "\nExit status:\n"
    "  0  every step ran\n"
    "  1  a step failed: its message is on standard error; what the steps before it wrote "
    "stays\n"
    "     (with --keep-going: every step ran and at least one failed)\n"
    "  2  the command line is wrong (unknown command, missing or malformed argument); "
    "nothing ran\n";

constexpr const char* kSampleHelp =
    "\nExample (in the examples folder):\n"
    "  kestrane-batch tolerance 0.02 open band_1.txt add band_2.txt add band.spectrs search \\\n"
    "    stats-pick 3 stats-ratio 1 1 2 export-peaks out/Peaks.txt export-stats out/Stats.txt "
    "\\\n"
    "    curves fit-standard export-curves out/Curves.txt\n";

// The steps of a session script; throws UsageError "FILE: line N: ...".
std::vector<Step> ReadScript(const std::string& file) {
    // ParseScript is given FindStepCommand to resolve each line's command name, and only the Call
    // of each parsed line is kept.
    std::vector<Step> steps;
    try {
        const std::string text = kestrane::ReadScriptFile(file);
        for (kestrane::ScriptStep& step : kestrane::ParseScript(text, &FindStepCommand)) {
            steps.push_back(std::move(step.Call));
        }
    } catch (const kestrane::ScriptError& e) {
        // Rethrown as UsageError so main treats a bad script like a bad command line: it exits
        // with kExitUsage before any step runs, and the file name leads the message.
        throw UsageError(file + ": " + e.what());
    }
    return steps;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"kestrane-batch: runs Kestrane's spectrum, temperature-curve and I-V commands "
                 "without a display.\nAt start it reads TableValues.txt and Coeffs.txt from the "
                 "current folder when they exist, as the program does; only save-working-files "
                 "writes them."};
    app.set_version_flag("--version", std::string("kestrane-batch ") + kestrane::VersionText());
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "No status texts or progress, only results and errors");
    bool keepGoing = false;
    app.add_flag("-k,--keep-going", keepGoing,
                 "A failing step prints its message and the run goes on with the next step, as "
                 "the windows do; the exit status is then 1");
    std::string script;
    app.add_option("-s,--script", script,
                   "Run the steps of a session script (see docs/scripts.md) before the steps "
                   "given; file names in it are taken from the current folder, as on the "
                   "command line");
    // Everything from the first command on is the step list, negative numbers included.
    app.prefix_command();
    app.footer(std::string("\nUsage: kestrane-batch [OPTIONS] [--script FILE] COMMAND [ARGS...] "
                           "[COMMAND [ARGS...]] "
                           "...\n") +
               CommandsHelp() + kExitCodesHelp + kSampleHelp);
    // Help and version end the run through app.exit with CLI11's own status. Any other parse error
    // prints one line and returns kExitUsage, with nothing run.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "kestrane-batch: " << e.what() << "\n";
        return kExitUsage;
    }

    std::vector<Step> steps;
    try {
        // Script steps come first and the command-line steps are appended after them, so when both
        // are given the script runs before the commands.
        if (!script.empty()) {
            steps = ReadScript(script);
        }
        for (Step& step : ParseSteps(app.remaining())) {
            steps.push_back(std::move(step));
        }
    } catch (const UsageError& e) {
        std::cerr << "kestrane-batch: " << e.what() << "\n";
        return kExitUsage;
    }
    // Options alone, or a script with no steps and no commands, count as a usage error rather than
    // a silent success.
    if (steps.empty()) {
        std::cerr << "kestrane-batch: no command given (see --help)\n";
        return kExitUsage;
    }

    BatchSession session(std::cout, std::cerr, quiet);
    // The working files are loaded once, before the first step, so every step sees them.
    session.LoadWorkingFiles(".");
    int status = kExitOk;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Progress goes to standard error so that standard output carries only results. The count
        // is one-based: the second of five steps prints "[2/5] " and its text.
        if (!quiet) {
            std::cerr << "[" << i + 1 << "/" << steps.size() << "] " << steps[i].Text() << "\n";
        }
        try {
            session.Run(steps[i]);
        } catch (const std::exception& e) {
            // Standard output is flushed first so that what the step printed before it failed
            // comes out ahead of the error message when both streams share a terminal.
            std::cout.flush();
            std::cerr << "kestrane-batch: " << steps[i].Text() << ": " << e.what() << "\n";
            // Once set, the failure status stays even if later steps succeed under --keep-going.
            // Without that flag the loop stops at the first failure and later steps never run.
            status = kExitStepFailed;
            if (!keepGoing) {
                break;
            }
        }
    }
    return status;
}
