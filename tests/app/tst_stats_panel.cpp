// The statistics grid in the main window: picking lines, derived columns through the " +"
// header and the chooser, the popup commands, header hints and the exports of the window.
#include "chooser_dialog.h"
#include "line_table_view.h"
#include "main_window.h"
#include "peaks/chooser.h"
#include "stats_panel.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "support/work_folder.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Spikes at the wavelengths 1, 2, 3 and 4 nm with the given heights.
kestrane::Spectrum Spikes(const std::string& title, std::array<double, 4> heights) {
    // The lambda puts a spike only where the sample index ends in 50, that is at 50, 150, 250 and
    // 350, and takes its height from heights[i / 100], so index 150 gives heights[1]. Index 400,
    // the last of the 401 samples, ends in 00, so the lookup never asks for a fifth height.
    return MakeSpectrum(0, title, 0, 401, 0.5, 0.01, [heights](int i) {
        return i % 100 == 50 ? heights[static_cast<std::size_t>(i / 100)] : 0.0;
    });
}

} // namespace

// Each test function gets a fresh work folder, prompt script and main window from init, and
// cleanup tears all three down, so no grid or workspace state carries from one test to the next.
class TestStatsPanel : public QObject {
    Q_OBJECT
private:
    // Holds TableValues.txt for the window's lifetime and is reset last in cleanup, after the
    // window is gone.
    std::unique_ptr<WorkFolder> folder;
    // Records every message, its kind and each save dialog shown, and answers dialogs from queued
    // SaveAnswers; the tests read and clear these lists between steps.
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;

    kestrane::Workspace& ws() const { return window->workspace(); }
    StatsPanel* panel() const { return window->statsPanel(); }
    QTableWidget* grid() const { return panel()->grid(); }
    // Takes the column first and the row second, the reverse of QTableWidget's own (row, column)
    // order, matching cellText.
    QString cell(int column, int row) const { return panel()->cellText(column, row); }
    // Joins every column of row r with '|', so an empty cell leaves nothing between bars:
    // "2|202|600|" is four columns with an empty last one.
    QString row(int r) const {
        QStringList cells;
        for (int c = 0; c < grid()->columnCount(); ++c) {
            cells.append(cell(c, r));
        }
        return cells.join(QLatin1Char('|'));
    }
    // After N14 the panel has peaks for both spectra, with column [1] from a.txt and [2] from
    // b.txt, as headerHintsNameTheSpectrum shows through the header hints.
    void loadSpectraAndSearch() {
        ws().AttachSpectrum(Spikes("a.txt", {100, 202.5, 300, 400}), 0xFF);
        ws().AttachSpectrum(Spikes("b.txt", {300, 600, 0, 1200}), 0xFF);
        window->action(QStringLiteral("N14"))->trigger();
    }
    // Selects the input row's first cell and picks `line` in the box laid over it.
    void pickLine(const QString& line) {
        // The last row is always the input row, and making its first cell current is what lays the
        // picker box over it.
        grid()->setCurrentCell(grid()->rowCount() - 1, 0);
        QComboBox* box = panel()->combo();
        QVERIFY(box->isVisible());
        const int index = box->findText(line);
        // A failed QVERIFY here returns only from this helper, so the calling test keeps running
        // with the failure recorded.
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to run the panel's pick handling.
        emit box->activated(index);
    }
    void clickHeader(int column) {
        // Row 0 of the grid holds the headers, so this presses the header of the given column at
        // its centre.
        Press(grid()->viewport(), grid()->visualItemRect(grid()->item(0, column)).center());
    }

private slots:
    void init() {
        folder = std::make_unique<WorkFolder>();
        folder->write(QStringLiteral("TableValues.txt"), "1\r\n2\r\n3\r\n4\r\n");
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        window->resize(900, 700);
        window->show();
        // Presses at computed positions and visibility checks need a shown window that the
        // platform has exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() {
        // The window was built around prompts, so it is deleted first and prompts outlives it.
        delete window;
        delete prompts;
        folder.reset();
    }

