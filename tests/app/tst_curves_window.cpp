// The temperature-curves window driven through the main window: building the curves, the
// least-squares commands, removal by right click, tracing, legend, picture, print, export and
// the group ranges dialog.
#include "chart/check_legend_item.h"
#include "chart/series_chart.h"
#include "curves_window.h"
#include "group_ranges_dialog.h"
#include "main_window.h"
#include "support/curves_fixture.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

using kestrane::fit::SeriesKind;

namespace {

// TagCounts counts only FastLine series, grouped by their Tag, so the temperature curves
// themselves are left out. For example, two curves processed twice by N1910231 give {12: 4}.
std::map<int, int> TagCounts(const kestrane::fit::SeriesModel& model) {
    std::map<int, int> counts;
    for (const auto& s : model.Items) {
        if (s.Kind == SeriesKind::FastLine) {
            ++counts[s.Tag];
        }
    }
    return counts;
}

} // namespace

class TestCurvesWindow : public QObject {
    Q_OBJECT
private slots:
    // Coeffs.txt is written into the working folder before the window is built. The window must
    // also start without any message.
    void init() {
        folder = std::make_unique<WorkingFolder>();
        folder->write("Coeffs.txt", LinearCoefficients(24));
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        curves = window->curvesWindow();
        QVERIFY(curves != nullptr);
        QVERIFY(prompts->Messages.empty());
    }
    // The window is deleted before the prompts because it was given the raw prompts pointer.
    void cleanup() {
        delete window;
        delete prompts;
        folder.reset();
    }

    // With an empty peak table, N16 leaves the window hidden and records one message. With two
    // peak lists of 23 points, it shows the window with one series per list, each of 23 points.
    // The first point of the first curve has X 7.0.
    void buildingCurvesShowsOrHidesTheWindow() {
        window->action(QStringLiteral("N16"))->trigger();
        QVERIFY(curves->isHidden());
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Отсутствуют данные пиков"});

        fillPeaks({23, 23});
        window->action(QStringLiteral("N16"))->trigger();
        QVERIFY(curves->isVisible());
        QCOMPARE(curves->windowTitle(), QStringLiteral("Температурные кривые"));
        QCOMPARE(curves->chart()->objectName(), QStringLiteral("ChartCurves"));
        QCOMPARE(curves->chart()->title(), QStringLiteral("Температурные кривые"));
        QCOMPARE(curves->chart()->xAxis->label(), QStringLiteral("F(K)"));
        QCOMPARE(curves->chart()->yAxis->label(), QStringLiteral("Ln Z"));
        QCOMPARE(curves->chart()->seriesCount(), 2);
        QCOMPARE(curves->chart()->legendItem(1)->title(), QStringLiteral("s1"));
        QCOMPARE(curves->model().Items[0].Points.size(), std::size_t(23));
        QCOMPARE(curves->model().Items[0].Points[0].X, 7.0);

        // Closing only hides; the curves stay.
        curves->action(QStringLiteral("N4"))->trigger();
        QVERIFY(curves->isHidden());
        QCOMPARE(curves->model().Count(), std::size_t(2));

        // An empty peak table afterwards removes the old curves and hides the window.
        window->action(QStringLiteral("N16"))->trigger();
        // N16 is triggered once before the clear, which shows the window again. The hide that
        // follows therefore comes from the empty table.
        window->workspace().PeakTable.clear();
        window->action(QStringLiteral("N16"))->trigger();
        QVERIFY(curves->isHidden());
        QCOMPARE(curves->chart()->seriesCount(), 0);
        QCOMPARE(prompts->Messages.back(), std::string("Отсутствуют данные пиков"));
    }

    void aFailingPointKeepsTheWindowAndTheCurvesBefore() {
        fillPeaks({23, 23});
        window->workspace().PeakTable.Edit()[1].Points[3].Y = 0; // Z = 0
        window->action(QStringLiteral("N16"))->trigger();
        QVERIFY(curves->isVisible());
        QCOMPARE(
            prompts->Messages,
            std::vector<std::string>{"Floating point division by zero (линия 4, спектр \"s1\")"});
        QCOMPARE(curves->chart()->seriesCount(), 1);
    }

