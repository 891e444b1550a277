// Application set-up shared by the program and its window tests.
#include "application.h"

#include "version.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <exception>

KestraneApplication::KestraneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KestraneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), QString::fromUtf8(kestrane::kApplicationTitle),
                              QString::fromStdString(e.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), QString::fromUtf8(kestrane::kApplicationTitle),
                              QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

bool LoadQtTranslations(QApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         folder) ||
        translator->load(QStringLiteral("qtbase_ru"), folder)) {
        QApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

void SetUpApplication(QApplication& app) {
    QApplication::setOrganizationName(QStringLiteral("kestrane"));
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    LoadQtTranslations(app);
}
