// kestrane: the desktop program.
#include "application.h"
#include "main_window.h"
#include "signal_close.h"

int main(int argc, char** argv) {
    KestraneApplication app(argc, argv);
    // No display name: window captions stay exactly the program's own texts.
    QApplication::setOrganizationName(QStringLiteral("kestrane"));
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    LoadQtTranslations(app);
    MainWindow window;
    const SignalClose signalClose(window);
    window.show();
    return QApplication::exec();
}