    void processingCommandsReplaceOnlyTheirOwnLines() {
        fillPeaks({23, 23});
        window->action(QStringLiteral("N16"))->trigger();
        curves->action(QStringLiteral("N1910231"))->trigger();
        curves->action(QStringLiteral("N1910231"))->trigger();
        QCOMPARE(TagCounts(curves->model()), (std::map<int, int>{{12, 4}}));
        const auto& lineI = curves->model().Items[2];
        QCOMPARE(lineI.Color, curves->model().Items[0].Color);
        QCOMPARE(lineI.Points.size(), std::size_t(9));
        QVERIFY2(QString::fromStdString(lineI.Title)
                     .startsWith(QStringLiteral("I : y=-Ax+B; 1/A= 100  B= ")),
                 lineI.Title.c_str());
        QVERIFY(curves->model().Items[3].Title.rfind("II : y=-Ax+B; 1/A= 100  B= ", 0) == 0);
        QCOMPARE(curves->model().Items[3].Points.size(), std::size_t(14));

        // N9 and N7 each add a pair of lines, tagged 3 and 9, and leave the tag-12 lines in place.
        // Two curves plus 4 + 2 + 2 lines make the 10 series on the chart.
        curves->action(QStringLiteral("N9"))->trigger();
        curves->action(QStringLiteral("N7"))->trigger();
        QCOMPARE(TagCounts(curves->model()), (std::map<int, int>{{3, 2}, {9, 2}, {12, 4}}));
        QVERIFY(curves->model().Items.back().Title.rfind("y=-Ax+B; 1/A= 100  B= ", 0) == 0);
        QCOMPARE(curves->chart()->seriesCount(), 10);
        QVERIFY(prompts->Messages.empty());

        // N10 removes every fitted line and keeps the two curves.
        curves->action(QStringLiteral("N10"))->trigger();
        QCOMPARE(curves->model().Count(), std::size_t(2));
        QCOMPARE(curves->chart()->seriesCount(), 2);
    }

    // The middle curve of 22 points cannot fill the hot group, which ends at 23, so processing
    // stops with a message. Only the first curve's two tag-12 lines remain.
    void aShortCurveStopsTheStandardProcessing() {
        fillPeaks({23, 22, 23});
        window->action(QStringLiteral("N16"))->trigger();
        curves->action(QStringLiteral("N1910231"))->trigger();
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Исправьте диапазоны"});
        QCOMPARE(TagCounts(curves->model()), (std::map<int, int>{{12, 2}}));
        // The lines of the curve before stay: the script says so, and a replay fails there too
        // and goes on.
        const std::vector<std::string>& lines = window->session().runner().Script().Lines();
        QCOMPARE(std::vector<std::string>(lines.end() - 2, lines.end()),
                 (std::vector<std::string>{"# fit-standard -- failed: Исправьте диапазоны",
                                           "failed fit-standard"}));
    }

    // Two curves and four standard lines make six series. A left click removes nothing and a right
    // click removes exactly one. Running the standard processing again then brings the tag-12
    // lines back to four.
    void rightClickRemovesOneSeries() {
        fillPeaks({23, 23});
        window->action(QStringLiteral("N16"))->trigger();
        curves->action(QStringLiteral("N1910231"))->trigger();
        SeriesChart* chart = curves->chart();
        chart->resize(700, 500);
        chart->replot();
        // A point of line II of the second curve (series 5) that no other line covers, from
        // the end, so the test does not hang on where the layout puts the lines.
        const auto& line = curves->model().Items[5];
        QPoint at;
        // The loop goes from the last point down to index 0 and stops at the first pixel that hits
        // series 5. If no point hits, at keeps the pixel of point 0, and the QCOMPARE that follows
        // fails.
        for (std::size_t i = line.Points.size(); i-- > 0;) {
            at = chart->pixelOf(5, line.Points[i].X, line.Points[i].Y);
            if (chart->seriesAt(at) == 5) {
                break;
            }
        }
        QCOMPARE(chart->seriesAt(at), 5);
        Press(chart, at, Qt::LeftButton);
        Release(chart, at, Qt::LeftButton);
        QCOMPARE(curves->model().Count(), std::size_t(6));
        Press(chart, at, Qt::RightButton);
        Release(chart, at, Qt::RightButton);
        QCOMPARE(curves->model().Count(), std::size_t(5));
        QCOMPARE(chart->seriesCount(), 5);
        curves->action(QStringLiteral("N1910231"))->trigger();
        QCOMPARE(TagCounts(curves->model()), (std::map<int, int>{{12, 4}}));
    }

