// The one session all windows work on, with its undo history and its script. The windows hold
// references into State(); an undo puts the whole value back, so those stay valid, and
// changed() tells every window to show it again.
#pragma once

#include "workspace/prompts.h"
#include "workspace/session_runner.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The answers a command's dialogs got while it ran: the words of its call, in order.
struct DialogAnswers {
    std::vector<std::string> Words;
    int FilterIndex = 1; // of the last file dialog
    bool Cancelled = false;
};

// The window's prompts, passed through, with every answer kept for the command's record.
class RecordingPrompts : public kestrane::Prompts {
public:
    explicit RecordingPrompts(kestrane::Prompts& inner) : mInner(inner) {}
    void start() { mAnswers = {}; }
    DialogAnswers take() { return std::exchange(mAnswers, {}); }

    void Message(kestrane::MessageKind kind, const std::string& text) override {
        mInner.Message(kind, text);
    }
    std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                          const std::string& initial) override;
    std::optional<kestrane::FileChoice> OpenFile(const kestrane::FileDialogSpec& dialog) override;
    std::optional<kestrane::FileChoice> SaveFile(const kestrane::FileDialogSpec& dialog) override;
    std::optional<std::string> ChooseFolder(const std::string& caption) override;

private:
    std::optional<kestrane::FileChoice> keep(std::optional<kestrane::FileChoice> choice);
    kestrane::Prompts& mInner;
    DialogAnswers mAnswers;
};

class AppSession;
// The session a window works on: the one given, else one of its own.
AppSession& SessionOf(AppSession* given, QObject* owner);

class AppSession : public QObject {
    Q_OBJECT
public:
    explicit AppSession(QObject* parent = nullptr);

    kestrane::Session& state() { return mRunner.State(); }
    kestrane::SessionRunner& runner() { return mRunner; }

    // A window command has run as `call`: `before` becomes its undo step when it changes the
    // session, and the call a script line (a comment when it failed with `failure`).
    void recorded(kestrane::Session before, const std::vector<kestrane::CommandCall>& calls,
                  const std::optional<std::string>& failure);
    // A setting the session starts with that the batch tool would not (one kept from the last
    // run): a script line, no undo step.
    void recordedSetting(const kestrane::CommandCall& call);
    // A change no command of the table makes (a line-table cell, a column): undo only.
    void recordedEdit(kestrane::Session before, std::string label);

    // Runs row `id` of the command table through the session's runner: one undo step and one
    // script line (a comment when it fails), as the batch tool runs it. Throws what it throws.
    void run(std::string_view id, const std::vector<std::string>& words,
             kestrane::CommandOutput& out);

    bool canUndo() const { return mRunner.CanUndo(); }
    bool canRedo() const { return mRunner.CanRedo(); }
    // The command an undo (a redo) would take back (run again), in the batch tool's words.
    std::string undoLabel() const;
    std::string redoLabel() const;
    void undo(kestrane::CommandOutput& out);
    void redo(kestrane::CommandOutput& out);
    // Runs every step of the script, its relative files taken from the working folder; stops
    // at the first failing step and throws its message with the line number.
    void runScript(const std::filesystem::path& file, kestrane::CommandOutput& out);
    void saveScript(const std::filesystem::path& file) const { mRunner.SaveScript(file); }

signals:
    // The session was replaced (undo, redo, a script): every window shows it again.
    void changed();
    // The undo or redo steps changed: the menus show what they would do.
    void historyChanged();

private:
    void step(bool back, kestrane::CommandOutput& out);
    kestrane::SessionRunner mRunner;
};
