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
    try {
        RunCommand(session_, call, out, &history_);
    } catch (const std::exception& e) {
        const bool refused = dynamic_cast<const Refusal*>(&e) != nullptr;
        if (changes && call.Def->KeepsWorkOnFailure && !refused) {
            // Its work up to the error stays, as in the windows: an undo step, and a script
            // step that fails the same way on replay.
            history_.Push(std::move(*before), ScriptLineText(call));
            script_.AddFailedPart(call, folder, e.what());
        } else {
            // Nothing of it stays: no undo step, and only a comment in the script.
            if (changes) {
                session_ = std::move(*before);
            }
            script_.AddFailed(call, folder, e.what());
        }
        if (call.Fails) {
            // The failure the script recorded: the replay goes on, as the session did.
            out.Note(call.Text() + ": " + e.what());
            return;
        }
        throw;
    }
    if (changes) {
        history_.Push(std::move(*before), ScriptLineText(call));
    }
    script_.Add(call, folder);
    if (call.Fails) {
        throw Error("шаг сценария \"" + ScriptLineText(call) +
                    "\" не выполнился при записи, а сейчас выполнился: файлы не те, что были");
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
