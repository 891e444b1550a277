// Every window test keeps its QSettings in a folder of its own that goes with the run, so
// remembered window places neither come from nor reach the user's settings.
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {
void UseTemporarySettings() {
    static QTemporaryDir folder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, folder.path());
        QSettings::setPath(format, QSettings::SystemScope, folder.path());
    }
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(UseTemporarySettings)
