// The self-pipe: the handler only writes a byte; the GUI thread does the closing.
#include "signal_close.h"

#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t gWriteEnd = -1;
bool gClosingOnSignal = false;

extern "C" void OnCloseSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    if (gWriteEnd >= 0) {
        [[maybe_unused]] const auto n = ::write(gWriteEnd, &byte, 1);
    }
    errno = saved;
}

} // namespace

bool ClosingOnSignal() {
    return gClosingOnSignal;
}

SignalClose::SignalClose(QWidget& window) : mWindow(window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, mPipe) != 0) {
        mPipe[0] = mPipe[1] = -1;
        return; // the signals keep their default action
    }
    gWriteEnd = mPipe[0];
    mNotifier = new QSocketNotifier(mPipe[1], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &SignalClose::onSignal);
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

SignalClose::~SignalClose() {
    if (mPipe[0] < 0) {
        return;
    }
    for (int number : kSignals) {
        std::signal(number, SIG_DFL);
    }
    gWriteEnd = -1;
    gClosingOnSignal = false;
    ::close(mPipe[0]);
    ::close(mPipe[1]);
}

void SignalClose::onSignal() {
    char bytes[16];
    while (::read(mPipe[1], bytes, sizeof bytes) > 0) {
    }
    gClosingOnSignal = true;
    // A dialog waiting for an answer is cancelled first, so the command behind it ends before
    // the window closes. Bounded: a box that refuses to close must not hang the program.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->close()) {
            break;
        }
    }
    QMetaObject::invokeMethod(&mWindow, &QWidget::close, Qt::QueuedConnection);
}
