// What every window does around its commands: the error box when one fails, long work off the
// GUI thread with progress, and the guard that keeps an exception inside the handler it left.
#pragma once

#include "workspace/prompts.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

    kestrane::Prompts& prompts() const { return *mPrompts; }
    // What shows the window's state again after every command, failed or not.
    void setRefresh(std::function<void()> refresh) { mRefresh = std::move(refresh); }

    void guard(const std::function<void()>& handler) const noexcept { Guard(*mPrompts, handler); }
    // A command: an error is shown in an error box, then the window shows the state it left.
    void run(const std::function<void()>& command) const noexcept;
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
    std::function<void()> mRefresh;
    bool mBusy = false;
    bool mCloseWhenIdle = false;
};