    void tracingAndLegendBoxes() {
        fillPeaks({23});
        window->action(QStringLiteral("N16"))->trigger();
        SeriesChart* chart = curves->chart();
        chart->resize(700, 500);
        chart->replot();
        const auto& p = curves->model().Items[0].Points[4];
        const QPoint at = chart->pixelOf(0, p.X, p.Y);
        // While tracing is off, hovering over a point shows no text. With N2 checked, it shows
        // exactly one "X= …  Y= …" text, which is cleared by moving near the corner of the plot.
        Move(chart, at, Qt::NoButton);
        QVERIFY(chart->traceTexts().isEmpty());

        QAction* n2 = curves->action(QStringLiteral("N2"));
        n2->trigger();
        QVERIFY(n2->isChecked());
        QVERIFY(curves->state().CurveTraceValues);
        Move(chart, at, Qt::NoButton);
        QCOMPARE(chart->traceTexts().size(), 1);
        QVERIFY(chart->traceTexts()[0].startsWith(QStringLiteral("X= ")));
        QVERIFY(chart->traceTexts()[0].contains(QStringLiteral("  Y= ")));
        Move(chart, chart->plotRect().topLeft() + QPoint(3, 3), Qt::NoButton);
        QVERIFY(chart->traceTexts().isEmpty());
        n2->trigger();
        QVERIFY(!n2->isChecked());

        // Clicking the legend box of curve 0 hides that curve. N7 still fits it, which gives one
        // tag-9 line.
        const QPoint box = chart->legendItemRect(0).center();
        Press(chart, box);
        Release(chart, box);
        QVERIFY(!curves->model().Items[0].Visible);
        // Hidden curves are still processed.
        curves->action(QStringLiteral("N7"))->trigger();
        QCOMPARE(TagCounts(curves->model()), (std::map<int, int>{{9, 1}}));
    }

