// What all windows share: commands and every other entry point under one guard with the error
// box, message kinds, dialogs owned by the asking window, captions, Qt's Russian dialogs, the
// close on a termination signal, remembered window places and the desktop tools.
#include "application.h"
#include "curves_window.h"
#include "desktop_tools.h"
#include "error.h"
#include "iv_window.h"
#include "main_menu.h"
#include "main_window.h"
#include "qt_prompts.h"
#include "settings_window.h"
#include "signal_close.h"
#include "support/scripted_prompts.h"
#include "support/work_folder.h"
#include "version.h"
#include "window_rows.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <memory>
#include <stdexcept>

using kestrane::MessageKind;

// A window whose menu item fails, to see the guard of every menu.
class FailingWindow : public QMainWindow {
public:
    // The action's object name is both its key in mActions and the name in the handler list given
    // to ConnectHandlers, so the two must match for the menu item to reach fail().
    explicit FailingWindow(kestrane::Prompts* prompts) : mCommands(*this, prompts) {
        QAction* fail =
            menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Сбой"));
        fail->setObjectName(QStringLiteral("Fail"));
        mActions.insert(fail->objectName(), fail);
        ConnectHandlers<FailingWindow>(mCommands, mActions, this, {{"Fail", &FailingWindow::fail}});
    }
    // QHash::value gives nullptr if no action was stored under "Fail".
    QAction* action() const { return mActions.value(QStringLiteral("Fail")); }
    // Throws a standard exception rather than kestrane::Error, so the menu guard is tested against
    // any std::exception; its what() text is the message the test expects to be told.
    void fail() { throw std::out_of_range("out of range"); }

private:
    WindowRows mCommands;
    QHash<QString, QAction*> mActions;
};

// Answers the next modal dialog (each, up to `count`) with Escape, noting whose window it was.
class ModalWatcher : public QObject {
public:
    // The timer starts at construction and fires every 20 ms, also inside the nested event loop
    // that a modal dialog runs, so the watcher can answer a dialog opened by a call that has not
    // yet returned.
    explicit ModalWatcher(int count) : mLeft(count) {
        connect(&mTimer, &QTimer::timeout, this, [this] { poll(); });
        mTimer.start(20);
    }
    // For each answered dialog, the top-level window of its parent, or nullptr for a parentless
    // one.
    QList<QWidget*> Owners;
    QStringList Titles;

private:
    // Once mLeft reaches zero the timer keeps firing but later modals are left alone.
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || mLeft == 0) {
            return;
        }
        Owners.append(modal->parentWidget() != nullptr ? modal->parentWidget()->window() : nullptr);
        Titles.append(modal->windowTitle());
        --mLeft;
        // reject() ends a dialog's exec() as if Escape were pressed; a modal widget that is not a
        // QDialog can only be closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    QTimer mTimer;
    int mLeft;
};

