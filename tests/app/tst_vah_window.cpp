// The I-V window: its menu, load and save commands, processing order and cut-off markers.
#include "chart/cutoff_markers.h"
#include "chart/series_chart.h"
#include "iv_window.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {

using kestrane::fit::Series;

// A curve of `count` points from 0 in steps of 0.1.
Series Curve(const std::string& title, int count, const std::function<double(double)>& y) {
    // X is 0.1 * i, so Curve("a", 5, f) has X 0, 0.1, 0.2, 0.3 and 0.4, each with Y = f(X).
    Series s;
    s.Title = title;
    for (int i = 0; i < count; ++i) {
        const double x = 0.1 * i;
        s.Points.push_back({x, y(x)});
    }
    return s;
}

void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    // A failed QVERIFY here returns only from this helper, and the caller keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The QFile is closed when it leaves scope, so the text is complete before the caller opens
    // the file.
    f.write(text);
}

} // namespace

// init builds a fresh IvWindow around the scripted prompts and the saveDialog spec for each test;
// dir is one temporary folder for the whole object.
class TestVahWindow : public QObject {
    Q_OBJECT
private slots:
    void init() {
        prompts = new ScriptedPrompts;
        // The window gets a pointer to this spec and writes into it, as
        // pictureUsesTheBorrowedDialog sees through FileName, so the member must outlive the
        // window.
        saveDialog = {"Сохранить спектры как", "x|*.bmp", "*.bmp", "ChartOut", 1};
        window = new IvWindow(prompts, &saveDialog);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The chart belongs to the window and is fetched again for each new window.
        chart = window->chart();
    }
    void cleanup() {
        // Deleted before prompts, since the window was built holding its pointer.
        delete window;
        delete prompts;
        separator = '.';
    }