    void pictureExportAndPrint() {
        fillPeaks({23, 23});
        window->action(QStringLiteral("N16"))->trigger();
        // With no save answers queued, the dialog counts as cancelled. The recorded spec still
        // shows the proposed file name and title, and the not-saved message follows.
        curves->action(QStringLiteral("N6"))->trigger();
        QCOMPARE(prompts->SaveDialogs.back().FileName, std::string("ChartTemperatureCurves"));
        QCOMPARE(prompts->SaveDialogs.back().Title, std::string("Сохранить спектры как"));
        QCOMPARE(prompts->Messages.back(), std::string("Сохранение не произведено!"));
        prompts->SaveAnswers = {kestrane::FileChoice{folder->path("c.bmp"), 1},
                                kestrane::FileChoice{folder->path("c.xyz"), 42}};
        curves->action(QStringLiteral("N6"))->trigger();
        QVERIFY(QImage(QString::fromStdString(folder->path("c.bmp"))).width() > 0);
        const std::size_t told = prompts->Messages.size();
        // The second queued answer names a .xyz file with filter index 42. The test requires only
        // that it adds exactly one message.
        curves->action(QStringLiteral("N6"))->trigger();
        QCOMPARE(prompts->Messages.size(), told + 1);

        // Export: cancelled, then written with one LnZ column per curve.
        curves->action(QStringLiteral("Origin1"))->trigger();
        QCOMPARE(prompts->SaveDialogs.back().FileName, std::string("Curves.txt"));
        QCOMPARE(prompts->Messages.back(), std::string("Сохранение не произведено!"));
        curves->action(QStringLiteral("N1910231"))->trigger();
        prompts->SaveAnswers = {kestrane::FileChoice{folder->path("Curves.txt"), 1}};
        curves->action(QStringLiteral("Origin1"))->trigger();
        const std::string text = folder->read("Curves.txt");
        QVERIFY(text.rfind("F(K)\t       LnZ1\t       LnZ2\r\n", 0) == 0);
        // 24 line ends: one header row plus 23 rows, one for each point of the curves.
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 24L);

        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(folder->path("p.pdf")));
        printer.setPageOrientation(QPageLayout::Portrait);
        // printTo must keep the orientation the printer was given, and must write a file that
        // starts with the PDF signature.
        curves->printTo(printer);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        QVERIFY(folder->read("p.pdf").rfind("%PDF", 0) == 0);
    }

    void rangesDialog_data() {
        // An empty spins list means the dialog is cancelled, and an empty lengths list means no
        // curves are built at all.
        QTest::addColumn<QList<int>>("spins"); // cold from, to, hot from, to; empty: Cancel
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("standardLines");
        QTest::addColumn<QStringList>("messages");
        const QString changed = QStringLiteral("Диапазоны изменены");
        const QString rejected = QStringLiteral("Ввод отменен или данные не годятся");
        // The expected tag-12 counts show that accepting the dialog runs the standard processing
        // with the new groups. In "later curve shorter", the 20-point curve cannot reach 23. Its
        // failure message comes first, the first curve keeps its 2 lines, and the groups are still
        // changed.
        QTest::newRow("accepted") << QList<int>{1, 5, 6, 20} << QList<int>{23, 23} << true << 4
                                  << QStringList{changed};
        QTest::newRow("cold reversed")
            << QList<int>{5, 3, 10, 23} << QList<int>{23} << false << 0 << QStringList{rejected};
        QTest::newRow("beyond first curve")
            << QList<int>{1, 9, 10, 24} << QList<int>{23} << false << 0 << QStringList{rejected};
        QTest::newRow("later curve shorter")
            << QList<int>{1, 9, 10, 23} << QList<int>{23, 20} << true << 2
            << QStringList{QStringLiteral("Исправьте диапазоны"), changed};
        QTest::newRow("cancel") << QList<int>{} << QList<int>{23} << false << 0
                                << QStringList{rejected};
        QTest::newRow("no series")
            << QList<int>{1, 2, 3, 4} << QList<int>{} << false << 0 << QStringList{rejected};
    }

    void rangesDialog() {
        QFETCH(QList<int>, spins);
        QFETCH(QList<int>, lengths);
        QFETCH(bool, accepted);
        QFETCH(int, standardLines);
        QFETCH(QStringList, messages);
        if (!lengths.isEmpty()) {
            fillPeaks(std::vector<int>(lengths.begin(), lengths.end()));
            window->action(QStringLiteral("N16"))->trigger();
        }
        // The state is copied before the dialog, so rows that end in a rejection can compare
        // against it after the dialog is gone.
        const kestrane::CurvesWindowState before = curves->state();
        GroupRangesDialog* dialog = curves->intervalsDialog();
        bool shownGroups = false;
        // The timer is given the dialog as context, so it fires inside the dialog's modal loop
        // that N8 starts. It sets only as many spin boxes as the row lists.
        QTimer::singleShot(0, dialog, [&] {
            const char* names[] = {"se1From", "se1To", "se2From", "se2To"};
            // The dialog opens with the groups in force.
            shownGroups = dialog->findChild<QSpinBox*>(QStringLiteral("se1To"))->value() == 9 &&
                          dialog->findChild<QSpinBox*>(QStringLiteral("se2To"))->value() == 23;
            for (int i = 0; i < spins.size(); ++i) {
                dialog->findChild<QSpinBox*>(QString::fromLatin1(names[i]))->setValue(spins[i]);
            }
            const char* button = spins.isEmpty() ? "bbCancel" : "bbOK";
            dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        curves->action(QStringLiteral("N8"))->trigger();
        QVERIFY(shownGroups);
        QStringList told;
        for (const std::string& m : prompts->Messages) {
            told << QString::fromStdString(m);
        }
        QCOMPARE(told, messages);
        const kestrane::CurvesWindowState& after = curves->state();
        if (accepted) {
            QCOMPARE(after.ColdGroup, (kestrane::GroupRange{spins[0], spins[1]}));
            QCOMPARE(after.HotGroup, (kestrane::GroupRange{spins[2], spins[3]}));
        } else {
            QCOMPARE(after.ColdGroup, before.ColdGroup);
            QCOMPARE(after.HotGroup, before.HotGroup);
        }
        // operator[] adds a zero entry when no tag-12 line exists, so rows that expect 0 compare
        // without any special case.
        QCOMPARE(TagCounts(curves->model())[12], standardLines);
    }

private:
    // fillPeaks clears the table and adds one list per count, titled s0, s1 and so on, with
    // colours cycling by index mod 3. A count of 22 gives a curve one point shorter than the
    // default hot group.
    void fillPeaks(const std::vector<int>& counts) {
        auto& table = window->workspace().PeakTable;
        table.clear();
        const kestrane::Color colours[] = {0x0000FF, 0x008000, 0xFF0000};
        for (std::size_t i = 0; i < counts.size(); ++i) {
            std::string title = "s";
            title += std::to_string(i);
            table.push_back(LinearPeaks(title, colours[i % 3], counts[i], 100));
        }
    }

    std::unique_ptr<WorkingFolder> folder;
    // prompts and window are owned through raw pointers, created in init and deleted in cleanup.
    // curves is only looked up from the window and is never deleted here.
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;
    CurvesWindow* curves = nullptr;
};

QTEST_MAIN(TestCurvesWindow)
#include "tst_curves_window.moc"
