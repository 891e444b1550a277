// A window session's script replayed by the batch tool: the files it writes to out/ must be
// the files the windows wrote there, byte for byte. For the tests built with KESTRANE_BATCH.
#pragma once

#include "support/work_folder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtTest>

// Every file directly in `dir`, by name.
inline QMap<QString, QByteArray> FilesIn(const QString& dir) {
    QMap<QString, QByteArray> files;
    const QDir root(dir);
    for (const QString& name : root.entryList(QDir::Files)) {
        QFile f(root.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            files.insert(name, f.readAll());
        }
    }
    return files;
}

// Empties out/ of `folder`, runs its session.kss in the batch tool there and compares what
// lands in out/ with `fromWindows`.
inline void VerifyBatchReplayWrites(const WorkFolder& folder,
                                    const QMap<QString, QByteArray>& fromWindows) {
    QVERIFY(QDir(folder.path(QStringLiteral("out"))).removeRecursively());
    QVERIFY(QDir(folder.path(QString())).mkdir(QStringLiteral("out")));
    QProcess batch;
    batch.setWorkingDirectory(folder.path(QString()));
    batch.start(
        QStringLiteral(KESTRANE_BATCH),
        {QStringLiteral("--quiet"), QStringLiteral("--script"), QStringLiteral("session.kss")});
    QVERIFY(batch.waitForFinished(120000));
    QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
    const QMap<QString, QByteArray> fromBatch = FilesIn(folder.path(QStringLiteral("out")));
    QCOMPARE(fromBatch.keys(), fromWindows.keys());
    for (const QString& name : fromWindows.keys()) {
        QVERIFY2(fromBatch.value(name) == fromWindows.value(name), qPrintable(name));
    }
}