    void pickingLinesFillsRowsWithRoundedPeaks() {
        // Without peaks a pick changes nothing and the box stays.
        pickLine(QStringLiteral("2"));
        QVERIFY(panel()->combo()->isVisible());
        // Only the header row and the empty input row exist.
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(cell(0, 1), QString());

        loadSpectraAndSearch();
        pickLine(QStringLiteral("2"));
        QVERIFY(!panel()->combo()->isVisible());
        // One picked line gives three rows: the header, the filled row and a new empty input row.
        QCOMPARE(grid()->rowCount(), 3);
        // The line-number column, one column per attached spectrum and the " +" column.
        QCOMPARE(grid()->columnCount(), 4);
        QCOMPARE(row(0), QStringLiteral(" N линии|   [1]|   [2]| +"));
        // 202.5 rounds to the even neighbour.
        QCOMPARE(row(1), QStringLiteral("2|202|600|"));
        // The new input row is empty in every column.
        QCOMPARE(row(2), QStringLiteral("|||"));
        QStringList offered;
        for (int i = 0; i < panel()->combo()->count(); ++i) {
            offered.append(panel()->combo()->itemText(i));
        }
        QCOMPARE(offered, QStringList({QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4")}));
    }

    // Undoing a pick leaves the input row as it was: empty, without the picked line.
    void undoingAPickEmptiesTheInputRow() {
        loadSpectraAndSearch();
        // Captured before the pick so the undone row can be compared as a whole.
        const QString input = row(1);
        pickLine(QStringLiteral("2"));
        QCOMPARE(grid()->rowCount(), 3);
        window->action(QStringLiteral("EditUndo"))->trigger();
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(row(1), input);
        // The workspace's statistics model is undone too, not only the view.
        QCOMPARE(ws().Stats.Cell(0, 1), std::string());
    }

    void leavingThePickerWithoutAPickAddsNothing() {
        loadSpectraAndSearch();
        grid()->setCurrentCell(grid()->rowCount() - 1, 0);
        QComboBox* box = panel()->combo();
        QVERIFY(box->isVisible());
        // -1 means nothing is chosen, so the focus loss below has nothing to commit.
        QCOMPARE(box->currentIndex(), -1);
        // Losing focus closes the picker as a click elsewhere would.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(box, &out);
        QVERIFY(!box->isVisible());
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(cell(0, 1), QString());
    }

    void aClickOnTheCurrentInputCellOpensThePicker() {
        loadSpectraAndSearch();
        const int input = grid()->rowCount() - 1;
        grid()->setCurrentCell(input, 0);
        // Escape closes the picker but leaves the input cell current.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(panel()->combo(), &escape);
        QVERIFY(!panel()->combo()->isVisible());
        QCOMPARE(grid()->currentRow(), input);
        // The cell is already current, so no current-cell change happens; the press alone has to
        // reopen the picker.
        Press(grid()->viewport(), grid()->visualItemRect(grid()->item(input, 0)).center());
        QVERIFY(panel()->combo()->isVisible());
    }

    void typedLinesAreTakenOnlyFromTheActiveRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("added");
        QTest::addColumn<bool>("told");
        // Each row: the text put in the picker's edit field, the key pressed, the line expected in
        // the new row (empty when none is added) and whether one message is expected.
        QTest::newRow("in range") << QStringLiteral("3") << int(Qt::Key_Return)
                                  << QStringLiteral("3") << false;
        QTest::newRow("outside") << QStringLiteral("9") << int(Qt::Key_Return) << QString() << true;
        QTest::newRow("no number")
            << QStringLiteral("x") << int(Qt::Key_Enter) << QString() << true;
        // Escape drops the typed text without a message.
        QTest::newRow("escape") << QStringLiteral("3") << int(Qt::Key_Escape) << QString() << false;
    }
    void typedLinesAreTakenOnlyFromTheActiveRange() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, added);
        QFETCH(bool, told);
        loadSpectraAndSearch();
        // Cleared so that only messages caused by the typing are counted.
        prompts->Messages.clear();
        grid()->setCurrentCell(grid()->rowCount() - 1, 0);
        QComboBox* box = panel()->combo();
        box->setEditText(typed);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        // Where the key leaves the picker open, a focus loss closes it, so every data row is
        // checked in the same closed state.
        if (box->isVisible()) {
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(box, &out);
        }
        QVERIFY(!box->isVisible());
        QCOMPARE(cell(0, 1), added);
        // A row is added only when a line was taken.
        QCOMPARE(grid()->rowCount(), added.isEmpty() ? 2 : 3);
        QCOMPARE(prompts->Messages.size(), told ? size_t(1) : size_t(0));
        if (told) {
            // The message quotes what was typed, "9" or "x".
            QVERIFY(QString::fromStdString(prompts->Messages[0]).contains(typed));
        }
    }

