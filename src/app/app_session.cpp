#include "app_session.h"

#include "error.h"
#include "workspace/session_script.h"

AppSession::AppSession(QObject* parent) : QObject(parent) {}

AppSession& SessionOf(AppSession* given, QObject* owner) {
    return given != nullptr ? *given : *new AppSession(owner);
}

void AppSession::run(std::string_view id, const std::vector<std::string>& words,
                     kestrane::CommandOutput& out) {
    mRunner.Run(id, words, out);
}

void AppSession::announce() {
    emit changed();
    emit historyChanged();
}

std::string AppSession::undoLabel() const {
    return canUndo() ? mRunner.History().UndoLabel() : std::string();
}

std::string AppSession::redoLabel() const {
    return canRedo() ? mRunner.History().RedoLabel() : std::string();
}

void AppSession::runScript(const std::filesystem::path& file, kestrane::CommandOutput& out) {
    std::vector<kestrane::ScriptStep> steps;
    try {
        steps = kestrane::ParseScript(kestrane::ReadScriptFile(file));
    } catch (const kestrane::ScriptError& e) {
        throw kestrane::Error(file.string() + ": " + e.what());
    }
    // Whatever the steps managed is shown, also when one fails.
    struct Announce {
        AppSession& Session;
        ~Announce() { Session.announce(); }
    } announce{*this};
    for (const kestrane::ScriptStep& step : steps) {
        try {
            mRunner.Run(kestrane::ResolvedInFolder(step.Call, mRunner.State().Folder), out);
        } catch (const std::exception& e) {
            throw kestrane::Error(file.string() + ": строка " + std::to_string(step.Line) + ": " +
                                  e.what());
        }
    }
}
