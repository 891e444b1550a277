// Calculator and help lookups. No shell is involved: programs start with a fixed argument list.
#include "desktop_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The order here is the search order, so gnome-calculator is taken over xcalc when both are
// installed. CalculatorMissingText lists this same list, so the message names exactly what was
// searched.
QStringList CalculatorCandidates() {
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
            QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"),
            QStringLiteral("mate-calc"),        QStringLiteral("xcalc")};
}

QString FindCalculator() {
    for (const QString& name : CalculatorCandidates()) {
        // With no search paths given, findExecutable looks through the PATH directories and
        // returns an absolute path, or an empty string when the name is absent.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

bool StartCalculator() {
    const QString path = FindCalculator();
    // startDetached is never reached with an empty path, so false means either that no candidate
    // was found or that the start failed.
    return !path.isEmpty() && QProcess::startDetached(path, QStringList());
}

QString CalculatorMissingText() {
    return QStringLiteral("Калькулятор не найден. Программа ищет: ") +
           CalculatorCandidates().join(QStringLiteral(", "));
}

QStringList GuideFolders() {
    // The relative paths are resolved against the executable's folder, not the working directory.
    // The compile-time KESTRANE_GUIDE_DIR is tried last.
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.filePath(QStringLiteral("../share/doc/kestrane/docs")),
            program.filePath(QStringLiteral("../../share/doc/kestrane/docs")),
            QStringLiteral(KESTRANE_GUIDE_DIR)};
}

QString GuidePath(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo index(QDir(folder).filePath(QStringLiteral("index.html")));
        if (index.isFile()) {
            return index.absoluteFilePath();
        }
    }
    return {};
}

QString HelpFilePath() {
    // Unlike the guide, this depends on the process's working directory.
    const QString path = QDir::current().filePath(QString::fromLatin1(kHelpFileName));
    return QFileInfo(path).isFile() ? path : QString();
}
