// Session scripts: the commands a session ran, one step a line in the batch tool's words,
// written by the recorder and read back by the batch tool (`kestrane-batch --script`).
//
//   # comment lines start with '#'; blank lines are skipped
//   open band_1.txt
//   iv-add "probe_1 - filtered.csv"
//
// A word holding a blank, a quote, a backslash or a control character, an empty word and one
// starting with '#' are written in double quotes, with \" \\ \n \r \t inside.
#pragma once

#include "workspace/command_table.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// A script that cannot be read; the message starts with "line N: ".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptLine {
    int Number = 0; // from 1
    std::vector<std::string> Words;
};

// The word as a script writes it: bare, or quoted when it must be.
std::string QuoteScriptWord(const std::string& word);
// The call as a script line: "id word word".
std::string ScriptLineText(const CommandCall& call);

// A script longer than this is refused unread (a device or a wrong file given as the script).
inline constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;
// The bytes of a script file. Throws ScriptError for a folder, a file that cannot be read and
// one longer than kMaxScriptBytes.
std::string ReadScriptFile(const std::filesystem::path& file);

// Splits the text into its step lines (a byte order mark, CR LF and CR alone taken), comments and
// blank lines left out. Throws ScriptError.
std::vector<ScriptLine> ReadScriptLines(std::string_view text);

// The word before a step that failed after part of its work: "failed open-txt bad.txt".
inline constexpr std::string_view kFailedStepWord = "failed";

struct ScriptStep {
    int Line = 0;
    CommandCall Call;
};
using CommandLookup = const CommandDef* (*)(std::string_view id);
// Reads every line as one call of a command `find` knows (the table by default), its words
// checked as MakeCall checks them; a line led by "failed" is a call that Fails. Throws
// ScriptError "line N: <what is wrong>".
std::vector<ScriptStep> ParseScript(std::string_view text, CommandLookup find = &FindCommand);

// Collects the calls a session runs, with their arguments as run (the dialog's file, the typed
// value, the picked row), and writes them as a script.
class ScriptRecorder {
public:
    // Adds the call. Files under `folder` (the session's working folder) are written relative
    // to it, so the script replays in a copy of that folder.
    void Add(const CommandCall& call, const std::filesystem::path& folder);
    // A call that failed and left nothing: kept as a comment, so a replay does not stop on it.
    void AddFailed(const CommandCall& call, const std::filesystem::path& folder,
                   const std::string& message);
    // A call that failed after part of its work, which stays: the comment with the message,
    // then the call led by "failed", which a replay runs expecting the same failure.
    void AddFailedPart(const CommandCall& call, const std::filesystem::path& folder,
                       const std::string& message);
    // A comment line: "# " and `text`.
    void AddComment(const std::string& text);
    void Clear() { lines_.clear(); }
    // The recorded lines, comments included, without the header.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The whole script: a header (program version, `date`, the working folder) and the lines.
    std::string Text(const std::string& date, const std::filesystem::path& folder) const;
    // Writes Text() to `file` atomically; throws kestrane::Error when it cannot.
    void Save(const std::filesystem::path& file, const std::string& date,
              const std::filesystem::path& folder) const;

private:
    std::vector<std::string> lines_;
};

// The call with its relative file arguments taken from `folder`: how a window replays a
// script against its working folder (the batch tool takes them from the current folder).
CommandCall ResolvedInFolder(const CommandCall& call, const std::filesystem::path& folder);

// Now, as the header writes it: "2026-05-04 13:07 UTC".
std::string ScriptDateNow();

// The call with its file arguments made relative to `folder` where they lie under it.
CommandCall RelativeToFolder(const CommandCall& call, const std::filesystem::path& folder);

} // namespace kestrane