    void derivedColumnsThroughTheChooser() {
        loadSpectraAndSearch();
        pickLine(QStringLiteral("1"));
        pickLine(QStringLiteral("3"));
        // Three answers used in turn by three header presses: a formula, "Average" and a cancel.
        std::vector<std::optional<std::string>> answers = {std::string("1*[1]/[2]"),
                                                           std::string("Average"), std::nullopt};
        std::size_t asked = 0;
        // As the dialog leaves them: its controls set, and the definition they make.
        panel()->setChooserRunner([&](kestrane::Workspace& ws) {
            kestrane::ChooserShow(ws.Chooser, static_cast<int>(ws.PeakTable.size()));
            ws.Chooser.OneIndex = 0;
            ws.Chooser.TwoIndex = 1;
            // Read before the return below increments asked, so it tests the answer about to be
            // returned.
            ws.Chooser.FunctionChecked = answers[asked] == std::optional<std::string>("Average");
            return answers[asked++];
        });
        // After two picks column 3 is the " +" column.
        clickHeader(3);
        QCOMPARE(row(0), QStringLiteral(" N линии|   [1]|   [2]| 1*[1]/[2]| +"));
        QCOMPARE(row(1), QStringLiteral("1|100|300|0.33333|"));
        QCOMPARE(row(2), QStringLiteral("3|300|0|NaN|"));
        // The new derived column pushed " +" to column 4.
        clickHeader(4);
        QCOMPARE(cell(4, 1), QStringLiteral("200"));
        QCOMPARE(cell(4, 2), QStringLiteral("150"));
        QCOMPARE(cell(5, 0), QStringLiteral(" +"));
        // The third answer is nullopt, a cancelled choice.
        clickHeader(5);
        QCOMPARE(prompts->Messages.back(), std::string("Ввод отменен"));
        // The cancel adds no column: line, [1], [2], two derived columns and " +".
        QCOMPARE(grid()->columnCount(), 6);
        // A press anywhere else opens nothing.
        clickHeader(1);
        // Three runs only; the press on column 1 did not call the runner.
        QCOMPARE(asked, std::size_t(3));
    }

