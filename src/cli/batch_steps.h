// The batch tool's command language: the table of commands with their arguments and help,
// and the parsing of a command line into the ordered steps that the session runs.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::cli {

// Exit statuses of kestrane-batch.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStepFailed = 1; // a step failed; the steps before it took effect
inline constexpr int kExitUsage = 2;      // the command line is wrong; nothing ran

struct CommandInfo {
    std::string_view Name;
    // One letter per argument: 'p' a path, 'n' a number with ".", 'i' a whole number.
    std::string_view ArgKinds;
    std::string_view ArgNames;
    std::string_view Group;
    std::string_view Help;
    std::string_view Example;
};

const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(std::string_view name);

struct Step {
    const CommandInfo* Command = nullptr;
    std::vector<std::string> Args;
    std::vector<double> Numbers; // the 'n' and 'i' arguments in order
    // The step as typed, for messages.
    std::string Text() const;
};

// A command line that cannot be run: unknown command, missing or malformed argument.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits the words after the options into steps; throws UsageError.
std::vector<Step> ParseSteps(const std::vector<std::string>& words);

// The commands section of --help.
std::string CommandsHelp();

} // namespace kestrane::cli