    void windowStartsWithItsControlsAndState() {
        QCOMPARE(window->objectName(), QStringLiteral("FrmVAH"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Обработка со сглаживанием кривых ВАХ"));
        QCOMPARE(chart->objectName(), QStringLiteral("ChartVAH"));
        QCOMPARE(window->centralWidget(), static_cast<QWidget*>(chart));
        QCOMPARE(chart->title(), QStringLiteral("TChart"));
        QCOMPARE(chart->xAxis->label(), QStringLiteral("CH1"));
        QCOMPARE(chart->yAxis->label(), QStringLiteral("CH2"));
        QVERIFY(!chart->isFlat());
        QVERIFY(!chart->mouseHeld());
        const auto& s = window->state();
        QVERIFY(!s.ProcessedShown);
        // 255 is also the stage a load resets to, as rawFileIsProcessedAndItsFilteredFileWritten
        // shows.
        QCOMPARE(int(s.ProcessingStage), 255);
        QVERIFY(!s.ShowCutoffs);
        // Fractions of the plot width that the marker tests below start from.
        QCOMPARE(s.LeftCutoff, 0.1);
        QCOMPARE(s.RightCutoff, 0.9);
        QVERIFY(!window->markers()->drag().active());
        // The same filter the raw load's open dialog shows.
        QCOMPARE(window->openDialogCSV().Filter, std::string("CSV files|*.csv"));
    }

    void menuHasEveryCaptionInOrder() {
        const QStringList menus = {QStringLiteral("Файл"), QStringLiteral("Опции"),
                                   QStringLiteral("Корректировка данных")};
        // One list per menu of object name and caption in order; a null name marks a separator.
        const std::vector<std::vector<std::pair<const char*, const char*>>> items = {
            {{"N4", "Обработать и открыть"},
             {"N7", "Обработать и добавить"},
             {"N9", "Открыть обработанное"},
             {"N10", "Добавить обработанное"},
             {"N13", "Сохранить как картинку"},
             {"N16", "Сохранить всё"},
             {nullptr, "-"},
             {"N2", "Выход"}},
            {{"N19", "Плоский вид"},
             {"N12", "Линейный МНК"},
             {"N17", "Первая производная"},
             {"N6", "Двойное дифференцирование"},
             {"N14", "Развернуть"},
             {"N21", "Сравнить с эталоном"},
             {"N8", "Очистить"}},
            {{"N18", "Показать отсечки"}, {"N20", "Обрезать"}, {"N15", "Сохранить изменения"}}};
        // Appended to "Опции" after that menu's seven own items.
        const std::vector<std::pair<const char*, const char*>> probeItems = {
            {nullptr, "-"},
            {"SmoothingSettingsAction", "Параметры сглаживания…"},
            {"EnergyZeroAtPlasmaPotentialAction", "Ноль энергии при развороте в потенциале плазмы"},
            {"ProbeSettingsAction", "Параметры зонда…"},
            {"PlasmaParametersAction", "Параметры плазмы"},
            {"ExportPlasmaParametersAction", "Экспорт параметров плазмы в CSV…"},
            {"LogScaleYAction", "Логарифмическая шкала Y"}};
        QList<QAction*> top = window->menuBar()->actions();
        // "Правка" (undo and redo of the one session) stands beside the window's own menus.
        QCOMPARE(top.size(), menus.size() + 1);
        QCOMPARE(top[1]->objectName(), QStringLiteral("EditMenu"));
        // Removed so that top's indices line up with menus and items.
        top.removeAt(1);
        for (int m = 0; m < menus.size(); ++m) {
            QCOMPARE(top[m]->text(), menus[m]);
            const QList<QAction*> actions = top[m]->menu()->actions();
            const qsizetype own = qsizetype(items[std::size_t(m)].size());
            // The probe analysis adds its items to "Опции" after the window's own.
            QCOMPARE(actions.size(), m == 1 ? own + qsizetype(probeItems.size()) : own);
            for (int i = 0; i < own; ++i) {
                const auto& [name, caption] = items[std::size_t(m)][std::size_t(i)];
                if (name == nullptr) {
                    QVERIFY(actions[i]->isSeparator());
                    continue;
                }
                QCOMPARE(actions[i]->objectName(), QString::fromLatin1(name));
                QCOMPARE(actions[i]->text(), QString::fromUtf8(caption));
                // Only N19 and N18 are checkable, and none starts checked.
                const bool checkable = qstrcmp(name, "N19") == 0 || qstrcmp(name, "N18") == 0;
                QCOMPARE(actions[i]->isCheckable(), checkable);
                QVERIFY(!actions[i]->isChecked());
            }
        }
        const QList<QAction*> options = top[1]->menu()->actions();
        for (std::size_t i = 0; i < probeItems.size(); ++i) {
            // Probe items begin right after the menu's own items.
            const QAction* a = options[qsizetype(items[1].size() + i)];
            const auto& [name, caption] = probeItems[i];
            if (name == nullptr) {
                QVERIFY(a->isSeparator());
                continue;
            }
            QCOMPARE(a->objectName(), QString::fromLatin1(name));
            QCOMPARE(a->text(), QString::fromUtf8(caption));
        }
        // Each of these items carries an icon.
        for (const char* pictured : {"N13", "N16", "N2", "N12", "N17", "N6", "N8"}) {
            QVERIFY2(!window->action(QString::fromLatin1(pictured))->icon().isNull(), pictured);
        }
    }

    void flatViewAndCutoffsSetTheirCheckMarks() {
        QAction* flat = window->action(QStringLiteral("N19"));
        QAction* cutoffs = window->action(QStringLiteral("N18"));
        // Each trigger toggles the check mark and the chart's flatness together.
        flat->trigger();
        QVERIFY(flat->isChecked());
        QVERIFY(chart->isFlat());
        flat->trigger();
        QVERIFY(!flat->isChecked());
        QVERIFY(!chart->isFlat());
        // Showing the markers goes flat; hiding them goes back to 3-D even after a flat choice.
        flat->trigger();
        // Flat is already chosen when the markers are shown.
        cutoffs->trigger();
        QVERIFY(cutoffs->isChecked());
        QVERIFY(window->state().ShowCutoffs);
        QVERIFY(chart->isFlat());
        QVERIFY(flat->isChecked());
        cutoffs->trigger();
        QVERIFY(!cutoffs->isChecked());
        QVERIFY(!window->state().ShowCutoffs);
        QVERIFY(!chart->isFlat());
        QVERIFY(!flat->isChecked());
    }

    void rawFileIsProcessedAndItsFilteredFileWritten() {
        const QString raw = dir.filePath(QStringLiteral("probe7.csv"));
        // CH1 falls to its minimum at sample 2 and peaks at sample 9: samples 2..7 are kept.
        QByteArray text = "TIME,CH1,CH2\r\n";
        const int ch1[] = {5, 3, 1, 2, 3, 4, 5, 6, 7, 9, 8, 6};
        for (int i = 0; i < 12; ++i) {
            text += QByteArray::number(i) + ',' + QByteArray::number(ch1[i]) + ',' +
                    QByteArray::number(10 * i) + "\r\n";
        }
        WriteText(raw, text);
        // Set before the load so the check below shows the load resets it to 255.
        window->state().ProcessingStage = kestrane::iv::kStageMirrored;
        prompts->OpenAnswers = {kestrane::FileChoice{raw.toStdString(), 1}};
        window->action(QStringLiteral("N7"))->trigger();
        QVERIFY(prompts->Messages.empty());
        // One open dialog with the CSV filter.
        QCOMPARE(prompts->OpenDialogs.at(0).Filter, std::string("CSV files|*.csv"));
        QCOMPARE(window->curves().Count(), std::size_t(1));
        const Series& curve = window->curves().Items[0];
        // The title is the file name without ".csv".
        QCOMPARE(curve.Title, std::string("probe7"));
        // CH1 over samples 2 to 7 is 1, 2, 3, 4, 5, 6, which become the six X values, from 1.0 to
        // 6.0.
        QCOMPARE(curve.Points.size(), std::size_t(6));
        QCOMPARE(curve.Points.front().X, 1.0);
        QCOMPARE(curve.Points.back().X, 6.0);
        QCOMPARE(int(window->state().ProcessingStage), 255);
        // Written beside the raw file with " - filtered" added to the base name.
        QFile filtered(dir.filePath(QStringLiteral("probe7 - filtered.csv")));
        QVERIFY(filtered.open(QIODevice::ReadOnly));
        // TIME is dropped, and the first X, 1, is written in exponent form.
        QVERIFY(filtered.readAll().startsWith("CH1,CH2\r\n 1.00000000000000E+0000,"));
        QCOMPARE(chart->seriesCount(), 1);

        // The filtered file opens as the same curve.
        prompts->OpenAnswers = {kestrane::FileChoice{filtered.fileName().toStdString(), 1}};
        // N10 adds to the chart, so the count rises to two.
        window->action(QStringLiteral("N10"))->trigger();
        QCOMPARE(window->curves().Count(), std::size_t(2));
        QCOMPARE(window->curves().Items[1].Title, std::string("probe7 - filtered"));
        QCOMPARE(window->curves().Items[1].Points.size(), std::size_t(6));
    }

    // "Отмена" in the progress box of a long row: the row ends as cancelled, the session as
    // before it, no undo step, no error box, and the script holds it as a comment only.
    void cancelInTheProgressBoxLeavesTheSessionAsBefore() {
        const QString raw = dir.filePath(QStringLiteral("probe8.csv"));
        QByteArray text = "TIME,CH1,CH2\r\n";
        // CH1 = i % 1000 runs 0 to 999 twice; 2000 rows make the load long enough to show the
        // progress box.
        for (int i = 0; i < 2000; ++i) {
            text += QByteArray::number(i) + ',' + QByteArray::number(i % 1000) + ',' +
                    QByteArray::number(10 * i) + "\r\n";
        }
        WriteText(raw, text);
        prompts->OpenAnswers = {kestrane::FileChoice{raw.toStdString(), 1}};
        window->action(QStringLiteral("N7"))->trigger();
        QCOMPARE(window->curves().Count(), std::size_t(1));
        // Undo depth and label after the first load, compared after the cancelled one.
        const std::size_t steps = window->session().runner().History().UndoSteps();
        const std::string label = window->session().undoLabel();

        prompts->OpenAnswers = {kestrane::FileChoice{raw.toStdString(), 1}};
        bool pressed = false;
        // The zero-delay timer with the window as context fires when the event loop next spins,
        // which happens while the progress box is up; the lambda then presses its button.
        QTimer::singleShot(0, window, [this, &pressed] {
            if (auto* box = window->findChild<QProgressDialog*>(QStringLiteral("RowProgress"))) {
                auto* cancel = box->findChild<QPushButton*>();
                QVERIFY(cancel != nullptr);
                QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
                cancel->click();
                pressed = true;
            }
        });
        window->action(QStringLiteral("N4"))->trigger(); // "Обработать и открыть"
        // Still false means the progress box never appeared.
        QVERIFY(pressed);
        QVERIFY2(prompts->Messages.empty(),
                 prompts->Messages.empty() ? "" : prompts->Messages.front().c_str());
        // N4 clears the chart before a load, yet the cancelled run leaves the first curve in
        // place.
        QCOMPARE(window->curves().Count(), std::size_t(1));
        QCOMPARE(window->session().runner().History().UndoSteps(), steps);
        QCOMPARE(window->session().undoLabel(), label);
        const std::string& last = window->session().runner().Script().Lines().back();
        // The script keeps the step only as a comment line naming it and ending with the cause.
        QVERIFY2(last.starts_with("# iv-process-open ") && last.ends_with("-- failed: Отменено"),
                 last.c_str());
    }

    // One spike first: CH1's maximum comes before its minimum, no rising sweep. The curve and
    // the filtered file are as always; the window says why the curve is empty.
    void aRecordWithoutARisingSweepIsWarnedOf() {
        const QString raw = dir.filePath(QStringLiteral("spike.csv"));
        // CH1 reads 9, 0, 1, 2: the maximum 9 is at sample 0, before the minimum 0 at sample 1, so
        // the rising branch has no points.
        WriteText(raw, "TIME,CH1,CH2\r\n0,9,1\r\n1,0,2\r\n2,1,3\r\n3,2,4\r\n");
        prompts->OpenAnswers = {kestrane::FileChoice{raw.toStdString(), 1}};
        window->action(QStringLiteral("N7"))->trigger();
        QCOMPARE(prompts->Messages,
                 std::vector<std::string>{"Файл \"spike.csv\", восходящая ветвь CH1 не найдена: "
                                          "максимум CH1 записан не позже минимума (точек на "
                                          "ветви: 0)"});
        QCOMPARE(prompts->Kinds,
                 std::vector<kestrane::MessageKind>{kestrane::MessageKind::Warning});
        QCOMPARE(window->curves().Count(), std::size_t(1));
        QVERIFY(window->curves().Items[0].Points.empty());
        // The filtered file is written even for an empty branch.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("spike - filtered.csv"))));
    }

    void loadFailuresAndCancelsAreReported_data() {
        // Each row: the action, the file's content, whether the open dialog is cancelled and the
        // expected message, empty when only the count is checked.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");
        const QString noFile = QStringLiteral("Файл не выбран!");
        // Cancel rows still write an empty file but queue no answer, so the open dialog returns no
        // choice.
        QTest::newRow("raw cancelled") << "N7" << QByteArray() << true << noFile;
        // Only a missing file is "not found"; a content fault names the file, line and cause.
        QTest::newRow("raw header only") << "N7" << QByteArray("T,A,B\r\n") << false
                                         << QStringLiteral("Файл \"bad.csv\", нет строк данных");
        QTest::newRow("raw bad number")
            << "N7" << QByteArray("T,A,B\r\n1,x,2\r\n") << false
            << QStringLiteral(
                   "Файл \"bad.csv\", строка 2: 'x' is not a valid floating point value");
        QTest::newRow("processed cancelled") << "N10" << QByteArray() << true << noFile;
        // An empty line sits between data lines; the message text is not compared.
        QTest::newRow("processed bad line")
            << "N10" << QByteArray("A,B\r\n1,2\r\n\r\n3,4\r\n") << false << QString();
    }

    void loadFailuresAndCancelsAreReported() {
        QFETCH(QString, item);
        QFETCH(QByteArray, content);
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        const QString path = dir.filePath(QStringLiteral("bad.csv"));
        WriteText(path, content);
        // A curve already shown must survive every failure and cancel.
        window->curves().Append(Curve("kept", 5, [](double x) { return x; }));
        window->refresh();
        if (!cancel) {
            prompts->OpenAnswers = {kestrane::FileChoice{path.toStdString(), 1}};
        }
        window->action(item)->trigger();
        // Exactly one message per failure or cancel.
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
        if (!message.isEmpty()) {
            QCOMPARE(QString::fromStdString(prompts->Messages[0]), message);
        }
        QCOMPARE(window->curves().Count(), std::size_t(1));
        QCOMPARE(window->curves().Items[0].Title, std::string("kept"));
        // No filtered file is written on any failure or cancel.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad - filtered.csv"))));
    }

    void loadsClearProcessedResultsFirst() {
        window->curves().Append(Curve("a", 20, [](double x) { return 2 * x + 1; }));
        // N12 adds a second curve, marks the results as processed and sets stage 0.
        window->action(QStringLiteral("N12"))->trigger();
        QCOMPARE(window->curves().Count(), std::size_t(2));
        QVERIFY(window->state().ProcessedShown);
        QCOMPARE(int(window->state().ProcessingStage), 0);
        // "Очистить" keeps the processed flag, so the next load still resets the stage.
        window->action(QStringLiteral("N8"))->trigger();
        QVERIFY(window->curves().Empty());
        QVERIFY(window->state().ProcessedShown);
        window->curves().Append(Curve("b", 5, [](double x) { return x; }));
        window->action(QStringLiteral("N10"))->trigger(); // cancelled: the chart stays cleared
        QVERIFY(window->curves().Empty());
        // The load cleared because ProcessedShown was set, and reset both the flag and the stage
        // although its dialog was cancelled.
        QVERIFY(!window->state().ProcessedShown);
        QCOMPARE(int(window->state().ProcessingStage), 255);

        // The open variants always clear, processed or not.
        for (const char* item : {"N4", "N9"}) {
            window->curves().Append(Curve("c", 5, [](double x) { return x; }));
            window->action(QString::fromLatin1(item))->trigger();
            // No answer is queued, so each open is cancelled after clearing.
            QVERIFY2(window->curves().Empty(), item);
        }
        // Three dialogs: N10, N4 and N9.
        QCOMPARE(prompts->OpenDialogs.size(), std::size_t(3));
    }

    void processingFollowsItsStages() {
        // 1200 points are accepted by the derivative steps, where the 100 points of
        // shortCurveDerivativeIsRefusedWithAMessage are not.
        window->curves().Append(
            Curve("iv", 1200, [](double x) { return std::exp(0.05 * x) - 0.2 * x; }));
        window->action(QStringLiteral("N17"))->trigger();
        QCOMPARE(int(window->state().ProcessingStage), 1);
        window->action(QStringLiteral("N14"))->trigger(); // refused after the first derivative
        QCOMPARE(int(window->state().ProcessingStage), 1);
        window->action(QStringLiteral("N21"))->trigger(); // refused before mirroring
        // No Theory curve was added.
        QCOMPARE(window->curves().Count(), std::size_t(1));

        // A fresh copy, so the second derivative starts from the untouched curve.
        window->curves().Items[0] =
            Curve("iv", 1200, [](double x) { return std::exp(0.05 * x) - 0.2 * x; });
        window->action(QStringLiteral("N6"))->trigger();
        QCOMPARE(int(window->state().ProcessingStage), 2);
        window->action(QStringLiteral("N14"))->trigger();
        QCOMPARE(int(window->state().ProcessingStage), 3);
        // The mirrored curve starts at X 0.
        QCOMPARE(window->curves().Items[0].Points.front().X, 0.0);
        const auto mirrored = window->curves().Items[0].Points;
        window->action(QStringLiteral("N14"))->trigger(); // a second mirror does nothing
        // The second N14 is refused with the same message as the first refused one.
        QCOMPARE(window->curves().Items[0].Points.size(), mirrored.size());

        window->action(QStringLiteral("N21"))->trigger();
        QCOMPARE(int(window->state().ProcessingStage), 4);
        QCOMPARE(window->curves().Count(), std::size_t(2));
        QCOMPARE(window->curves().Items[1].Title, std::string("Theory"));
        // The comparison goes flat and checks N19 with it.
        QVERIFY(chart->isFlat());
        QVERIFY(window->action(QStringLiteral("N19"))->isChecked());
        // The curve and the Theory curve.
        QCOMPARE(chart->seriesCount(), 2);
        // Each refused step said why, as the batch tool's step fails with it.
        const std::string notMirrorable =
            "развернуть можно только вторую производную (сначала iv-diff2)";
        // In order: N14 at stage 1, N21 at stage 1, N14 at stage 3.
        QCOMPARE(prompts->Messages,
                 (std::vector<std::string>{
                     notMirrorable, "сравнить можно только развёрнутую кривую (сначала iv-mirror)",
                     notMirrorable}));
    }

    void shortCurveDerivativeIsRefusedWithAMessage() {
        window->curves().Append(Curve("short", 100, [](double x) { return x * x; }));
        // 100 points are refused for the second derivative.
        window->action(QStringLiteral("N6"))->trigger();
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
        // The message names the curve's title.
        QVERIFY(QString::fromStdString(prompts->Messages[0]).contains(QStringLiteral("short")));
        QCOMPARE(window->curves().Items[0].Points.size(), std::size_t(100));
        QCOMPARE(int(window->state().ProcessingStage), 255);
    }

    // Offsets from the first marker's column: within 2 pixels it is taken, at 3 it is not.
    void markerIsGrabbedWithinTwoPixels_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("grabbed");
        // Offsets -3 to 3; grabbed exactly when |d| <= 2.
        for (int d : {-3, -2, -1, 0, 1, 2, 3}) {
            QTest::addRow("%d", d) << d << (std::abs(d) <= 2);
        }
    }

    void markerIsGrabbedWithinTwoPixels() {
        QFETCH(int, offset);
        QFETCH(bool, grabbed);
        // Markers are grabbed only while shown.
        window->action(QStringLiteral("N18"))->trigger();
        const int pL = window->markers()->leftPixel();
        // At the plot's vertical centre, offset from the left marker's column.
        const QPoint at(pL + offset, chart->plotRect().center().y());
        Press(chart, at);
        QCOMPARE(window->markers()->drag().DragLeftCutoff, grabbed);
        QVERIFY(!window->markers()->drag().DragRightCutoff);
        // The chart's held state follows the grab.
        QCOMPARE(chart->mouseHeld(), grabbed);
        Release(chart, at);
        QVERIFY(!window->markers()->drag().active());
        QVERIFY(!chart->mouseHeld());
    }

    void hiddenMarkersAreNotGrabbedAndTiesTakeTheFirst() {
        const int y = chart->plotRect().center().y();
        // With markers hidden, a press on the left marker's column grabs nothing.
        Press(chart, QPoint(window->markers()->leftPixel(), y));
        QVERIFY(!window->markers()->drag().active());
        Release(chart, QPoint(window->markers()->leftPixel(), y));
        window->action(QStringLiteral("N18"))->trigger();
        // Equal cutoffs put both markers on one pixel column.
        window->state().LeftCutoff = 0.5;
        window->state().RightCutoff = 0.5;
        // One pixel past the shared column is within two of both markers; the left one is taken.
        Press(chart, QPoint(window->markers()->rightPixel() + 1, y));
        QVERIFY(window->markers()->drag().DragLeftCutoff);
        QVERIFY(!window->markers()->drag().DragRightCutoff);
    }

    void markerFollowsThePointerAndStopsBeyondTheEdge() {
        window->action(QStringLiteral("N18"))->trigger();
        const QRect plot = chart->plotRect();
        const int y = plot.center().y();
        const int width = plot.width(); // the axis runs from left to left + width
        const int pR = window->markers()->rightPixel();
        // Two pixels left of the right marker, within grab range.
        Press(chart, QPoint(pR - 2, y));
        QVERIFY(window->markers()->drag().DragRightCutoff);
        Move(chart, QPoint(pR - 2 + 7, y));
        // A 7-pixel move adds 7 / width to the fraction; for width 500 that is 0.9 + 0.014 =
        // 0.914, and the marker's pixel moves by the same 7.
        QCOMPARE(window->state().RightCutoff, 0.9 + 7.0 / width);
        QCOMPARE(window->markers()->rightPixel(), pR + 7);
        const double lastInside = window->state().RightCutoff;
        // One pixel past left + width, the axis's end.
        Move(chart, QPoint(plot.left() + width + 1, y)); // beyond the right edge
        QVERIFY(!window->markers()->drag().active());
        QVERIFY(!chart->mouseHeld());
        // The value from the last move inside the plot stays.
        QCOMPARE(window->state().RightCutoff, lastInside);
        Move(chart, QPoint(pR - 50, y)); // no longer dragged
        QCOMPARE(window->state().RightCutoff, lastInside);
        // The left marker is untouched by the drag.
        QCOMPARE(window->state().LeftCutoff, 0.1);
    }

    void markersAreDrawnBlueTwoPixelsWide() {
        window->curves().Append(Curve("line", 50, [](double x) { return x; }));
        window->refresh();
        window->action(QStringLiteral("N18"))->trigger();
        // Drawn off screen into a pixmap, so the check reads the rendered pixels.
        const QImage image = chart->toPixmap().toImage();
        const int pL = window->markers()->leftPixel();
        const int y = chart->plotRect().center().y() + 7;
        const auto blue = [&](int x) { return image.pixelColor(x, y) == QColor(0, 0, 255); };
        int run = 0;
        // Nine pixels centred on the left marker's column.
        for (int x = pL - 4; x <= pL + 4; ++x) {
            run += blue(x) ? 1 : 0;
        }
        // Exactly two pure blue pixels, the marker's column one of them.
        QCOMPARE(run, 2);
        QVERIFY(blue(pL));
    }

    // Trimming keeps the points between the markers' X values, whichever way round they are.
    void trimKeepsTheBandBetweenTheMarkers_data() {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("in order") << 0.1 << 0.9;
        QTest::newRow("swapped") << 0.9 << 0.1;
    }

    void trimKeepsTheBandBetweenTheMarkers() {
        QFETCH(double, first);
        QFETCH(double, second);
        window->curves().Append(Curve("a", 101, [](double x) { return x; }));
        window->curves().Append(Curve("b", 51, [](double x) { return -x; }));
        window->refresh();
        window->action(QStringLiteral("N20"))->trigger(); // markers hidden: refused
        QCOMPARE(window->curves().Items[0].Points.size(), std::size_t(101));

        window->action(QStringLiteral("N18"))->trigger();
        // In the swapped row the left cutoff holds 0.9 and the right one 0.1.
        window->state().LeftCutoff = first;
        window->state().RightCutoff = second;
        const QCPRange range = chart->xAxis->range();
        const QRect plot = chart->axisRect()->rect();
        // Converts a fraction to a data X: CutoffPixel gives the pixel, then the pixel maps
        // linearly across the axis range; both rows use 0.1 and 0.9 because the band is the same
        // either way.
        const auto xAt = [&](double f) {
            const int p = kestrane::iv::CutoffPixel(f, plot.left(), plot.left() + plot.width());
            return range.lower + (p - plot.left()) * range.size() / plot.width();
        };
        const double xL = xAt(0.1);
        const double xR = xAt(0.9);
        window->action(QStringLiteral("N20"))->trigger();
        for (const Series& s : window->curves().Items) {
            QVERIFY(!s.Points.empty());
            // The first kept X is at or past xL and less than one sample step, 0.1, beyond it.
            QVERIFY(s.Points.front().X >= xL && s.Points.front().X - 0.1 < xL);
            QVERIFY(s.Points.back().X <= xR);
        }
        // Only curve a is checked from below, since b's 51 points stop at X 5.0.
        QVERIFY(window->curves().Items[0].Points.back().X + 0.1 > xR);
        QCOMPARE(window->state().LeftCutoff, 0.0);
        // After a trim the markers move to the plot's edges.
        QCOMPARE(window->state().RightCutoff, 1.0);
    }

    // After every processing step the axes fit the new curves, and a trim cuts the band the
    // axis shows between the markers (a stale axis once cut a band the user never saw).
    void axesFollowTheDataAndTrimCutsTheShownBand() {
        const QString raw = dir.filePath(QStringLiteral("probe_1.csv"));
        QVERIFY(QFile::copy(QStringLiteral(KESTRANE_EXAMPLES "/probe_1.csv"), raw));
        prompts->OpenAnswers = {kestrane::FileChoice{raw.toStdString(), 1}};
        window->action(QStringLiteral("N7"))->trigger();
        QVERIFY(prompts->Messages.empty());
        // Takes the X range of all curves and requires the axis to be that range widened by 3% on
        // each side, to within 1e-9 of the span; data from 0 to 10 needs an axis from -0.3 to
        // 10.3.
        const auto fits = [this](const char* step) {
            double lo = 1e300;
            double hi = -1e300;
            for (const Series& s : window->curves().Items) {
                for (const auto& p : s.Points) {
                    lo = std::min(lo, p.X);
                    hi = std::max(hi, p.X);
                }
            }
            const QCPRange x = chart->xAxis->range();
            const double margin = (hi - lo) * 0.03;
            QVERIFY2(std::abs(x.lower - (lo - margin)) < 1e-9 * (hi - lo) &&
                         std::abs(x.upper - (hi + margin)) < 1e-9 * (hi - lo),
                     qPrintable(QStringLiteral("%1: axis %2..%3, data %4..%5")
                                    .arg(QLatin1String(step))
                                    .arg(x.lower)
                                    .arg(x.upper)
                                    .arg(lo)
                                    .arg(hi)));
        };
        fits("raw");
        window->action(QStringLiteral("N6"))->trigger();
        fits("second derivative");
        window->action(QStringLiteral("N14"))->trigger();
        // The mirror was accepted after the second derivative.
        QCOMPARE(int(window->state().ProcessingStage), 3);
        fits("mirror");

        window->action(QStringLiteral("N18"))->trigger();
        window->state().LeftCutoff = 0.25;
        window->state().RightCutoff = 0.75;
        // Captured before the trim, which refits the axis.
        const QCPRange shown = chart->xAxis->range();
        const QRect plot = chart->axisRect()->rect();
        const auto xAt = [&](int pixel) {
            return shown.lower + (pixel - plot.left()) * shown.size() / plot.width();
        };
        const double xL = xAt(window->markers()->leftPixel());
        const double xR = xAt(window->markers()->rightPixel());
        // One hundredth of the shown range, the allowed distance from a marker.
        const double step = (shown.upper - shown.lower) / 100;
        window->action(QStringLiteral("N20"))->trigger();
        QVERIFY(prompts->Messages.empty());
        const auto& trimmed = window->curves().Items.at(0).Points;
        QVERIFY(!trimmed.empty());
        // Both ends lie inside the markers and within one step of them.
        QVERIFY(trimmed.front().X >= xL && trimmed.front().X - xL < step);
        QVERIFY(trimmed.back().X <= xR && xR - trimmed.back().X < step);
        // After the trim the axis fits the trimmed data.
        fits("trim");
    }

    void savesWriteEveryCurveIntoTheChosenFolder_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("suffix");
        // N15 writes files ending in _CH, N16 in _SVD.
        QTest::newRow("changes") << "N15"
                                 << "_CH";
        QTest::newRow("all") << "N16"
                             << "_SVD";
    }