class TestWindowCommands : public QObject {
    Q_OBJECT
private slots:
    // Each call is a row id followed by space-separated arguments; messages lists what the prompts
    // must be told, in order; redrawFails makes the redraw itself throw.
    void rowShowsTheErrorAndRedrawsEvenWhenTheRedrawFails_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("redrawFails");
        const QString refused =
            QStringLiteral("Погрешность не изменена: она должна быть больше нуля");
        QTest::newRow("none") << QStringLiteral("clear") << QStringList() << false;
        QTest::newRow("row refuses")
            << QStringLiteral("tolerance 0") << QStringList{refused} << false;
        QTest::newRow("malformed call")
            << QStringLiteral("tolerance x")
            << QStringList{QStringLiteral("tolerance: 'x' is not a valid floating point value")}
            << false;
        QTest::newRow("unknown row")
            << QStringLiteral("nonsense")
            << QStringList{QStringLiteral("неизвестная команда 'nonsense'")} << false;
        QTest::newRow("redraw fails too")
            << QStringLiteral("tolerance 0") << QStringList{refused, QStringLiteral("Invalid")}
            << true;
    }
    // The row must report success exactly when no message is expected, and the session's changed
    // slot must have run once, whether the row succeeded or refused.
    void rowShowsTheErrorAndRedrawsEvenWhenTheRedrawFails() {
        QFETCH(QString, call);
        QFETCH(QStringList, messages);
        QFETCH(bool, redrawFails);
        ScriptedPrompts prompts;
        QWidget window;
        AppSession session;
        WindowRows commands(window, &prompts);
        commands.setSession(&session);
        int redrawn = 0;
        // The redraw slot has its own guard, so its failure becomes a second error message instead
        // of escaping through the signal.
        QObject::connect(&session, &AppSession::changed, &window, [&] {
            commands.guard([&] {
                ++redrawn;
                if (redrawFails) {
                    throw kestrane::Error("Invalid");
                }
            });
        });
        // For example "tolerance 0" gives id "tolerance" and args {"0"}; "clear" gives id "clear"
        // and no args.
        QStringList words = call.split(QLatin1Char(' '));
        const std::string id = words.takeFirst().toStdString();
        std::vector<std::string> args;
        for (const QString& w : words) {
            args.push_back(w.toStdString());
        }
        QCOMPARE(commands.row(id, args), messages.isEmpty());
        const int redraws = 1;
        QCOMPARE(redrawn, redraws);
        QStringList told;
        for (const std::string& m : prompts.Messages) {
            told.append(QString::fromStdString(m));
        }
        QCOMPARE(told, messages);
        // Every message told here must be an error; for the "none" row the list is empty and
        // nothing is checked.
        for (MessageKind kind : prompts.Kinds) {
            QCOMPARE(kind, MessageKind::Error);
        }
    }

    // runLong runs the work with a progress reporter; the first job reports 0.5 and completes, the
    // second throws, and that error must come back to the caller.
    void longWorkGivesItsErrorBackAndFreesTheWindow() {
        ScriptedPrompts prompts;
        QMainWindow window;
        // The central widget is needed because the end of the test checks that it is enabled.
        window.setCentralWidget(new QWidget(&window));
        window.show();
        WindowRows commands(window, &prompts);
        double last = -1;
        commands.runLong(
            [&](const WindowRows::Progress& report) {
                report(0.5);
                last = 0.5;
            },
            QStringLiteral("Загрузка…"));
        QCOMPARE(last, 0.5);
        bool thrown = false;
        try {
            commands.runLong([](const WindowRows::Progress&) { throw kestrane::Error("x"); },
                             QStringLiteral("Загрузка…"));
        } catch (const kestrane::Error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        // After the throw the window must not stay busy, and its central widget and menu bar must
        // accept input again.
        QVERIFY(!commands.busy());
        QVERIFY(window.centralWidget()->isEnabled());
        QVERIFY(window.menuBar()->isEnabled());
    }

    // Triggering twice shows that the first failure leaves the window working: both triggers must
    // produce the same error message.
    void aFailingMenuItemIsToldAndTheWindowGoesOn() {
        ScriptedPrompts prompts;
        FailingWindow window(&prompts);
        window.action()->trigger();
        window.action()->trigger();
        QCOMPARE(prompts.Messages, std::vector<std::string>(2, "out of range"));
        QCOMPARE(prompts.Kinds, std::vector<MessageKind>(2, MessageKind::Error));
    }

    // Thrower throws on a User event, so calling notify directly tests the application's catch of
    // exceptions leaving event handlers.
    void anExceptionLeavingAnEventHandlerIsCaughtByTheApplication() {
        struct Thrower : QObject {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User) {
                    throw kestrane::Error("Invalid floating point operation");
                }
                return QObject::event(e);
            }
        } thrower;
        // The cast holds only because main creates a KestraneApplication.
        auto* app = static_cast<KestraneApplication*>(QCoreApplication::instance());
        // The watcher dismisses the error box; without it, the box's modal loop would keep notify
        // from returning.
        ModalWatcher watcher(1);
        QEvent event(QEvent::User);
        // notify must report the event as unhandled and show exactly one box, titled with the
        // application title.
        QVERIFY(!app->notify(&thrower, &event));
        QCOMPARE(watcher.Titles, QStringList{QString::fromUtf8(kestrane::kApplicationTitle)});
    }

    // An empty answer leaves OpenAnswers empty, which the test treats as a cancelled open that
    // must give an information message; a path that does not exist must give an error.
    void messageKindsFollowWhatTheMessageIs_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled open")
            << QStringLiteral("N10") << QString() << int(MessageKind::Information)
            << QStringLiteral("Файл не выбран!");
        QTest::newRow("missing file")
            << QStringLiteral("N10") << QStringLiteral("/nonexistent.csv")
            << int(MessageKind::Error) << QStringLiteral("/nonexistent.csv: no such file");
    }
    void messageKindsFollowWhatTheMessageIs() {
        QFETCH(QString, item);
        QFETCH(QString, answer);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        if (!answer.isEmpty()) {
            prompts.OpenAnswers = {kestrane::FileChoice{answer.toStdString(), 1}};
        }
        IvWindow window(&prompts, nullptr);
        window.action(item)->trigger();
        // Exactly one message is expected, and of the row's kind.
        QCOMPARE(prompts.Kinds, std::vector<MessageKind>{static_cast<MessageKind>(kind)});
        QCOMPARE(QString::fromStdString(prompts.Messages.at(0)), message);
    }

    // Both windows get no scripted prompts, and the test expects their triggers to open real modal
    // dialogs for the watcher to answer.
    void dialogsBelongToTheWindowWhoseCommandAsked() {
        kestrane::Workspace ws;
        kestrane::FileDialogSpec pictureDialog{"Сохранить спектры как", "Bitmaps|*.bmp", "*.bmp",
                                               "", 1};
        CurvesWindow curves(ws, nullptr, pictureDialog);
        IvWindow vah(nullptr, nullptr);
        // Each window is shown and exposed before the trigger, so a dialog has an on-screen window
        // to belong to.
        for (QMainWindow* window :
             {static_cast<QMainWindow*>(&curves), static_cast<QMainWindow*>(&vah)}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The file dialog, then the box that says nothing was saved or chosen.
            ModalWatcher watcher(2);
            window
                ->findChild<QAction*>(window == &vah ? QStringLiteral("N10") : QStringLiteral("N6"))
                ->trigger();
            // Both modals, the file dialog and the box after it, must be owned by the window whose
            // action was triggered.
            QCOMPARE(watcher.Owners.size(), 2);
            for (QWidget* owner : watcher.Owners) {
                QCOMPARE(owner, window);
            }
        }
    }

    void captionsAreExactlyTheProgramsTexts() {
        WorkFolder folder;
        folder.write(QStringLiteral("TableValues.txt"), "1\r\n");
        // The program's own set-up: a display name there would reach every caption on X11.
        SetUpApplication(*qApp);
        ScriptedPrompts prompts;
        MainWindow window(&prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Qt falls back to the application name when no display name is set, so equality shows
        // that the set-up left the display name empty.
        QCOMPARE(QApplication::applicationDisplayName(), QApplication::applicationName());
        // The platform window's title is compared, since that is what the window system shows, not
        // just QWidget::windowTitle.
        QCOMPARE(window.windowHandle()->title(), QString::fromUtf8(kestrane::kMainCaption));
        window.vahWindow()->show();
        QCOMPARE(window.vahWindow()->windowHandle()->title(),
                 QStringLiteral("Обработка со сглаживанием кривых ВАХ"));
    }

    void qtsOwnDialogsSpeakRussian() {
        SetUpApplication(*qApp);
        // After set-up, Qt's platform-theme button text must come back in Russian, and loading the
        // Qt translations again must still succeed.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QVERIFY(LoadQtTranslations(*qApp));
    }

    void aTerminationSignalClosesLikeTheWindowsClose_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    // The line table file is removed once the window has loaded it, so finding it again with the
    // loaded content proves that the signal's close path wrote it.
    void aTerminationSignalClosesLikeTheWindowsClose() {
        QFETCH(int, number);
        WorkFolder folder;
        folder.write(QStringLiteral("TableValues.txt"), "1\r\n2\r\n");
        ScriptedPrompts prompts;
        MainWindow window(&prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QFile::remove(folder.path(QStringLiteral("TableValues.txt")));
        {
            // The SignalClose lives only for this block, so its handling is undone before the file
            // is read.
            const SignalClose close(window);
            std::raise(number);
            // Raising the signal does not close the window at once; QTRY_VERIFY spins the event
            // loop until the window is hidden or the timeout passes.
            QTRY_VERIFY(!window.isVisible());
        }
        // The line table went to its file as at a close from the window.
        QCOMPARE(folder.read(QStringLiteral("TableValues.txt")), QByteArray("1\r\n2\r\n"));
    }

    // After a signal nobody may be at the screen: a message of the close path (a kept .bak)
    // must not wait for an answer and keep the program running.
    void messagesAfterATerminationSignalOpenNoBox() {
        QWidget window;
        const SignalClose close(window);
        std::raise(SIGTERM);
        // ClosingOnSignal turns true once the signal has been handled through the event loop.
        QTRY_VERIFY(ClosingOnSignal());
        auto boxSeen = std::make_shared<bool>(false);
        // A zero-time single shot runs only when an event loop runs; if Warning opened a modal
        // box, its nested loop would run this lambda, mark the box seen and close it. The shared
        // flag stays valid even if the lambda runs later.
        QTimer::singleShot(0, [boxSeen] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                *boxSeen = true;
                modal->close();
            }
        });
        QtPrompts(&window).Warning("Файл TableValues.txt был изменён другой программой");
        // The flag can stay false only if Warning returned without running a nested event loop.
        QVERIFY(!*boxSeen);
    }

    // The first window is resized, closed and destroyed inside its block; a fresh window must
    // start at the same size. Only the size is compared, since a window manager may place the
    // window elsewhere.
    void windowsReopenWhereTheyWereLeft() {
        QRect left;
        {
            IvWindow vah(nullptr, nullptr);
            vah.show();
            QVERIFY(QTest::qWaitForWindowExposed(&vah));
            vah.resize(640, 520);
            left = vah.geometry();
            vah.close();
        }
        IvWindow again(nullptr, nullptr);
        QCOMPARE(again.size(), left.size());
    }

    void theSettingsWindowShowsEveryHeaderWhole() {
        WorkFolder folder;
        ScriptedPrompts prompts;
        kestrane::Workspace ws;
        SettingsWindow settings(ws, &prompts);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QHeaderView* header = settings.grid()->horizontalHeader();
        int total = 0;
        for (int c = 0; c < header->count(); ++c) {
            // Each section must be at least its size hint so its header text is not cut; the
            // failure message names the column.
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                     qPrintable(settings.grid()->horizontalHeaderItem(c)->text()));
            total += header->sectionSize(c);
        }
        // The sections together must fit the viewport, so no horizontal scrolling is needed to
        // read the headers.
        QVERIFY(total <= settings.grid()->viewport()->width());
    }

    void calculatorAndHelpSayWhatIsMissing() {
        WorkFolder folder;
        folder.write(QStringLiteral("TableValues.txt"), "1\r\n");
        ScriptedPrompts prompts;
        MainWindow window(&prompts);
        QStringList opened;
        // The opener only records paths and reports success, so nothing is launched on the
        // desktop.
        window.setDesktopOpener([&](const QString& path) {
            opened.append(path);
            return true;
        });
        // This part needs a machine where FindCalculator finds nothing; the message must then name
        // every candidate.
        if (FindCalculator().isEmpty()) {
            window.action(QStringLiteral("N8"))->trigger();
            QCOMPARE(prompts.Messages.size(), size_t(1));
            for (const QString& name : CalculatorCandidates()) {
                QVERIFY(QString::fromStdString(prompts.Messages[0]).contains(name));
            }
            // Cleared so the next comparison sees only the help message.
            prompts.Messages.clear();
        }
        // Neither the help file nor the guide: the program's own message.
        window.setGuideFolders({folder.path(QStringLiteral("none"))});
        window.action(QStringLiteral("N7"))->trigger();
        QCOMPARE(prompts.Messages,
                 std::vector<std::string>{"Запуск из программы не удался, откройте "
                                          "прилагающийся файл справки вручную"});
        QVERIFY(opened.isEmpty());
        // The guide installed with the program when the folder has no help file.
        QDir().mkpath(folder.path(QStringLiteral("guide")));
        folder.write(QStringLiteral("guide/index.html"), "<html></html>");
        // The missing folder is listed first, so the guide must still be found in the second one,
        // and it is opened by its absolute path.
        window.setGuideFolders(
            {folder.path(QStringLiteral("none")), folder.path(QStringLiteral("guide"))});
        window.action(QStringLiteral("N7"))->trigger();
        QCOMPARE(
            opened,
            QStringList{
                QFileInfo(folder.path(QStringLiteral("guide/index.html"))).absoluteFilePath()});
        // No browser to open it: the message names the guide's path.
        window.setDesktopOpener([](const QString&) { return false; });
        window.action(QStringLiteral("N7"))->trigger();
        QCOMPARE(prompts.Messages.back(),
                 std::string("Запуск из программы не удался, откройте прилагающийся файл справки "
                             "вручную\nРуководство пользователя: ") +
                     QFileInfo(folder.path(QStringLiteral("guide/index.html")))
                         .absoluteFilePath()
                         .toStdString());
        prompts.Messages.clear();
        window.setDesktopOpener([&](const QString& path) {
            opened.append(path);
            return true;
        });
        // The help file of the working folder comes first.
        folder.write(QString::fromLatin1(kHelpFileName), "x");
        window.action(QStringLiteral("N7"))->trigger();
        QCOMPARE(QFileInfo(opened.last()).fileName(), QString::fromLatin1(kHelpFileName));
        QVERIFY(prompts.Messages.empty());
    }
};

// The tests need a KestraneApplication (one casts the instance to it), so it must exist before
// qExec runs the slots with their data rows.
int main(int argc, char** argv) {
    KestraneApplication app(argc, argv);
    TestWindowCommands test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_commands.moc"
