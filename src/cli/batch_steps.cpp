// The batch tool's step list: parsed from the command table, never from a list of its own.
#include "batch_steps.h"

#include "batch_session.h"

#include <algorithm>
#include <sstream>

namespace kestrane::cli {

// Built on the first call and kept for the whole run, so FindStepCommand can hand out pointers
// into it.
const std::vector<CommandDef>& ToolCommands() {
    static const std::vector<CommandDef> commands = {
        {"make-examples",
         "batch",
         "",
         {},
         "",
         "",
         "",
         {{ArgKind::Path, "DIR", ""}},
         "Write the synthetic example data set (band spectra, working files, probe sweeps) "
         "into DIR.",
         "make-examples examples",
         &RunMakeExamples,
         kKeepsSession},
    };
    return commands;
}

const CommandDef* FindStepCommand(std::string_view name) {
    // Window commands are searched first, so a tool command named like a window command would
    // never be found.
    if (const CommandDef* window = FindCommand(name)) {
        return window;
    }
    for (const CommandDef& c : ToolCommands()) {
        if (c.Id == name) {
            return &c;
        }
    }
    return nullptr;
}

std::vector<Step> ParseSteps(const std::vector<std::string>& words) {
    std::vector<Step> steps;
    // The index is advanced inside the body as each step consumes its name and its words.
    for (std::size_t i = 0; i < words.size();) {
        const CommandDef* command = FindStepCommand(words[i]);
        if (command == nullptr) {
            throw UsageError("неизвестная команда '" + words[i] + "' (см. --help)");
        }
        Step step;
        step.Def = command;
        ++i;
        for (const CommandArg& arg : command->Args) {
            // A command name where an argument belongs means the argument was left out; a file
            // of such a name is given as ./name.
            if (i >= words.size() || FindStepCommand(words[i]) != nullptr) {
                std::string names;
                for (const CommandArg& a : command->Args) {
                    if (!names.empty()) {
                        names += ' ';
                    }
                    names.append(a.Name);
                }
                throw UsageError(std::string(command->Id) + ": не хватает аргумента (" +
                                 std::string(command->Id) + " " + names + ")");
            }
            const std::string& word = words[i++];
            try {
                // Each accepted word is appended to both Numbers and Words, keeping the two lists
                // the same length.
                step.Numbers.push_back(ParseArgument(arg.Kind, word));
            } catch (const UsageError& e) {
                // Prefixes the command name so the message says which step's argument was
                // malformed.
                throw UsageError(std::string(command->Id) + ": " + e.what());
            }
            step.Words.push_back(word);
        }
        // A repeated last argument takes every following word of its kind that names no
        // command.
        if (!command->Args.empty() && IsRepeated(command->Args.back())) {
            // Stops at a command name or at the first word that does not parse as the argument's
            // kind; that word then starts the next step, and is rejected as an unknown command if
            // it names none.
            while (i < words.size() && FindStepCommand(words[i]) == nullptr) {
                try {
                    step.Numbers.push_back(ParseArgument(command->Args.back().Kind, words[i]));
                } catch (const UsageError&) {
                    // Here a parse failure only ends the repetition; it is not an error.
                    break;
                }
                step.Words.push_back(words[i++]);
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

namespace {

// Prints the name with its argument names, the help text, the menu path when the command has a
// caption, and the example.
void CommandHelp(std::ostream& out, const CommandDef& c) {
    out << "  " << c.Id;
    for (const CommandArg& a : c.Args) {
        out << ' ' << a.Name;
    }
    out << "\n      " << c.Help << "\n";
    if (!c.Caption.empty()) {
        out << "      window: " << MenuPath(c.Window, c.Place) << c.Caption << "\n";
    }
    out << "      e.g. " << c.Example << "\n";
}

} // namespace

std::string CommandsHelp() {
    std::ostringstream out;
    out << "Steps run in the order given; each is a command name followed by its arguments.\n"
           "Numbers take \".\" as decimal point. A file named like a command is given as "
           "./name.\n"
           "Standard output: status texts and every fit line's title; standard error: one\n"
           "progress line per step, notes and errors.\n";
    // Windows appear in the order Windows() gives, each listing its commands in table order.
    for (const WindowInfo& window : Windows()) {
        // Windows whose items only reach other windows' commands have no heading.
        if (std::none_of(Commands().begin(), Commands().end(),
                         [&](const CommandDef& c) { return c.Window == window.Id; })) {
            continue;
        }
        out << "\n" << window.Caption << " (" << window.Name << "):\n";
        for (const CommandDef& c : Commands()) {
            if (c.Window == window.Id) {
                CommandHelp(out, c);
            }
        }
    }
    // Tool commands come last, under their own heading.
    out << "\nBatch tool:\n";
    for (const CommandDef& c : ToolCommands()) {
        CommandHelp(out, c);
    }
    return out.str();
}

} // namespace kestrane::cli