    void savesWriteEveryCurveIntoTheChosenFolder() {
        QFETCH(QString, item);
        QFETCH(QString, suffix);
        window->action(item)->trigger(); // an empty chart asks nothing
        QVERIFY(prompts->Messages.empty());
        window->curves().Append(Curve("probe7", 2, [](double) { return 0.1; }));
        // Same title as the first curve, to test the second file's name.
        window->curves().Append(Curve("probe7", 1, [](double) { return 1.0; }));
        window->action(item)->trigger(); // folder dialog cancelled
        // No folder was queued, so the folder dialog returns none.
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Путь сохранения не выбран!"});
        prompts->Messages.clear();
        prompts->FolderAnswers = {dir.path().toStdString()};
        window->action(item)->trigger();
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Данные успешно сохранены!"});
        QFile first(dir.filePath(QStringLiteral("probe7") + suffix + QStringLiteral(".csv")));
        QVERIFY(first.open(QIODevice::ReadOnly));
        // Each row is X then Y in 15-digit exponent form with a four-digit exponent; 0.1 prints as
        // 1.00000001490116E-0001, its single-precision value, in both columns.
        QCOMPARE(first.readAll(),
                 QByteArray(" 0.00000000000000E+0000, 1.00000001490116E-0001\r\n"
                            " 1.00000001490116E-0001, 1.00000001490116E-0001\r\n"));
        // The second same-titled curve gets " (2)" before the suffix, so the first file is not
        // overwritten.
        QVERIFY(QFile::exists(
            dir.filePath(QStringLiteral("probe7 (2)") + suffix + QStringLiteral(".csv"))));
    }

