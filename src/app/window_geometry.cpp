// Size and place per window in the user's settings.
#include "window_geometry.h"

#include <QSettings>
#include <QWidget>

namespace {
// Builds the settings key from the object name, so "MainWindow" gives
// "windows/MainWindow/geometry"; windows with the same object name share one entry.
QString Key(const QWidget& window) {
    return QStringLiteral("windows/") + window.objectName() + QStringLiteral("/geometry");
}
} // namespace

void RestoreWindowGeometry(QWidget& window) {
    const QByteArray saved = QSettings().value(Key(window)).toByteArray();
    // A key never saved reads as an empty array, and the window then keeps its designed size.
    if (!saved.isEmpty()) {
        window.restoreGeometry(saved);
    }
}

void SaveWindowGeometry(const QWidget& window) {
    QSettings().setValue(Key(window), window.saveGeometry());
}
