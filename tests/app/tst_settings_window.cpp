// The settings window: the grid made from "Coeffs.txt", conversion on close, the file written
// at program end, and a file that does not read.
#include "main_window.h"
#include "settings_window.h"
#include "support/curves_fixture.h"
#include "support/scripted_prompts.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

// Collects the text of one column, top row first, into a list that compares directly with the
// expected column; every cell in that column needs an item, since the result of item() is used
// without a check.
QStringList Column(QTableWidget* grid, int column) {
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r) {
        texts << grid->item(r, column)->text();
    }
    return texts;
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts with its own working folder and an
    // empty prompt record; Coeffs.txt is therefore absent unless a test writes it.
    void init() {
        folder = std::make_unique<WorkingFolder>();
        prompts = std::make_unique<ScriptedPrompts>();
    }
    // Runs after each test function and releases the prompts, then the folder, in reverse order of
    // creation.
    void cleanup() {
        prompts.reset();
        folder.reset();
    }

    // Two cases. With no file, the grid has 24 rows: K is 1.5, 2.5 … 24.5, and k and F(K) are
    // zeros. With the second file, the first number on the first line gives the row count and its
    // trailing words are skipped. Later rows are read number by number across line ends, so "2.25
    // 1" plus " 3" make one row, and "first" after the first row is skipped.
    void gridFromFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QStringList>("K");
        QTest::addColumn<QStringList>("k");
        QTest::addColumn<QStringList>("FK");
        QStringList K24;
        for (int r = 0; r < 24; ++r) {
            K24 << QString::number(1.5 + r);
        }
        QStringList zeros(24, QStringLiteral("0"));
        // A null array means no Coeffs.txt is written at all, which is different from an empty
        // file.
        QTest::newRow("no file") << QByteArray() << '.' << K24 << zeros << zeros;
        QTest::newRow("three rows, comments, comma")
            << QByteArray("3 rows follow\r\n1 0.5 12.6 first\r\n2.25 1\r\n 3\r\n1e-5 4 5\r\n")
            << ','
            << QStringList{QStringLiteral("1,5"), QStringLiteral("2,5"), QStringLiteral("3,5")}
            << QStringList{QStringLiteral("1"), QStringLiteral("2,25"), QStringLiteral("1E-5")}
            << QStringList{QStringLiteral("12,6"), QStringLiteral("3"), QStringLiteral("5")};
    }

    void gridFromFile() {
        QFETCH(QByteArray, file);
        QFETCH(char, separator);
        QFETCH(QStringList, K);
        QFETCH(QStringList, k);
        QFETCH(QStringList, FK);
        // isNull, not isEmpty, picks out the "no file" row.
        if (!file.isNull()) {
            folder->write("Coeffs.txt", file.toStdString());
        }
        kestrane::Workspace ws;
        // The separator is set before the window is built, so the grid texts use it: with ',' the
        // value 12.6 shows as "12,6" and 1e-5 as "1E-5".
        ws.WorkspaceDecimalSeparator = separator;
        SettingsWindow settings(ws, prompts.get());
        QTableWidget* grid = settings.grid();
        QCOMPARE(settings.windowTitle(), QStringLiteral("Настройки и коэффициенты"));
        QCOMPARE(grid->objectName(), QStringLiteral("SGSettings"));
        QStringList headers;
        for (int c = 0; c < 4; ++c) {
            headers << grid->horizontalHeaderItem(c)->text();
        }
        QCOMPARE(headers, (QStringList{QStringLiteral("K"), QStringLiteral("k(вес линии)"),
                                       QStringLiteral("S"), QStringLiteral("F(K)")}));
        QCOMPARE(Column(grid, 0), K);
        QCOMPARE(Column(grid, 1), k);
        QCOMPARE(Column(grid, 3), FK);
        // K is display-only and cannot be edited; k can be edited.
        QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
        QVERIFY(prompts->Messages.empty());

        // Unchanged grid: closing takes the displayed values; the file written back has the
        // same rows in the fixed layout.
        settings.show();
        // close() returns true only when every editable cell converts; finish() then writes the
        // file.
        QVERIFY(settings.close());
        settings.finish();
        const std::string written = folder->read("Coeffs.txt");
        // rfind with position 0 is a prefix test: the file must begin with the row count and CRLF,
        // which is "24\r\n" or "3\r\n" here.
        QVERIFY(written.rfind(std::to_string(K.size()) + "\r\n", 0) == 0);
        if (K.size() == 3) {
            // Worked layout: each field is 10 wide and the fields are tab-separated. k has two
            // decimals (1e-5 gives 0.00), S has three, and F is rounded to an integer (12.6 gives
            // 13).
            QCOMPARE(written, std::string("3\r\n      1.00\t     0.500\t        13\r\n"
                                          "      2.25\t     1.000\t         3\r\n"
                                          "      0.00\t     4.000\t         5\r\n"));
        }
    }

    // The file read gives row 1 an S of 1.0 and two coefficients, which the steps below rely on.
    void closeConvertsTheGridOrStaysOpen() {
        folder->write("Coeffs.txt", LinearCoefficients(2));
        kestrane::Workspace ws;
        SettingsWindow settings(ws, prompts.get());
        settings.show();
        settings.grid()->item(1, 2)->setText(QStringLiteral("2,5"));
        // With the workspace's default separator, "2,5" is refused. The close is cancelled, the
        // window stays shown, one message names the text, and the table keeps its old S.
        QVERIFY(!settings.close());
        QVERIFY(settings.isVisible());
        QCOMPARE(prompts->Messages,
                 std::vector<std::string>{"'2,5' is not a valid floating point value"});
        QCOMPARE(settings.table().Rows[1].S, 1.0);

        settings.grid()->item(1, 2)->setText(QStringLiteral("2.5"));
        // Only the editable columns are converted on close, so this change to K has no effect on
        // the table.
        settings.grid()->item(0, 0)->setText(QStringLiteral("99")); // K is never read back
        QVERIFY(settings.close());
        QVERIFY(!settings.isVisible());
        QCOMPARE(settings.table().Rows[1].S, 2.5);
        QCOMPARE(settings.table().CoefficientCount(), 2);
    }

    void anUnreadableFileIsToldAndKeptAsBackup() {
        // The first row parses (S is 2), but "4,5" on the second row does not. The file is still
        // taken as not read, and the earlier rows stay in the table.
        const std::string original = "3\r\n1 2 3\r\n4,5 6 7\r\n8 9 10\r\n";
        folder->write("Coeffs.txt", original);
        kestrane::Workspace ws;
        SettingsWindow settings(ws, prompts.get());
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(prompts->Messages[0])
                    .contains(QStringLiteral("Invalid numeric input")));
        QCOMPARE(settings.table().Rows[0].S, 2.0);
        // Unchanged, the file that did not read stays as it is at exit.
        settings.finish();
        QVERIFY(!std::filesystem::exists(folder->path("Coeffs.txt.bak")));
        QCOMPARE(folder->read("Coeffs.txt"), original);
    }

    // The main window owns a hidden settings window. Action N17 shows it without making it modal,
    // and triggering N17 again keeps it shown. Coeffs.txt is written only when the main window
    // closes; with no file to start from, the first row is all zeros.
    void mainWindowShowsItAndWritesItAtExit() {
        auto window = std::make_unique<MainWindow>(prompts.get());
        SettingsWindow* settings = window->settingsWindow();
        QVERIFY(settings != nullptr && settings->isHidden());
        window->action(QStringLiteral("N17"))->trigger();
        QVERIFY(settings->isVisible());
        QVERIFY(!settings->isModal());
        window->action(QStringLiteral("N17"))->trigger();
        QVERIFY(settings->isVisible());
        QVERIFY(folder->read("Coeffs.txt").empty());
        window->show();
        QVERIFY(window->close());
        const std::string written = folder->read("Coeffs.txt");
        QVERIFY(written.rfind("24\r\n      0.00\t     0.000\t         0\r\n", 0) == 0);
        QVERIFY(prompts->Messages.empty());
    }

    // Cells typed into the open window are not lost when the program ends without the
    // window being closed first (the main window's close box, a signal).
    void openEditsAreTakenInAtExit() {
        folder->write("Coeffs.txt", LinearCoefficients(2));
        auto window = std::make_unique<MainWindow>(prompts.get());
        window->show();
        window->action(QStringLiteral("N17"))->trigger();
        SettingsWindow* settings = window->settingsWindow();
        settings->grid()->item(1, 2)->setText(QStringLiteral("7.5"));
        // Closing the main window with the settings window still open takes the typed cell in, and
        // records it as the session script's last line.
        QVERIFY(window->close());
        QCOMPARE(window->session().runner().Script().Lines().back(),
                 std::string("coeff-set 2 2 7.5"));
        // Destroying the window writes the file, and 7.5 shows up in the S field as "     7.500".
        window.reset();
        const std::string written = folder->read("Coeffs.txt");
        QVERIFY2(written.find("\t     7.500\t") != std::string::npos, written.c_str());
        QVERIFY(prompts->Messages.empty());
    }

private:
    // The folder that holds Coeffs.txt; each test reads it back after the window has written it.
    std::unique_ptr<WorkingFolder> folder;
    // Records the messages the window would show, so a test can check that there were none or what
    // they said.
    std::unique_ptr<ScriptedPrompts> prompts;
};

// Expands to a main() that runs every private slot, each one between init() and cleanup().
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
