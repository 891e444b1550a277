// The main window: its controls, menu tree, view options and simple commands.
#include "chart/spectra_chart.h"
#include "desktop_tools.h"
#include "main_menu.h"
#include "main_window.h"
#include "stats_panel.h"
#include "support/scripted_prompts.h"
#include "window_rows.h"
#include "workspace/command_table.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// Checks the main window's widget names, start state, menu tree against the menu table, view
// toggles and several simple commands. Every test gets a fresh window and ScriptedPrompts.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() {
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        window->show();
    }
    void cleanup() {
        // The window holds a pointer to prompts, so it is deleted first.
        delete window;
        delete prompts;
    }

    void controlsExistWithTheirNamesAndStartState() {
        QCOMPARE(window->objectName(), QStringLiteral("FrmMAIN"));
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Установка \"Ровань\". Обработчик спектров"));
        // Every control is looked up by its object name anywhere under the window.
        for (const char* name : {"ValueListSpectr", "Panel1", "ChartOut", "Separator", "Panel2",
                                 "SGStats", "StatusMain", "StatsCombo"}) {
            QVERIFY2(window->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
        }
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("SGStats"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->columnCount(), 5);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral(" N линии"));
        QVERIFY(window->statusText(0).startsWith(QStringLiteral("Погрешность: 0")));
        // Only the start and the end of the first status text are fixed.
        QVERIFY(window->statusText(0).endsWith(QStringLiteral("075")));
        QCOMPARE(window->statusText(1), QStringLiteral("Спектров загружено: 0"));
        QCOMPARE(window->statusText(2), QString());
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->width(), 150);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->width(), 200);
        QCOMPARE(window->workspace().LineRange.FirstLineRow, 1);
        QCOMPARE(window->workspace().LineRange.LastLineRow, 1);
        QVERIFY(!window->traceValues());
        QVERIFY(!window->markDrag().Active);
        QVERIFY(!window->chart()->isFlat());
    }

    void menuTreeHasEveryItemWithCaptionAndPicture() {
        // Every item the table places in the main window's menus, with its row's caption and
        // picture, in the menu of its place.
        int pictured = 0;
        // Only the rows for the "main" window are checked. Each menu is found by its object name,
        // and each item's action by its own object name.
        for (const kestrane::MenuInfo& info : kestrane::Menus()) {
            if (info.Window != "main") {
                continue;
            }
            auto* menu = window->findChild<QMenu*>(Q(std::string(info.ObjectName)));
            QVERIFY2(menu != nullptr, info.Key.data());
            for (const kestrane::MenuItem& item : kestrane::MenuItems("main", info.Key)) {
                const QString name = Q(std::string(item.ObjectName));
                auto* action = window->findChild<QAction*>(name);
                QVERIFY2(action != nullptr, item.ObjectName.data());
                // indexOf returns -1 when the action exists but sits in another menu, which fails
                // the check below.
                const qsizetype at = menu->actions().indexOf(action);
                QVERIFY2(at >= 0, item.ObjectName.data());
                QCOMPARE(action->text(), Q(std::string(item.Shown.Caption)));
                QCOMPARE(!action->icon().isNull(), !item.Shown.Icon.empty());
                // The at > 0 guard keeps the lookup inside the list. An item first in its menu
                // therefore passes only if its table row has no separator.
                QCOMPARE(at > 0 && menu->actions()[at - 1]->isSeparator(),
                         !item.Place.Separator.empty());
                pictured += item.Shown.Icon.empty() ? 0 : 1;
            }
        }
        QCOMPARE(window->action(QStringLiteral("N3"))->text(), QStringLiteral("Открыть"));
        QCOMPARE(window->action(QStringLiteral("N15"))->text(),
                 QStringLiteral("Изменить погрешность пиков"));
        const QStringList menus = {QStringLiteral("Файл"),   QStringLiteral("Правка"),
                                   QStringLiteral("Опции"),  QStringLiteral("Модули"),
                                   QStringLiteral("Полосы"), QStringLiteral("О программе")};
        QStringList seen;
        for (QAction* a : window->menuBar()->actions()) {
            seen.append(a->text());
        }
        QCOMPARE(seen, menus);
        // Fifteen commands carry pictures, and the four of undo and scripts.
        QCOMPARE(pictured, 15 + 4);
        auto* popup = window->findChild<QMenu*>(QStringLiteral("PopupMenuStats"));
        QVERIFY(popup != nullptr);
        QStringList popupTexts;
        for (QAction* a : popup->actions()) {
            popupTexts.append(a->objectName() + QLatin1Char('=') + a->text());
        }
        // The popup must contain these four actions in this order, each given as objectName=text.
        QCOMPARE(popupTexts, QStringList({QStringLiteral("N19=Удалить выделение"),
                                          QStringLiteral("N22=Сортировать"),
                                          QStringLiteral("Origin2=Экспортировать в Origin"),
                                          QStringLiteral("N20=Обновить")}));
    }

    void lineTableToggleAndCaption() {
        QWidget* table = window->findChild<QWidget*>(QStringLiteral("ValueListSpectr"));
        QAction* n9 = window->action(QStringLiteral("N9"));
        // N9 hides and shows the line table, and its caption always names the next action.
        n9->trigger();
        QVERIFY(table->isHidden());
        QCOMPARE(n9->text(), QStringLiteral("Показать таблицу"));
        n9->trigger();
        QVERIFY(!table->isHidden());
        QCOMPARE(n9->text(), QStringLiteral("Скрыть таблицу"));
    }

    void legendToggleAndCaptionAlsoWithTableHidden() {
        QAction* n10 = window->action(QStringLiteral("N10"));
        // The table is hidden first, so the legend toggle is checked while the table is not shown.
        window->action(QStringLiteral("N9"))->trigger();
        n10->trigger();
        QVERIFY(!window->chart()->legendShown());
        QCOMPARE(n10->text(), QStringLiteral("Показать легенду"));
        n10->trigger();
        QVERIFY(window->chart()->legendShown());
        QCOMPARE(n10->text(), QStringLiteral("Скрыть легенду"));
    }

    void statisticsToggleHidesPanelAndSplitterTogether() {
        QAction* n18 = window->action(QStringLiteral("N18"));
        QWidget* panel = window->findChild<QWidget*>(QStringLiteral("Panel2"));
        QWidget* separator = window->findChild<QWidget*>(QStringLiteral("Separator"));
        // Panel2 and the Separator must hide and show together.
        n18->trigger();
        QVERIFY(panel->isHidden());
        QVERIFY(separator->isHidden());
        QCOMPARE(n18->text(), QStringLiteral("Показать статистику"));
        n18->trigger();
        QVERIFY(!panel->isHidden());
        QVERIFY(!separator->isHidden());
        QCOMPARE(n18->text(), QStringLiteral("Скрыть статистику"));
    }

    void flatViewAndTracingAreCheckedExactlyWhenOn() {
        QAction* n23 = window->action(QStringLiteral("N23"));
        QAction* n21 = window->action(QStringLiteral("N21"));
        QVERIFY(!n23->isChecked());
        // The checked state of N23 and N21 must follow the flat view and value tracing on each
        // trigger.
        n23->trigger();
        QVERIFY(window->chart()->isFlat());
        QVERIFY(n23->isChecked());
        n23->trigger();
        QVERIFY(!window->chart()->isFlat());
        QVERIFY(!n23->isChecked());
        n21->trigger();
        QVERIFY(window->traceValues());
        QVERIFY(n21->isChecked());
        n21->trigger();
        QVERIFY(!window->traceValues());
        QVERIFY(!n21->isChecked());
    }

    void helpLooksInTheCurrentDirectory() {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // The empty temporary folder is made current before the N7 trigger. The old path is
        // restored before any assertion, so a failure cannot leave the process in that folder.
        QDir::setCurrent(dir.path());
        window->action(QStringLiteral("N7"))->trigger();
        QDir::setCurrent(before);
        QCOMPARE(prompts->Messages.size(), size_t(1));
        // The original words first; where the built guide is found, its path follows.
        QVERIFY(QString::fromStdString(prompts->Messages[0])
                    .startsWith(QStringLiteral("Запуск из программы не удался, откройте "
                                               "прилагающийся файл справки вручную")));
    }

    void curvesWithoutPeaksSayThereAreNone() {
        // With no spectra loaded, N16 only reports that there is no peak data.
        window->action(QStringLiteral("N16"))->trigger();
        QCOMPARE(prompts->Messages.size(), size_t(1));
        QCOMPARE(prompts->Messages[0], std::string("Отсутствуют данные пиков"));
    }

    void savePictureDialogAndRefusals() {
        // The first answer cancels the dialog. The second names a file in a folder that does not
        // exist. Both saves must end with the same refusal message.
        prompts->SaveAnswers = {std::nullopt, kestrane::FileChoice{"/nonexistent/x.bin", 7}};
        window->action(QStringLiteral("N13"))->trigger();
        window->action(QStringLiteral("N13"))->trigger();
        QCOMPARE(prompts->Messages, std::vector<std::string>(2, "Сохранение не произведено!"));
        // Only the first dialog's settings are checked, and of the filter only its leading part.
        const kestrane::FileDialogSpec& d = prompts->SaveDialogs.at(0);
        QCOMPARE(d.Title, std::string("Сохранить спектры как"));
        QCOMPARE(d.FileName, std::string("ChartSpectrumCurves"));
        QCOMPARE(d.DefaultExt, std::string("*.bmp"));
        QVERIFY(QString::fromStdString(d.Filter).startsWith(
            QStringLiteral("Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
                           "(*.wmf)|*.wmf|")));
    }

    void calculatorStartsOnlyAKnownProgram() {
        QCOMPARE(CalculatorCandidatesForTest().front(), QStringLiteral("gnome-calculator"));
        // The message check runs only where no calculator is found. Otherwise triggering N8 would
        // start a program.
        if (FindCalculator().isEmpty()) {
            // None installed: the user hears which programs were looked for.
            window->action(QStringLiteral("N8"))->trigger();
            QCOMPARE(prompts->Messages.size(), size_t(1));
            QVERIFY(QString::fromStdString(prompts->Messages[0])
                        .contains(QStringLiteral("gnome-calculator")));
        }
    }

private:
    // A static wrapper defined below that returns CalculatorCandidates(), used for the check of
    // the first candidate.
    static QStringList CalculatorCandidatesForTest();
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;
};

#include "desktop_tools.h"
QStringList TestMainWindow::CalculatorCandidatesForTest() {
    return CalculatorCandidates();
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
