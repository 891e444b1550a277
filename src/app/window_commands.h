// What every window does around its commands: the error box when one fails, long work off the
// GUI thread with progress, and the guard that keeps an exception inside the handler it left.
#pragma once

#include "app_session.h"
#include "workspace/prompts.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The core's colours are 0x00BBGGRR.
inline QColor ToQColor(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

inline constexpr const char* kNotSaved = "Сохранение не произведено!";

// Runs a GUI entry point (a menu item, a mouse or drop handler, a dialog callback, a redraw)
// so that an error ends it and the program goes on: its message goes to an error box.
void Guard(kestrane::Prompts& prompts, const std::function<void()>& handler) noexcept;

class WindowCommands {
public:
    // Reports the fraction done, 0 to 1, from the worker thread.
    using Progress = std::function<void(double)>;

    // Without prompts the window answers with its own dialogs, which belong to it.
    WindowCommands(QWidget& window, kestrane::Prompts* prompts);
    ~WindowCommands();
    WindowCommands(const WindowCommands&) = delete;
    WindowCommands& operator=(const WindowCommands&) = delete;

    // The window's dialogs; what they answer is kept for the record of the command asking.
    kestrane::Prompts& prompts() const { return *mRecording; }
    // The session the window's commands change and record; null leaves them unrecorded.
    void setSession(AppSession* session) { mSession = session; }
    AppSession* session() const { return mSession; }
    // What shows the window's state again after every command, failed or not.
    void setRefresh(std::function<void()> refresh) { mRefresh = std::move(refresh); }
    // Where the status texts of a row run by row() go, before the window shows the session.
    void setStatus(std::function<void(const std::string&)> status) { mStatus = std::move(status); }

    void guard(const std::function<void()>& handler) const noexcept { Guard(*mPrompts, handler); }
    // Runs row `id` of the command table with `words` through the session's runner, as the
    // batch tool would: what the handler gathered is all the window adds. Notes become
    // information boxes, an error an error box; then the window shows the session.
    void row(std::string_view id, const std::vector<std::string>& words = {}) noexcept;
    // A command: an error is shown in an error box, then the window shows the state it left.
    void run(const std::function<void()>& command) const noexcept;
    // The words of a command's call, made from what its dialogs answered.
    using Words = std::function<std::vector<std::string>(const DialogAnswers&)>;
    // A command of the table, run as run() does: `body` asks through prompts() and does what
    // the command `id` does; `words` gives the call's words (by default the answers, in
    // order). The session keeps an undo step and a script line for it, none when a dialog was
    // cancelled or the answer is no value the command takes.
    void command(std::string_view id, const std::function<void()>& body,
                 const Words& words = {}) noexcept;
    // A command the window runs to no effect where the batch step fails (a fit without
    // curves): recorded only when it `applies`.
    void commandIf(bool applies, std::string_view id, const std::function<void()>& body) noexcept {
        if (applies) {
            command(id, body);
        } else {
            run(body);
        }
    }
    // The same for a command whose id follows from the answers too ("open-txt" or
    // "open-spectrs" by the file type picked): `call` gives the id and the words.
    struct Call {
        std::string Id;
        std::vector<std::string> Words;
    };
    void command(const std::function<Call(const DialogAnswers&)>& call,
                 const std::function<void()>& body) noexcept;
    // One dialog that settles several things (the probe's area, gas and Te range): one undo
    // step, a script line per call. No calls: nothing is recorded.
    void commands(const std::function<std::vector<Call>(const DialogAnswers&)>& calls,
                  const std::function<void()>& body) noexcept;
    // The command running failed, though it told the user otherwise than by an error (an
    // information box): its script line becomes a comment, as the batch tool fails there.
    void failed(std::string message) { mFailed = std::move(message); }
    // The session the next command's undo step gives back, when the change began before the
    // command (a mark dragged, a range drawn): by default the session as the command starts.
    void startFrom(kestrane::Session before) { mStartFrom = std::move(before); }
    // A change no command of the table makes (a cell of the line table): one undo step.
    // The step is kept when `body` returns true.
    void edit(std::string label, const std::function<bool()>& body) noexcept;
    // Work too long for the GUI thread: it runs on a worker while the window repaints behind a
    // progress box and takes no input. An error it throws is thrown again here.
    void runLong(const std::function<void(const Progress&)>& work, const QString& label);
    bool busy() const { return mBusy; }
    // The window asked to close during long work: it closes once the work is done.
    void closeWhenIdle() { mCloseWhenIdle = true; }

private:
    QWidget& mWindow;
    std::unique_ptr<kestrane::Prompts> mOwnPrompts;
    kestrane::Prompts* mPrompts;
    std::unique_ptr<RecordingPrompts> mRecording;
    AppSession* mSession = nullptr;
    std::optional<kestrane::Session> mStartFrom;
    std::optional<std::string> mFailed;
    std::function<void()> mRefresh;
    std::function<void(const std::string&)> mStatus;
    bool mBusy = false;
    bool mCloseWhenIdle = false;
};
