// The one session all windows work on, with its undo history and its script. The windows hold
// references into state(); an undo puts the whole value back, so those stay valid, and
// changed() tells every window to show it again.
#pragma once

#include "workspace/session_runner.h"

#include <QObject>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class AppSession;
// The session a window works on: the one given, else one of its own.
AppSession& SessionOf(AppSession* given, QObject* owner);

class AppSession : public QObject {
    Q_OBJECT
public:
    explicit AppSession(QObject* parent = nullptr);

    kestrane::Session& state() { return mRunner.State(); }
    kestrane::SessionRunner& runner() { return mRunner; }

    // Runs row `id` of the command table through the session's runner: one undo step and one
    // script line (a comment when it fails), as the batch tool runs it. Throws what it throws.
    void run(std::string_view id, const std::vector<std::string>& words,
             kestrane::CommandOutput& out);
    // Tells every window to show the session again, and the menus its history.
    void announce();

    bool canUndo() const { return mRunner.CanUndo(); }
    bool canRedo() const { return mRunner.CanRedo(); }
    // The command an undo (a redo) would take back (run again), in the batch tool's words.
    std::string undoLabel() const;
    std::string redoLabel() const;
    // Runs every step of the script, its relative files taken from the working folder; stops
    // at the first failing step and throws its message with the line number.
    void runScript(const std::filesystem::path& file, kestrane::CommandOutput& out);
    void saveScript(const std::filesystem::path& file) const { mRunner.SaveScript(file); }

signals:
    // The session changed (a row, an undo, a script): every window shows it again.
    void changed();
    // The undo or redo steps changed: the menus show what they would do.
    void historyChanged();

private:
    kestrane::SessionRunner mRunner;
};
