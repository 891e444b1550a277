// A temporary working folder for window tests: the line table file is read from and written
// to the current folder, so each test runs in a fresh one.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

private:
    QTemporaryDir mDir;
    QString mOld;
};
