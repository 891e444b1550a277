// The program's QApplication: Qt's own dialogs in Russian, and a last guard for errors that
// reach the event loop.
#pragma once

#include <QApplication>

class QTranslator;

class KestraneApplication : public QApplication {
public:
    KestraneApplication(int& argc, char** argv);

    // An exception that escapes an event handler would end the program and lose unsaved
    // edits: it is shown in an error box and the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's translations for the system's language, Russian when there are none for it; false
// when neither could be loaded.
bool LoadQtTranslations(QApplication& app);

// What the program sets up before its first window: its names for QSettings (and no display
// name, which X11 would append to every caption) and Qt's translations.
void SetUpApplication(QApplication& app);
