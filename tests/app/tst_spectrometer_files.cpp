// Spectrometer files through the window: "Открыть" and "Добавить" offer their type, read each
// real file by its content whatever type is chosen, record the command that reads it the same
// way, and leave the session as it was when a file is refused.
#include "app_session.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/work_folder.h"

#include <QAction>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

QString RealFile(const char* name) {
    return QStringLiteral(KESTRANE_TEST_DATA "/spectrometer/") + QString::fromLatin1(name);
}

kestrane::FileChoice Choice(const QString& path, int filter) {
    return {path.toStdString(), filter};
}

} // namespace

class TestSpectrometerFiles : public QObject {
    Q_OBJECT
private slots:
    void init() {
        folder = std::make_unique<WorkFolder>();
        prompts = std::make_unique<ScriptedPrompts>();
        window = std::make_unique<MainWindow>(prompts.get());
        window->show();
    }
    void cleanup() {
        window.reset();
        prompts.reset();
        folder.reset();
    }

    void openOffersTheSpectrometerType() {
        prompts->OpenAnswers = {std::nullopt};
        window->action(QStringLiteral("N3"))->trigger();
        QCOMPARE(prompts->OpenDialogs.size(), std::size_t{1});
        const QString filter = QString::fromStdString(prompts->OpenDialogs[0].Filter);
        QVERIFY(filter.startsWith(QStringLiteral("Текстовые файлы (*.txt)|*.txt|Файлы спектра")));
        for (const char* pattern : {"*.sif", "*.spe", "*.raw8", "*.h5", "*.jdx", "Все файлы (*)"}) {
            QVERIFY2(filter.contains(QString::fromUtf8(pattern)), pattern);
        }
    }

    void realFilesOpenByContentUnderEveryType_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("spectra");
        QTest::addColumn<QString>("command");
        QTest::newRow("sif, spectrometer type")
            << RealFile("Andor_kinetic.sif") << 3 << 100 << QStringLiteral("open ");
        QTest::newRow("sif, text type")
            << RealFile("Andor_kinetic.sif") << 1 << 100 << QStringLiteral("open-txt ");
        QTest::newRow("horiba, all files")
            << RealFile("Horiba.txt") << 4 << 300 << QStringLiteral("open ");
        QTest::newRow("raw8, container type")
            << RealFile("avasoft8_demo.RAW8") << 2 << 1 << QStringLiteral("open-spectrs ");
    }
    void realFilesOpenByContentUnderEveryType() {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(int, spectra);
        QFETCH(QString, command);
        prompts->OpenAnswers = {Choice(file, type)};
        window->action(QStringLiteral("N3"))->trigger();
        QCOMPARE(window->workspace().Spectra.size(), std::size_t(spectra));
        QCOMPARE(window->statusText(1),
                 QStringLiteral("Спектров загружено: ") + QString::number(spectra));
        QCOMPARE(QString::fromStdString(window->session().runner().Script().Lines().back()),
                 command + file);
    }

    // A file that claims to be a spectrometer's and is cut short: refused with its name and
    // the reader's cause; what was open stays. The refused step takes no undo step (its script
    // line is a comment), so one Ctrl+Z takes back the open.
    void aRefusedFileLeavesTheSessionAsItWas() {
        QFile whole(RealFile("Andor_kinetic.sif"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        folder->write(QStringLiteral("cut.sif"), whole.read(3000));
        prompts->OpenAnswers = {Choice(RealFile("avasoft8_demo.RAW8"), 3),
                                Choice(folder->path(QStringLiteral("cut.sif")), 3)};
        window->action(QStringLiteral("N3"))->trigger();
        QCOMPARE(window->workspace().Spectra.size(), std::size_t{1});
        window->action(QStringLiteral("N11"))->trigger(); // "Добавить"
        QCOMPARE(window->workspace().Spectra.size(), std::size_t{1});
        QVERIFY(!prompts->Messages.empty());
        const QString message = QString::fromStdString(prompts->Messages.back());
        QVERIFY2(message.contains(QStringLiteral("cut.sif")) &&
                     message.contains(QStringLiteral("Andor SIF")),
                 qPrintable(message));
        window->action(QStringLiteral("EditUndo"))->trigger();
        QVERIFY(window->workspace().Spectra.empty());
    }

private:
    std::unique_ptr<WorkFolder> folder;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> window;
};

QTEST_MAIN(TestSpectrometerFiles)
#include "tst_spectrometer_files.moc"
