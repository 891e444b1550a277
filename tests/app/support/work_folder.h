// A temporary working folder for window tests: the line table file is read from and written
// to the current folder, so each test runs in a fresh one.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <string>

class WorkFolder {
public:
    WorkFolder() : mOld(QDir::currentPath()) { QDir::setCurrent(mDir.path()); }
    ~WorkFolder() { QDir::setCurrent(mOld); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    QString path(const QString& name) const { return mDir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    // Copies the named files of examples/ in; false when one is missing.
    bool copyExamples(std::initializer_list<const char*> names) const {
        for (const char* name : names) {
            const QString n = QString::fromLatin1(name);
            if (!QFile::copy(QStringLiteral(KESTRANE_EXAMPLES "/") + n, path(n))) {
                return false;
            }
        }
        return true;
    }

private:
    QTemporaryDir mDir;
    QString mOld;
};
