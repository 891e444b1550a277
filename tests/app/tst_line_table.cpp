// The line table editor: load at start and save at exit, the gray boundary cells, the keys
// of the editor and the drag of the active range's boundaries.
#include "app_session.h"
#include "line_table_model.h"
#include "line_table_view.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "support/work_folder.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

// Exercises the line table of a real MainWindow. Each test gets a fresh WorkFolder from init, and
// cleanup removes whatever window is still open.
class TestLineTable : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WorkFolder> folder;
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;

    // The table file is written before the window is constructed, because the tests expect it to
    // be loaded at start. A null pointer means no file is written, which tests a start without
    // one.
    void start(const QByteArray* tableFile) {
        if (tableFile != nullptr) {
            folder->write(QStringLiteral("TableValues.txt"), *tableFile);
        }
        // The test owns prompts and passes the window a raw pointer to it. The window is always
        // deleted before the prompts.
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        window->resize(900, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // close() runs before delete so that the window's exit path, which saves the table, happens
    // here. The tests read the saved file right after. Nulling both pointers makes the deletes in
    // cleanup do nothing.
    void closeWindow() {
        window->close();
        delete window;
        window = nullptr;
        delete prompts;
        prompts = nullptr;
    }
    LineTableView* view() const { return window->lineTable(); }
    kestrane::Workspace& ws() const { return window->workspace(); }
    // Takes a 1-based table row, while the model is 0-based. For example, table row 2 is model row
    // 1.
    QString cell(int tableRow, int column) const {
        return view()->model()->index(tableRow - 1, column).data().toString();
    }
    // Returns the center of the row's line-number cell in viewport coordinates, which is where the
    // mouse helpers press, move and release.
    QPoint rowCenter(int tableRow) const {
        return view()->visualRect(view()->model()->index(tableRow - 1, 0)).center();
    }
    void selectCell(int tableRow, int column) {
        view()->setCurrentIndex(view()->model()->index(tableRow - 1, column));
        // Focus is needed so that QTest::keyClick on the view reaches its key handling.
        view()->setFocus();
    }

private slots:
    void init() { folder = std::make_unique<WorkFolder>(); }
    // Also covers a test that failed before calling closeWindow: the window and prompts are still
    // freed, and the folder is reset for the next test.
    void cleanup() {
        delete window;
        window = nullptr;
        delete prompts;
        prompts = nullptr;
        folder.reset();
    }

    void loadsTheFileAndDrawsTheBoundariesGray() {
        // Three values with CRLF endings. After loading, the range is rows 1 to 3, so rows 1 and 3
        // are the gray boundaries and row 2 is not.
        const QByteArray file("656\r\n486\r\n434\r\n");
        start(&file);
        QCOMPARE(view()->objectName(), QStringLiteral("ValueListSpectr"));
        QCOMPARE(view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N"));
        QCOMPARE(view()->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Дл.волны"));
        QCOMPARE(view()->columnWidth(0), 38);
        QCOMPARE(view()->columnWidth(1), 69);
        QCOMPARE(view()->model()->rowCount(), 3);
        const QStringList values = {QStringLiteral("656"), QStringLiteral("486"),
                                    QStringLiteral("434")};
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(cell(r, 0), QString::number(r));
            QCOMPARE(cell(r, 1), values[r - 1]);
            const bool gray = r == 1 || r == 3;
            const QVariant back = view()->model()->index(r - 1, 0).data(Qt::BackgroundRole);
            // Only the exact gray 0x808080 background counts as a boundary. An invalid or
            // other-colored brush counts as no boundary.
            QCOMPARE(back.isValid() && back.value<QBrush>().color() == QColor(0x80, 0x80, 0x80),
                     gray);
            // Only the line number cell is drawn as a boundary.
            QVERIFY(!view()->model()->index(r - 1, 1).data(Qt::BackgroundRole).isValid());
        }
        QCOMPARE(ws().LineRange.FirstLineRow, 1);
        QCOMPARE(ws().LineRange.LastLineRow, 3);
        QCOMPARE(ws().WorkspaceDecimalSeparator, '.');
        QVERIFY(prompts->Messages.empty());
    }

    void aBadFileIsReportedTheStartCompletesAndTheFileIsKept() {
        // "486,1" in the file is rejected with a single message, and the table falls back to one
        // row.
        const QByteArray file("656\r\n486,1\r\n434\r\n");
        start(&file);
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(prompts->Messages[0])
                    .contains(QStringLiteral("Invalid numeric input")));
        QCOMPARE(view()->model()->rowCount(), 1);
        // The rest of the workspace is set up all the same.
        QCOMPARE(ws().LineRange.LastLineRow, 1);
        QCOMPARE(window->statusText(1), QStringLiteral("Спектров загружено: 0"));
        QVERIFY(window->statusText(0).startsWith(QStringLiteral("Погрешность: ")));
        // A table that did not read is not written back while it is unchanged.
        closeWindow();
        QVERIFY(!folder->exists(QStringLiteral("TableValues.txt.bak")));
        QCOMPARE(folder->read(QStringLiteral("TableValues.txt")), file);
    }

    // Without a file, the table starts with one row and is saved at exit as a single CRLF. No .bak
    // appears because there was no earlier file to back up.
    void savesAtExitWithPointsAndWithoutTheFileOneEmptyLine() {
        start(nullptr);
        QCOMPARE(view()->model()->rowCount(), 1);
        closeWindow();
        QCOMPARE(folder->read(QStringLiteral("TableValues.txt")), QByteArray("\r\n"));
        QVERIFY(!folder->exists(QStringLiteral("TableValues.txt.bak")));

        const QByteArray file("656\r\n486\r\n");
        start(&file);
        // A wavelength typed with a comma is kept as typed and written with a point.
        QVERIFY(view()->model()->setData(view()->model()->index(1, 1), QStringLiteral("486,13")));
        QCOMPARE(cell(2, 1), QStringLiteral("486,13"));
        closeWindow();
        QCOMPARE(folder->read(QStringLiteral("TableValues.txt")), QByteArray("656\r\n486.13\r\n"));
    }

    // Each case resets the three lines, reloads the view, selects one cell, sends one key, and
    // compares the wavelength column afterwards.
    void keysOfTheEditor() {
        const QByteArray file("656\r\n486\r\n434\r\n");
        start(&file);
        struct Case {
            const char* name;
            int row, column;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            QStringList values; // the wavelength column afterwards
        };
        // e is the empty value a newly added row holds.
        const QString a = QStringLiteral("656"), b = QStringLiteral("486"),
                      c = QStringLiteral("434"), e;
        const Case cases[] = {
            {"letter discarded", 2, 1, Qt::Key_A, Qt::NoModifier, {a, b, c}},
            {"minus discarded", 2, 1, Qt::Key_Minus, Qt::NoModifier, {a, b, c}},
            {"backspace on a line number deletes the line",
             2,
             0,
             Qt::Key_Backspace,
             Qt::NoModifier,
             {a, c}},
            {"ctrl+delete deletes the row", 3, 1, Qt::Key_Delete, Qt::ControlModifier, {a, b}},
            {"insert adds an empty row before", 2, 1, Qt::Key_Insert, Qt::NoModifier, {a, e, b, c}},
            {"down on the last row appends", 3, 1, Qt::Key_Down, Qt::NoModifier, {a, b, c, e}},
        };
        for (const Case& k : cases) {
            // With three lines, RowCount() returns 4 (see the undo check below). Values are read
            // from row 1 up to RowCount() - 1.
            ws().Lines.Assign({{"1", "656"}, {"2", "486"}, {"3", "434"}});
            // Without reload, the view would still show the previous case's rows.
            view()->reload();
            selectCell(k.row, k.column);
            QTest::keyClick(view(), k.key, k.mods);
            QStringList values;
            for (int r = 1; r < ws().Lines.RowCount(); ++r) {
                values.append(QString::fromStdString(ws().Lines.Value(r)));
            }
            QVERIFY2(values == k.values, k.name);
            // A key that changed the table is a row: in the script, and one Ctrl+Z away.
            const std::string& last = window->session().runner().Script().Lines().back();
            // The last script line starts with "line-key " exactly when the key changed the
            // values. A discarded key must leave no such line.
            QVERIFY2(last.starts_with("line-key ") == (k.values != QStringList{a, b, c}),
                     last.c_str());
            if (k.values != QStringList{a, b, c}) {
                // One undo must bring back all three lines, with 486 again at row 2.
                window->action(QStringLiteral("EditUndo"))->trigger();
                QCOMPARE(ws().Lines.RowCount(), 4);
                QCOMPARE(QString::fromStdString(ws().Lines.Value(2)), b);
            }
        }
        // Esc on an empty row deletes it; on a filled row it does nothing.
        ws().Lines.Assign({{"1", "656"}, {"", ""}, {"3", "434"}});
        view()->reload();
        selectCell(3, 1);
        // Row 3 holds 434, so Esc there leaves the count at 4. Esc on the empty row 2 then drops
        // it to 3.
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(ws().Lines.RowCount(), 4);
        selectCell(2, 1);
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(ws().Lines.RowCount(), 3);
        // Enter renumbers the keys in row order.
        ws().Lines.Assign({{"7", "656"}, {"2", "486"}, {"9", "434"}});
        view()->reload();
        selectCell(1, 1);
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(cell(1, 0) + cell(2, 0) + cell(3, 0), QStringLiteral("123"));
    }

    void typedTextKeepsOnlyDigitsAndSeparators() {
        const QByteArray file("656\r\n");
        start(&file);
        selectCell(1, 1);
        view()->edit(view()->currentIndex());
        auto* editor = view()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        // From "5e-1,2x5" the editor keeps only the digits and the comma, giving "51,25".
        // QTRY_COMPARE waits because the value may be committed after the key event has been
        // handled.
        QTest::keyClicks(editor, QStringLiteral("5e-1,2x5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(cell(1, 1), QStringLiteral("51,25"));
    }

    void aTakenLineNumberIsRefused() {
        const QByteArray file("656\r\n486\r\n");
        start(&file);
        // Line number 1 already belongs to table row 1. setData refuses it, shows one message, and
        // row 2 keeps its key "2".
        QVERIFY(!view()->model()->setData(view()->model()->index(1, 0), QStringLiteral("1")));
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
        QCOMPARE(cell(2, 0), QStringLiteral("2"));
    }

    // Rows are 1-based table rows, and 0 is a point below the last row inside the viewport.
    // "searched" says whether exactly one "range " script line must appear after the release.
    void draggingTheBoundaries_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("press");
        QTest::addColumn<QList<int>>("moves"); // 0: below the rows, inside the table
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("newFirst");
        QTest::addColumn<int>("newLast");
        QTest::addColumn<bool>("searched");
        QTest::newRow("first moves down") << 1 << 4 << 1 << QList<int>{2} << 2 << 2 << 4 << true;
        // Range 1..3: the first boundary is dragged from row 1 past row 3 to row 4, and the two
        // boundaries swap to give 3..4.
        QTest::newRow("first crosses the last and swaps")
            << 1 << 3 << 1 << QList<int>{2, 3, 4} << 4 << 3 << 4 << true;
        // Moving the first boundary onto row 4, the last boundary, puts the range back to 1..4
        // with no search.
        QTest::newRow("onto the other boundary restores")
            << 1 << 4 << 1 << QList<int>{2, 4} << 4 << 1 << 4 << false;
        // A press and release on a boundary, with no move in between, still runs one search.
        QTest::newRow("click on a boundary searches again")
            << 1 << 4 << 4 << QList<int>{} << 4 << 1 << 4 << true;
        // Leaving the rows in mid-drag cancels it, so releasing on row 3 changes nothing.
        QTest::newRow("leaving the rows cancels")
            << 1 << 4 << 4 << QList<int>{3, 0} << 3 << 1 << 4 << false;
        QTest::newRow("released below the rows cancels")
            << 2 << 4 << 2 << QList<int>{3} << 0 << 2 << 4 << false;
        // Row 2 is not a boundary of 1..4, so the press starts no drag.
        QTest::newRow("press on an inner row does nothing")
            << 1 << 4 << 2 << QList<int>{3} << 3 << 1 << 4 << false;
    }

    void draggingTheBoundaries() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, press);
        QFETCH(QList<int>, moves);
        QFETCH(int, release);
        QFETCH(int, newFirst);
        QFETCH(int, newLast);
        QFETCH(bool, searched);
        const QByteArray file("1\r\n2\r\n3\r\n4\r\n");
        start(&file);
        ws().LineRange = {first, last};
        const auto searches = [&] {
            const std::vector<std::string>& lines = window->session().runner().Script().Lines();
            return static_cast<int>(
                std::count_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.starts_with("range "); }));
        };
        QWidget* port = view()->viewport();
        // Three pixels above the viewport's bottom edge. Four rows leave empty space there, and
        // the QVERIFY below checks that no row is hit.
        const QPoint below(rowCenter(1).x(), port->height() - 3);
        QVERIFY(view()->tableRowAt(below) == 0);
        auto at = [&](int row) { return row == 0 ? below : rowCenter(row); };
        Press(port, at(press));
        for (int row : moves) {
            Move(port, at(row));
            // While a drag is active, every row the mouse passes over must be a boundary of the
            // range as it stands at that moment.
            if (row != 0 && ws().RangeDrag.Active) {
                QVERIFY(kestrane::IsRangeBoundaryRow(ws().LineRange, row));
            }
        }
        Release(port, at(release));
        QCOMPARE(ws().LineRange.FirstLineRow, newFirst);
        QCOMPARE(ws().LineRange.LastLineRow, newLast);
        // Counts script lines starting with "range ". A committed drag adds exactly one, and a
        // cancelled drag adds none.
        QCOMPARE(searches(), searched ? 1 : 0);
        QVERIFY(!ws().RangeDrag.Active);
        // Every case, cancelled ones included, must end with the drag cleared: Active is false and
        // SavedRow is -1.
        QCOMPARE(ws().RangeDrag.SavedRow, -1);
        // The gray cells follow the range.
        for (int r = 1; r <= 4; ++r) {
            // Only the line-number cells of the new first and last rows may have a background.
            const bool gray = r == newFirst || r == newLast;
            QCOMPARE(view()->model()->index(r - 1, 0).data(Qt::BackgroundRole).isValid(), gray);
        }
    }

    void leavingTheTableDuringADragRestoresTheBoundary() {
        const QByteArray file("1\r\n2\r\n3\r\n4\r\n");
        start(&file);
        QWidget* port = view()->viewport();
        Press(port, rowCenter(1));
        Move(port, rowCenter(3));
        QCOMPARE(ws().LineRange.FirstLineRow, 3);
        QEvent leave(QEvent::Leave);
        // A Leave event on the viewport mid-drag puts the first boundary back from 3 to its saved
        // row 1 and ends the drag.
        QApplication::sendEvent(port, &leave);
        QCOMPARE(ws().LineRange.FirstLineRow, 1);
        QVERIFY(!ws().RangeDrag.Active);
    }

    void releasingANewRangeFindsItsPeaks() {
        const QByteArray file("1\r\n2\r\n3\r\n4\r\n");
        start(&file);
        // Spikes at 1, 2, 3 and 4 nm.
        ws().AttachSpectrum(
            MakeSpectrum(0, "a.txt", 0xFF, 401, 0.5, 0.01,
                         [](int i) { return i % 100 == 50 ? 100.0 * (i / 100 + 1) : 10.0; }),
            0xFF);
        QWidget* port = view()->viewport();
        // The last boundary, row 4, is dragged onto row 2, giving the range 1..2. The search then
        // yields one peak entry whose second point is the spike of 200.
        Press(port, rowCenter(4));
        Move(port, rowCenter(2));
        Release(port, rowCenter(2));
        QCOMPARE(ws().LineRange.FirstLineRow, 1);
        QCOMPARE(ws().LineRange.LastLineRow, 2);
        QCOMPARE(ws().PeakTable.size(), std::size_t(1));
        QCOMPARE(ws().PeakTable[0].Points.size(), std::size_t(2));
        QCOMPARE(ws().PeakTable[0].Points[1].Y, 200.0);
    }
};

QTEST_MAIN(TestLineTable)
#include "tst_line_table.moc"
