#include "app_session.h"

#include "error.h"

#include "text/atomic_file.h"
#include "workspace/session_script.h"
#include <algorithm>

std::optional<std::string> RecordingPrompts::InputQuery(const std::string& caption,
                                                        const std::string& prompt,
                                                        const std::string& initial) {
    std::optional<std::string> text = mInner.InputQuery(caption, prompt, initial);
    if (text) {
        mAnswers.Words.push_back(*text);
    } else {
        mAnswers.Cancelled = true;
    }
    return text;
}

std::optional<kestrane::FileChoice>
RecordingPrompts::keep(std::optional<kestrane::FileChoice> choice) {
    if (choice) {
        mAnswers.Words.push_back(choice->Path);
        mAnswers.FilterIndex = choice->FilterIndex;
    } else {
        mAnswers.Cancelled = true;
    }
    return choice;
}

std::optional<kestrane::FileChoice>
RecordingPrompts::OpenFile(const kestrane::FileDialogSpec& dialog) {
    return keep(mInner.OpenFile(dialog));
}

std::optional<kestrane::FileChoice>
RecordingPrompts::SaveFile(const kestrane::FileDialogSpec& dialog) {
    return keep(mInner.SaveFile(dialog));
}

std::optional<std::string> RecordingPrompts::ChooseFolder(const std::string& caption) {
    std::optional<std::string> folder = mInner.ChooseFolder(caption);
    if (folder) {
        mAnswers.Words.push_back(*folder);
    } else {
        mAnswers.Cancelled = true;
    }
    return folder;
}

AppSession::AppSession(QObject* parent) : QObject(parent) {}

AppSession& SessionOf(AppSession* given, QObject* owner) {
    return given != nullptr ? *given : *new AppSession(owner);
}

void AppSession::recorded(kestrane::Session before, const std::vector<kestrane::CommandCall>& calls,
                          const std::optional<std::string>& failure) {
    const std::filesystem::path& folder = mRunner.State().Folder;
    const auto changes = [](const kestrane::CommandCall& c) { return c.Def->ChangesSession; };
    if (std::any_of(calls.begin(), calls.end(), changes)) {
        mRunner.History().Push(std::move(before), kestrane::ScriptLineText(calls.front()));
    }
    for (const kestrane::CommandCall& call : calls) {
        if (failure) {
            mRunner.Script().AddFailed(call, folder, *failure);
        } else {
            mRunner.Script().Add(call, folder);
        }
    }
    emit historyChanged();
}

void AppSession::recordedSetting(const kestrane::CommandCall& call) {
    mRunner.Script().Add(call, mRunner.State().Folder);
}

namespace {
// Steps no batch command makes carry this mark: their undo and redo stay out of the script,
// which does not hold them either.
constexpr std::string_view kEditMark = "# ";
bool IsEdit(const std::string& label) {
    return label.starts_with(kEditMark);
}
} // namespace

void AppSession::recordedEdit(kestrane::Session before, std::string label) {
    mRunner.History().Push(std::move(before), std::string(kEditMark) + label);
    emit historyChanged();
}

void AppSession::run(std::string_view id, const std::vector<std::string>& words,
                     kestrane::CommandOutput& out) {
    // The history changed whether the row ran or failed (a failed row keeps its step too).
    struct Announce {
        AppSession& session;
        ~Announce() { emit session.historyChanged(); }
    } announce{*this};
    mRunner.Run(id, words, out);
}

std::string AppSession::undoLabel() const {
    return canUndo() ? mRunner.History().UndoLabel() : std::string();
}

std::string AppSession::redoLabel() const {
    return canRedo() ? mRunner.History().RedoLabel() : std::string();
}

void AppSession::undo(kestrane::CommandOutput& out) {
    step(true, out);
}

void AppSession::redo(kestrane::CommandOutput& out) {
    step(false, out);
}

void AppSession::step(bool back, kestrane::CommandOutput& out) {
    kestrane::SessionHistory& history = mRunner.History();
    if (!(back ? history.CanUndo() : history.CanRedo())) {
        return;
    }
    if (IsEdit(back ? history.UndoLabel() : history.RedoLabel())) {
        back ? history.Undo(mRunner.State()) : history.Redo(mRunner.State());
    } else {
        back ? mRunner.Undo(out) : mRunner.Redo(out);
    }
    emit changed();
    emit historyChanged();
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
        AppSession& session;
        ~Announce() {
            emit session.changed();
            emit session.historyChanged();
        }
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