    void theRealChooserIsModalAndLeavesItsDefinition() {
        loadSpectraAndSearch();
        pickLine(QStringLiteral("1"));
        bool seen = false;
        // clickHeader blocks in the dialog's modal loop, and the zero-delay timer fires inside
        // that loop, so the dialog is the active modal widget when this lambda runs.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ChooserDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            seen = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Выберите вид статистики"));
            auto* one = dialog->findChild<QComboBox*>(QStringLiteral("cbOne"));
            auto* two = dialog->findChild<QComboBox*>(QStringLiteral("cbTwo"));
            // One entry per loaded spectrum.
            QCOMPARE(one->count(), 2);
            QCOMPARE(one->currentText(), QStringLiteral("1"));
            two->setCurrentIndex(1);
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("fseCoeff"))->setValue(1.5);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bbOK")),
                              Qt::LeftButton);
        });
        clickHeader(3);
        // True only if the timer ran while the dialog was open.
        QVERIFY(seen);
        QCOMPARE(cell(3, 0), QStringLiteral(" 1.5*[1]/[2]"));
        QCOMPARE(cell(3, 1), QStringLiteral("0.5"));
        // The stored definition lacks the leading space the header cell shows.
        QCOMPARE(ws().ChooserResult, std::string("1.5*[1]/[2]"));
    }

    void popupCommands() {
        loadSpectraAndSearch();
        // Picked out of order so that the sort below has work to do.
        for (const char* line : {"4", "1", "3"}) {
            pickLine(QString::fromLatin1(line));
        }
        panel()->action(QStringLiteral("N22"))->trigger();
        // After N22 the line column reads 1, 3, 4 in ascending order.
        QCOMPARE(cell(0, 1) + cell(0, 2) + cell(0, 3), QStringLiteral("134"));
        // The empty input row, now row 4, stays last.
        QCOMPARE(cell(0, 4), QString());
        grid()->setCurrentCell(2, 1);
        panel()->action(QStringLiteral("N19"))->trigger();
        QCOMPARE(grid()->rowCount(), 4);
        QCOMPARE(cell(0, 2), QStringLiteral("4"));
        // "Обновить" after "Очистить" shows the peaks found before the clear.
        window->action(QStringLiteral("N12"))->trigger();
        panel()->action(QStringLiteral("N20"))->trigger();
        QCOMPARE(row(2), QStringLiteral("4|400|1200|"));
        // "Сбросить всё" brings back the empty grid.
        window->action(QStringLiteral("N24"))->trigger();
        QCOMPARE(grid()->rowCount(), 2);
        // The reset grid has five columns whose headers beyond the first are empty.
        QCOMPARE(grid()->columnCount(), 5);
        QCOMPARE(row(0), QStringLiteral(" N линии||||"));
    }

    void aNewRangeDropsRowsOutsideIt() {
        loadSpectraAndSearch();
        pickLine(QStringLiteral("1"));
        pickLine(QStringLiteral("3"));
        ws().LineRange = {2, 4};
        window->action(QStringLiteral("N14"))->trigger();
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(row(1), QStringLiteral("3|300|0|"));
    }

    void headerHintsNameTheSpectrum() {
        loadSpectraAndSearch();
        pickLine(QStringLiteral("1"));
        auto hintAt = [&](int column) {
            // Moving without a button over a header cell sets the grid's tooltip for that column.
            Move(grid()->viewport(), grid()->visualItemRect(grid()->item(0, column)).center(),
                 Qt::NoButton);
            return grid()->toolTip();
        };
        // Asked for b before a, so each answer shows the tooltip followed the pointer.
        QCOMPARE(hintAt(2), QStringLiteral("b.txt"));
        QCOMPARE(hintAt(1), QStringLiteral("a.txt"));
        // Neither the " +" column nor the line column has a hint.
        QCOMPARE(hintAt(3), QString());
        QCOMPARE(hintAt(0), QString());
    }

    void exportsFromTheWindow() {
        // Without peaks the two peak exports show nothing at all.
        window->action(QStringLiteral("N4"))->trigger();
        window->action(QStringLiteral("Origin1"))->trigger();
        // With an empty peak table neither peak export asks for a file.
        QVERIFY(prompts->SaveDialogs.empty());
        QVERIFY(prompts->Messages.empty());
        // The statistics export is refused, as the batch step is, and asks for no file.
        panel()->action(QStringLiteral("Origin2"))->trigger();
        QVERIFY(prompts->SaveDialogs.empty());
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Отсутствуют данные пиков"});
        // This refusal is shown as an error.
        QCOMPARE(prompts->Kinds.back(), kestrane::MessageKind::Error);
        // Cleared so the later count holds only messages from the exports below.
        prompts->Messages.clear();

        kestrane::CurvePeaks peaks;
        peaks.Title = "a.txt";
        peaks.Points = {{337.1, 1234.5, 1}, {337.13, 12.0, 2}};
        ws().PeakTable = {peaks};
        const std::string peaksPath = folder->path(QStringLiteral("out.txt")).toStdString();
        // Answers in the order the dialogs open: N4 to out.txt, Origin1 cancelled, Origin1 again
        // to out.txt2, Origin2 to out.txt3; the last Origin2 finds none left and counts as
        // cancelled.
        prompts->SaveAnswers = {kestrane::FileChoice{peaksPath, 1}, std::nullopt,
                                kestrane::FileChoice{peaksPath + "2", 1},
                                kestrane::FileChoice{peaksPath + "3", 1}};
        window->action(QStringLiteral("N4"))->trigger();
        QCOMPARE(prompts->SaveDialogs.back().FileName, std::string("Peaks.txt"));
        QCOMPARE(prompts->SaveDialogs.back().Title, std::string("Сохранить пики как"));
        // The block is framed by title lines; each point is X with two decimals, a tab and the
        // height right-aligned ten wide with four decimals, as in " 1234.5000" and "   12.0000".
        QCOMPARE(folder->read(QStringLiteral("out.txt")),
                 QByteArray("//--------------------a.txt--------------------\\\\\r\n"
                            "337.10\t 1234.5000\r\n337.13\t   12.0000\r\n"
                            "//----------------------------------------\\\\\r\n"));
        window->action(QStringLiteral("Origin1"))->trigger();
        QCOMPARE(prompts->SaveDialogs.back().FileName, std::string("PeaksForOrigin.txt"));
        // The cancelled Origin1 reports that nothing was saved.
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Сохранение не произведено!"});
        window->action(QStringLiteral("Origin1"))->trigger();
        QCOMPARE(folder->read(QStringLiteral("out.txt2")),
                 QByteArray("lambda\tI1\r\n337.10\t 1234.5000\r\n337.13\t   12.0000\r\n"));
        // Picking now works because PeakTable holds points.
        pickLine(QStringLiteral("2"));
        panel()->action(QStringLiteral("Origin2"))->trigger();
        QCOMPARE(prompts->SaveDialogs.back().FileName, std::string("Stats.txt"));
        QCOMPARE(folder->read(QStringLiteral("out.txt3")),
                 QByteArray(" N \xeb\xe8\xed\xe8\xe8\t   [1]\r\n2\t12\r\n"));
        // Cancelling the statistics export says nothing.
        panel()->action(QStringLiteral("Origin2"))->trigger();
        // Still one message, the earlier cancelled Origin1, so this cancel added none.
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
    }
};

QTEST_MAIN(TestStatsPanel)
#include "tst_stats_panel.moc"
