// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C in the terminal) close the main window as
// its own close does, so the working files are written, instead of ending the program at once.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// True from a termination signal until its SignalClose is gone: nobody may be there to answer a
// message box, so the close path's messages go to the standard error stream instead.
bool ClosingOnSignal();

class SignalClose : public QObject {
    Q_OBJECT
public:
    // One at a time: the signals are sent to the last one made.
    explicit SignalClose(QWidget& window);
    ~SignalClose() override;
    SignalClose(const SignalClose&) = delete;
    SignalClose& operator=(const SignalClose&) = delete;

private:
    void onSignal();

    QWidget& mWindow;
    int mPipe[2] = {-1, -1};
    QSocketNotifier* mNotifier = nullptr;
};
