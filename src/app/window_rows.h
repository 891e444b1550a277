// What every window does around its commands: the error box when one fails, long work off the
// GUI thread with progress, and the guard that keeps an exception inside the handler it left.
#pragma once

#include "app_session.h"
#include "workspace/prompts.h"

#include <QColor>
#include <QString>

#include <atomic>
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

// A row whose long part the user stopped with "Отмена" in its progress box. A refusal: the
// session stays as before the row, with no undo step and a comment in the script.
class RowCancelled : public kestrane::Refusal {
public:
    RowCancelled() : kestrane::Refusal("Отменено") {}
};

// Runs a GUI entry point (a menu item, a mouse or drop handler, a dialog callback, a redraw)
// so that an error ends it and the program goes on: its message goes to an error box.
void Guard(kestrane::Prompts& prompts, const std::function<void()>& handler) noexcept;

// The window side of the command table: a handler gathers what the user did into a row's words
// and runs the row here. Status texts go to the window's status bar, notes to information
// boxes, warnings and errors to boxes of their kind, long work to a progress box; afterwards
// every window shows the session again.
class WindowRows {
public:
    // Reports the fraction done, 0 to 1, from the worker thread.
    using Progress = std::function<void(double)>;

    // Without prompts the window answers with its own dialogs, which belong to it.
    WindowRows(QWidget& window, kestrane::Prompts* prompts);
    ~WindowRows();
    WindowRows(const WindowRows&) = delete;
    WindowRows& operator=(const WindowRows&) = delete;

    // The window's dialogs and message boxes.
    kestrane::Prompts& prompts() const { return *mPrompts; }
    // The session the window's rows run on.
    void setSession(AppSession* session) { mSession = session; }
    AppSession* session() const { return mSession; }
    // Where the status texts of a row go, before the window shows the session.
    void setStatus(std::function<void(const std::string&)> status) { mStatus = std::move(status); }
    // What the progress box says while a row's long part runs.
    void setBusyText(QString text) { mBusyText = std::move(text); }

    void guard(const std::function<void()>& handler) const noexcept { Guard(*mPrompts, handler); }
    // Runs row `id` of the command table with `words` through the session's runner, as the
    // batch tool would: one undo step and one script line. True when the row ran without error;
    // an error is shown in an error box. Every window shows the session afterwards.
    bool row(std::string_view id, const std::vector<std::string>& words = {}) noexcept;
    // Asks `dialog` for the file of save row `id` and runs the row with it; a cancelled dialog
    // says "Сохранение не произведено!".
    void saveRow(std::string_view id, const kestrane::FileDialogSpec& dialog);
    // Work too long for the GUI thread: it runs on a worker while the window repaints behind a
    // progress box with "Отмена" and takes no other input. An error it throws is thrown again
    // here.
    void runLong(const std::function<void(const Progress&)>& work, const QString& label);
    bool busy() const { return mBusy; }
    // "Отмена" was pressed in the progress box of the long work now running (or just ended).
    bool cancelRequested() const { return mCancel.load(); }
    // The window asked to close during long work: it closes once the work is done.
    void closeWhenIdle() { mCloseWhenIdle = true; }

private:
    QWidget& mWindow;
    std::unique_ptr<kestrane::Prompts> mOwnPrompts;
    kestrane::Prompts* mPrompts;
    AppSession* mSession = nullptr;
    std::function<void(const std::string&)> mStatus;
    QString mBusyText;
    bool mBusy = false;
    std::atomic<bool> mCancel{false};
    bool mCloseWhenIdle = false;
};
