// What the row run functions of every window check before they work: a file or folder that
// is there, the peak table, the curves, the I-V curves, and the session's decimal separator.
#pragma once

#include "error.h"
#include "text/working_file.h"
#include "workspace/command_table.h"

#include <filesystem>
#include <string>

namespace kestrane::commands {

// The checks refuse: they come before a row changes anything.
inline void RequireFile(const std::filesystem::path& file) {
    try {
        text::RequireRegularFile(file);
    } catch (const Error& e) {
        throw Refusal(e.what());
    }
}

inline void RequireFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        throw Refusal(folder.string() + ": no such folder");
    }
}

inline char Separator(const CommandContext& c) {
    return c.S.Main.WorkspaceDecimalSeparator;
}

// Every statistics and peak export command works on the peak table; the windows would do
// nothing without it.
void RequirePeakTable(const CommandContext& c);
void RequireCurves(const CommandContext& c);
void RequireIVCurve(const CommandContext& c);
// The titles of the fit lines of `chart` from `fromIndex` on, as results.
void PrintFitTitles(CommandContext& c, const fit::SeriesModel& chart, std::size_t fromIndex);

} // namespace kestrane::commands
