// kestrane: the desktop program.
#include "main_window.h"
#include "version.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kestrane::kApplicationTitle));
    MainWindow window;
    window.show();
    return QApplication::exec();
}
