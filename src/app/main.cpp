// kestrane: the desktop program.
#include "application.h"
#include "main_window.h"
#include "signal_close.h"

int main(int argc, char** argv) {
    KestraneApplication app(argc, argv);
    SetUpApplication(app);
    MainWindow window;
    // It lives on the stack until exec returns, so it lasts as long as the window it holds.
    const SignalClose signalClose(window);
    window.show();
    return QApplication::exec();
}
