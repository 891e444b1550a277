// The batch tool's command language: the core's command table plus the tool's own commands,
// the parsing of a command line into the ordered steps that the session runs, and the help.
#pragma once

#include "workspace/command_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrane::cli {

// Exit statuses of kestrane-batch.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStepFailed = 1; // a step failed; the steps before it took effect
inline constexpr int kExitUsage = 2;      // the command line is wrong; nothing ran

// Commands of the tool itself, beside the windows' commands; their window is "batch".
const std::vector<CommandDef>& ToolCommands();

// A window command or a tool command by its name; nullptr when there is none.
const CommandDef* FindStepCommand(std::string_view name);

using Step = CommandCall;
// A command line that cannot be run: unknown command, missing or malformed argument.
using UsageError = CommandUsageError;

// Splits the words after the options into steps; throws UsageError.
std::vector<Step> ParseSteps(const std::vector<std::string>& words);

// The commands section of --help, grouped by window.
std::string CommandsHelp();

} // namespace kestrane::cli
