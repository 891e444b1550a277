// The shared plumbing of the windows' commands.
#include "window_rows.h"

#include "qt_prompts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressDialog>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

void Guard(kestrane::Prompts& prompts, const std::function<void()>& handler) noexcept {
    // Showing the box is itself guarded: a failing dialog must not end the program either.
    try {
        try {
            handler();
        } catch (const std::exception& e) {
            prompts.Error(e.what());
        } catch (...) {
            prompts.Error("Неизвестная ошибка");
        }
    } catch (...) {
    }
}

WindowRows::WindowRows(QWidget& window, kestrane::Prompts* prompts)
    : mWindow(window), mPrompts(prompts) {
    if (mPrompts == nullptr) {
        mOwnPrompts = std::make_unique<QtPrompts>(&window);
        mPrompts = mOwnPrompts.get();
    }
}

WindowRows::~WindowRows() = default;

namespace {

// Where a row run from a window reports. The printed results are the batch tool's; the window
// shows the session instead.
class WindowOutput : public kestrane::CommandOutput {
public:
    WindowOutput(WindowRows& commands, const std::function<void(const std::string&)>& status,
                 const QString& busyText)
        : mCommands(commands), mStatus(status), mBusyText(busyText) {}
    void Status(const std::string& text) override {
        if (mStatus) {
            mStatus(text);
        }
    }
    void Result(const std::string&) override {}
    // What the batch tool tells besides (a file written, lines read) the windows leave out.
    void Note(const std::string&) override {}
    void Warning(const std::string& text) override { mCommands.prompts().Warning(text); }
    void Box(kestrane::MessageKind kind, const std::string& text) override {
        mCommands.prompts().Message(kind, text);
    }
    void Error(const std::string& text) override { mCommands.prompts().Error(text); }
    // The core reports progress between files and spectra: that is where a cancel stops it.
    std::function<void(double)> Progress() override {
        return [this](double done) {
            if (mCommands.cancelRequested()) {
                throw RowCancelled();
            }
            if (mReport != nullptr) {
                (*mReport)(done);
            }
        };
    }
    void Long(const std::function<void()>& work) override {
        mCommands.runLong(
            [&](const WindowRows::Progress& report) {
                mReport = &report;
                work();
            },
            mBusyText.isEmpty() ? QStringLiteral("Загрузка…") : mBusyText);
        mReport = nullptr;
        // Work that reports no progress runs to its end; cancelled, its result is dropped.
        if (mCommands.cancelRequested()) {
            throw RowCancelled();
        }
    }
    bool Cancelled() override { return mCommands.cancelRequested(); }

private:
    WindowRows& mCommands;
    const std::function<void(const std::string&)>& mStatus;
    const QString& mBusyText;
    const WindowRows::Progress* mReport = nullptr;
};

} // namespace

bool WindowRows::row(std::string_view id, const std::vector<std::string>& words) noexcept {
    // Every window is given the session when it is made.
    if (mSession == nullptr) {
        return false;
    }
    bool ran = false;
    guard([&] {
        WindowOutput out(*this, mStatus, mBusyText);
        try {
            mSession->run(id, words, out);
            ran = true;
        } catch (const RowCancelled& cancelled) {
            if (mStatus) {
                mStatus(cancelled.what());
            }
        }
    });
    // The error first, then every window shows what the row left, also when it failed.
    guard([this] { mSession->announce(); });
    return ran;
}

void WindowRows::saveRow(std::string_view id, const kestrane::FileDialogSpec& dialog) {
    const std::optional<kestrane::FileChoice> file = mPrompts->SaveFile(dialog);
    if (!file) {
        mPrompts->Information(kNotSaved);
        return;
    }
    row(id, {file->Path});
}

void WindowRows::runLong(const std::function<void(const Progress&)>& work, const QString& label) {
    QWidget* input = &mWindow;
    QWidget* menu = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(&mWindow)) {
        input = main->centralWidget();
        menu = main->menuBar();
    }
    QProgressDialog progress(label, QStringLiteral("Отмена"), 0, 0, &mWindow);
    progress.setObjectName(QStringLiteral("RowProgress"));
    // Modal to every window: while it shows, only its "Отмена" takes input.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    mCancel = false;
    QObject::connect(&progress, &QProgressDialog::canceled, &mWindow, [this] { mCancel = true; });
    mBusy = true;
    // Clicks held back during the work reach disabled controls and so run no command.
    if (input != nullptr) {
        input->setEnabled(false);
    }
    if (menu != nullptr) {
        menu->setEnabled(false);
    }
    std::atomic<int> percent{-1};
    std::exception_ptr error;
    std::atomic<bool> done{false};
    QEventLoop loop;
    const Progress report = [&](double fraction) {
        const int p = static_cast<int>(fraction * 100);
        if (percent.exchange(p) != p) {
            QMetaObject::invokeMethod(
                &progress,
                [&progress, p] {
                    progress.setMaximum(100);
                    progress.setValue(p);
                },
                Qt::QueuedConnection);
        }
    };
    std::thread worker([&] {
        try {
            work(report);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::wakeUp, Qt::QueuedConnection);
    });
    // No input until the box shows; then its button alone, the box being modal. The worker's
    // wake-up is always still to come, so the first pass cannot wait for ever.
    do {
        loop.processEvents(
            (progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
            QEventLoop::WaitForMoreEvents);
    } while (!done);
    worker.join();
    // Progress steps still queued must not reach the box once it is gone.
    QCoreApplication::removePostedEvents(&progress);
    if (menu != nullptr) {
        menu->setEnabled(true);
    }
    if (input != nullptr) {
        input->setEnabled(true);
    }
    mBusy = false;
    if (mCloseWhenIdle) {
        mCloseWhenIdle = false;
        QMetaObject::invokeMethod(&mWindow, &QWidget::close, Qt::QueuedConnection);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}
