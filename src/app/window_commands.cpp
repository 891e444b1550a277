// The shared plumbing of the windows' commands.
#include "window_commands.h"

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

// Standard exceptions show their message and any other throw a fixed one; the outer catch swallows
// whatever the error box itself throws, since an exception leaving a noexcept function would end
// the program.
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

// Without given prompts the window makes its own QtPrompts, held in mOwnPrompts; either way a
// RecordingPrompts wraps them, and that wrapper is what prompts() hands out.
WindowCommands::WindowCommands(QWidget& window, kestrane::Prompts* prompts)
    : mWindow(window), mPrompts(prompts) {
    if (mPrompts == nullptr) {
        mOwnPrompts = std::make_unique<QtPrompts>(&window);
        mPrompts = mOwnPrompts.get();
    }
    mRecording = std::make_unique<RecordingPrompts>(*mPrompts);
}

WindowCommands::~WindowCommands() = default;

// The refresh runs in its own guard, so a failing redraw shows its own error box and does not hide
// the command's.
void WindowCommands::run(const std::function<void()>& command) const noexcept {
    guard(command);
    if (mRefresh) {
        guard(mRefresh);
    }
}

namespace {

// Where a row run from a window reports: status texts to the window's status bar, notes to its
// information boxes; the printed results are the batch tool's, the window shows the state.
class WindowOutput : public kestrane::CommandOutput {
public:
    // Keeps a reference to the status function, so it must not outlive its WindowCommands; row()
    // makes one on the stack for a single call.
    WindowOutput(kestrane::Prompts& prompts, const std::function<void(const std::string&)>& status)
        : mPrompts(prompts), mStatus(status) {}
    void Status(const std::string& text) override {
        if (mStatus) {
            mStatus(text);
        }
    }
    // Results are dropped: the window shows the state instead.
    void Result(const std::string&) override {}
    void Note(const std::string& text) override { mPrompts.Information(text); }

private:
    kestrane::Prompts& mPrompts;
    const std::function<void(const std::string&)>& mStatus;
};

} // namespace

// Without a session nothing runs, but the refresh still happens.
void WindowCommands::row(std::string_view id, const std::vector<std::string>& words) noexcept {
    guard([&] {
        // Every window is given the session when it is made.
        if (mSession != nullptr) {
            WindowOutput out(*mPrompts, mStatus);
            mSession->run(id, words, out);
        }
    });
    if (mRefresh) {
        guard(mRefresh);
    }
}

void WindowCommands::command(std::string_view id, const std::function<void()>& body,
                             const Words& words) noexcept {
    command(
        [&](const DialogAnswers& answers) {
            return Call{std::string(id), words ? words(answers) : answers.Words};
        },
        body);
}

void WindowCommands::command(const std::function<Call(const DialogAnswers&)>& makeCall,
                             const std::function<void()>& body) noexcept {
    commands([&](const DialogAnswers& answers) { return std::vector<Call>{makeCall(answers)}; },
             body);
}

// Order of work: take the undo snapshot, record the answers while `body` runs, refresh, then build
// the calls and hand them to the session.
void WindowCommands::commands(
    const std::function<std::vector<Call>(const DialogAnswers&)>& makeCalls,
    const std::function<void()>& body) noexcept {
    // With no session nothing is recorded, and a snapshot left by startFrom is dropped so it
    // cannot attach to a later command.
    if (mSession == nullptr) {
        mStartFrom.reset();
        run(body);
        return;
    }
    // A copy shares the points of every spectrum and series: it costs the small state only.
    std::optional<kestrane::Session> before = std::exchange(mStartFrom, std::nullopt);
    // A startFrom snapshot is used once; otherwise the state is copied now, and if copying throws,
    // `before` stays empty and nothing is recorded.
    if (!before) {
        guard([&] { before.emplace(mSession->state()); });
    }
    mRecording->start();
    std::optional<std::string> failure;
    // The message is kept and the exception thrown on, so guard still shows the error box and the
    // call is still recorded with its failure.
    guard([&] {
        try {
            body();
        } catch (const std::exception& e) {
            failure = e.what();
            throw;
        }
    });
    // An exception's message comes before one set by failed(); mFailed is cleared either way so it
    // cannot reach the next command.
    if (!failure && mFailed) {
        failure = mFailed;
    }
    mFailed.reset();
    const DialogAnswers answers = mRecording->take();
    if (mRefresh) {
        guard(mRefresh);
    }
    // A cancelled dialog records nothing, though `body` has already run and the window is
    // refreshed.
    if (!before || answers.Cancelled) {
        return;
    }
    guard([&] {
        std::vector<kestrane::CommandCall> calls;
        // A CommandUsageError from makeCalls or MakeCall drops the whole set: no undo step and no
        // script line.
        try {
            for (const Call& made : makeCalls(answers)) {
                calls.push_back(kestrane::MakeCall(made.Id, made.Words));
            }
        } catch (const kestrane::CommandUsageError&) {
            // The command refused what was typed and said so; it changed nothing.
            return;
        }
        if (!calls.empty()) {
            mSession->recorded(std::move(*before), calls, failure);
        }
    });
}

// `changed` stays false when `body` throws, so a failed edit keeps no undo step.
void WindowCommands::edit(std::string label, const std::function<bool()>& body) noexcept {
    bool changed = false;
    if (mSession == nullptr) {
        run([&] { changed = body(); });
        return;
    }
    std::optional<kestrane::Session> before;
    guard([&] { before.emplace(mSession->state()); });
    run([&] { changed = body(); });
    if (before && changed) {
        guard([&] { mSession->recordedEdit(std::move(*before), std::move(label)); });
    }
}

// The GUI thread waits in a local event loop that skips user input while a worker thread runs
// `work`.
void WindowCommands::runLong(const std::function<void(const Progress&)>& work,
                             const QString& label) {
    QWidget* input = &mWindow;
    QWidget* menu = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(&mWindow)) {
        input = main->centralWidget();
        menu = main->menuBar();
    }
    // A range of 0 to 0 shows a busy bar until the first report sets 0 to 100; an empty cancel
    // text gives no cancel button, and the box appears only if the work outlasts 400 ms.
    QProgressDialog progress(label, QString(), 0, 0, &mWindow);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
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
        // Fractions become whole percents and only a change posts an update: 0.501 and 0.509 both
        // give 50, posted once; it is queued because the box lives on the GUI thread.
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
        // The quit is queued whether the work threw or not; posted before exec starts, it still
        // waits in the queue until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker has ended, so nothing it holds by reference is used after this function returns.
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
    // A close asked for during the work is posted, to run after this call returns.
    if (mCloseWhenIdle) {
        mCloseWhenIdle = false;
        QMetaObject::invokeMethod(&mWindow, &QWidget::close, Qt::QueuedConnection);
    }
    // The error is thrown again only after the controls are enabled and busy is cleared, so failed
    // work leaves the window usable.
    if (error) {
        std::rethrow_exception(error);
    }
}
