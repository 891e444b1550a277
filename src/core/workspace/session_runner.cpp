#include "workspace/session_runner.h"

#include "error.h"

#include <optional>

namespace kestrane {

void SessionRunner::Run(const CommandCall& call, CommandOutput& out) {
    if (call.Def == nullptr) {
        throw Error("no command to run");
    }
    // Files are named relative to the folder the session worked in when the command ran.
    const std::filesystem::path folder = session_.Folder;
    const bool changes = call.Def->ChangesSession;
    // A copy shares every spectrum's and series' points: it costs the small state only.
    std::optional<Session> before;
    if (changes) {
        before.emplace(session_);
    }
    // A failed command is a comment in the script, so the undo or redo of its step is one too:
    // a replay has no such step to take.
    const bool ofFailed = (call.Def->Id == "undo" && history_.UndoIsOfFailed()) ||
                          (call.Def->Id == "redo" && history_.RedoIsOfFailed());
    try {
        RunCommand(session_, call, out, &history_);
    } catch (const std::exception& e) {
        if (changes) {
            history_.Push(std::move(*before), ScriptLineText(call), true);
        }
        script_.AddFailed(call, folder, e.what());
        throw;
    }
    if (changes) {
        history_.Push(std::move(*before), ScriptLineText(call));
    }
    if (ofFailed) {
        script_.AddComment(ScriptLineText(call) + " -- of a failed step");
    } else {
        script_.Add(call, folder);
    }
}

void SessionRunner::Run(std::string_view id, const std::vector<std::string>& words,
                        CommandOutput& out) {
    Run(MakeCall(id, words), out);
}

bool SessionRunner::Undo(CommandOutput& out) {
    if (!history_.CanUndo()) {
        return false;
    }
    Run("undo", {}, out);
    return true;
}

bool SessionRunner::Redo(CommandOutput& out) {
    if (!history_.CanRedo()) {
        return false;
    }
    Run("redo", {}, out);
    return true;
}

std::string SessionRunner::ScriptText() const {
    return script_.Text(ScriptDateNow(), session_.Folder);
}

void SessionRunner::SaveScript(const std::filesystem::path& file) const {
    script_.Save(file, ScriptDateNow(), session_.Folder);
}

} // namespace kestrane
