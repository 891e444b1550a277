// The session of all windows with its undo history and its script: the one place where a
// command of the table runs for a window or the batch tool.
//
// The windows keep one SessionRunner, run every command with Run() (its arguments resolved:
// the file a dialog chose, the typed value, the picked row) and read the state from State().
// Undo and redo are the table's "undo" and "redo" rows, so they go through Run() too and
// appear in the script as they happened.
#pragma once

#include "workspace/command_table.h"
#include "workspace/session.h"
#include "workspace/session_history.h"
#include "workspace/session_script.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

class SessionRunner {
public:
    SessionRunner() = default;
    explicit SessionRunner(std::size_t undoLimit) : history_(undoLimit) {}

    Session& State() { return session_; }
    const Session& State() const { return session_; }

    // Runs the call as RunCommand does. A command that changes the session leaves one undo
    // step and forgets the redo steps; every call goes to the script. A command that fails
    // leaves the session as it was, with no undo step and a comment in the script, unless its
    // row keeps the work it did before the error (KeepsWorkOnFailure, and no Refusal): then
    // that work stays with an undo step, and the script holds "failed ID ..." so that a replay
    // fails the same way and goes on. Throws what the command throws, except for a call that
    // Fails (a recorded failure replayed); that one throws only when it does not fail.
    void Run(const CommandCall& call, CommandOutput& out);
    // MakeCall(id, words), then Run; throws CommandUsageError for a malformed call.
    void Run(std::string_view id, const std::vector<std::string>& words, CommandOutput& out);

    // The "undo" and "redo" rows; false when there was nothing to undo (redo).
    bool Undo(CommandOutput& out);
    bool Redo(CommandOutput& out);
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }

    SessionHistory& History() { return history_; }
    const SessionHistory& History() const { return history_; }
    ScriptRecorder& Script() { return script_; }
    const ScriptRecorder& Script() const { return script_; }
    // The recorded script with its header, file names relative to the working folder.
    std::string ScriptText() const;
    void SaveScript(const std::filesystem::path& file) const;

private:
    Session session_;
    SessionHistory history_;
    ScriptRecorder script_;
};

} // namespace kestrane
