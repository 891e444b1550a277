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
    std::function<void(double)> Progress() override {
        return [this](double done) {
            if (mReport != nullptr) {
                (*mReport)(done);
            }
        };
    }
    void Long(const std::function<void()>& work) override { runLong(work, false); }
    void LongStoppable(const std::function<void()>& work) override { runLong(work, true); }
    bool Cancelled() override { return mCommands.cancelled(); }

private:
    void runLong(const std::function<void()>& work, bool stoppable) {
        mCommands.runLong(
            [&](const WindowRows::Progress& report) {
                mReport = &report;
                work();
            },
            mBusyText.isEmpty() ? QStringLiteral("Загрузка…") : mBusyText, stoppable);
        mReport = nullptr;
    }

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
        mSession->run(id, words, out);
        ran = true;
    });
    // The error first, then every window shows what the row left, also when it failed.
    guard([this] { mSession->announce(); });
    return ran;
}

void WindowRows::runLong(const std::function<void(const Progress&)>& work, const QString& label,
                         bool stoppable) {
    QWidget* input = &mWindow;
    QWidget* menu = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(&mWindow)) {
        input = main->centralWidget();
        menu = main->menuBar();
    }
    QProgressDialog progress(label, stoppable ? QStringLiteral("Отмена") : QString(), 0, 0,
                             &mWindow);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    mCancelled = false;
    if (stoppable) {
        // Without this the box would reset itself and look cancelled at 100 %.
        progress.setAutoReset(false);
        QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                         [this] { mCancelled = true; });
        // The cancel button must take clicks, and nothing else may: the box shows at once and
        // holds every window.
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.show();
    }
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
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(stoppable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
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