    void pictureUsesTheBorrowedDialog() {
        window->curves().Append(Curve("a", 30, [](double x) { return x * x; }));
        window->refresh();
        window->action(QStringLiteral("N13"))->trigger();
        // The window sets the borrowed spec's FileName even when the dialog is cancelled, and the
        // prompt's title comes from the spec.
        QCOMPARE(saveDialog.FileName, std::string("ChartVAHCurves"));
        QCOMPARE(prompts->SaveDialogs.at(0).Title, std::string("Сохранить спектры как"));
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Сохранение не произведено!"});
        prompts->Messages.clear();
        const QString path = dir.filePath(QStringLiteral("vah.bmp"));
        // Two answers with the same path: the one with 1 saves the picture, the one with 9 ends in
        // the not-saved message.
        prompts->SaveAnswers = {kestrane::FileChoice{path.toStdString(), 1},
                                kestrane::FileChoice{path.toStdString(), 9}};
        window->action(QStringLiteral("N13"))->trigger();
        QVERIFY(prompts->Messages.empty());
        QImage image(path);
        // The saved picture has the chart widget's size.
        QCOMPARE(image.size(), chart->size());
        window->action(QStringLiteral("N13"))->trigger();
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Сохранение не произведено!"});
    }

    void mainWindowShowsItModeless() {
        ScriptedPrompts mainPrompts;
        MainWindow main(&mainPrompts);
        main.show();
        IvWindow* vah = main.vahWindow();
        QVERIFY(vah != nullptr);
        // Built hidden together with the main window.
        QVERIFY(!vah->isVisible());
        main.action(QStringLiteral("N26"))->trigger();
        QVERIFY(vah->isVisible());
        QVERIFY(!vah->isModal());
        QVERIFY(vah->isWindow());
        vah->curves().Append(Curve("kept", 5, [](double x) { return x; }));
        vah->action(QStringLiteral("N2"))->trigger(); // closing only hides it
        QVERIFY(!vah->isVisible());
        main.action(QStringLiteral("N26"))->trigger();
        // Reopening shows the same window with its curve still loaded.
        QCOMPARE(vah->curves().Count(), std::size_t(1));
    }

private:
    ScriptedPrompts* prompts = nullptr;
    kestrane::FileDialogSpec saveDialog;
    IvWindow* window = nullptr;
    // Owned by the window; fetched in init.
    VahChart* chart = nullptr;
    char separator = '.';
    // One temporary folder for the life of the test object, so files written by one test function
    // stay for later ones.
    QTemporaryDir dir;
};

QTEST_MAIN(TestVahWindow)
#include "tst_vah_window.moc"
