// kestrane: the desktop program.
#include "version.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kestrane::kApplicationTitle));
    QMainWindow window;
    window.setObjectName(QStringLiteral("FrmMAIN"));
    window.setWindowTitle(QString::fromUtf8(kestrane::kMainCaption));
    window.resize(779, 591);
    window.show();
    return QApplication::exec();
}
