// The spectra chart inside the main window: open and add, removal by right click, the legend,
// mark dragging and tracing, driven by mouse events.
#include "chart/check_legend_item.h"
#include "chart/depth_graph.h"
#include "chart/spectra_chart.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "support/work_folder.h"
#include "workspace/peak_commands.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <fstream>
#include <limits>

class TestSpectraChart : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh 900×650 main window that is shown and exposed, so pixelOf and mouse
    // positions map onto laid-out axes. Zoom animation is off, so range changes take effect at
    // once.
    void init() {
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        window->resize(900, 650);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->chart()->setZoomAnimated(false);
    }
    // The window is deleted before the prompts object it was given.
    void cleanup() {
        delete window;
        delete prompts;
    }

    // Open (N3) loads a.txt; Add (N11), triggered twice, appends b.txt and c.txt. Ids follow load
    // order, 0, 1, 2, and each spectrum takes the next colour in turn.
    void openAndAddGiveIdsColoursAndCount() {
        prompts->OpenAnswers = {Choice(WriteSpectrum("a.txt", 0)),
                                Choice(WriteSpectrum("b.txt", 1)),
                                Choice(WriteSpectrum("c.txt", 2))};
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N11"))->trigger();
        window->action(QStringLiteral("N11"))->trigger();
        const auto& set = window->workspace().Spectra;
        QCOMPARE(set.size(), size_t(3));
        const kestrane::Color colours[] = {0x0000FF, 0x008000, 0x00FFFF};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(set[static_cast<size_t>(i)].Id, i);
            QCOMPARE(set[static_cast<size_t>(i)].Color, colours[i]);
            const QColor pen = window->chart()->spectrumGraph(i)->pen().color();
            // Colours are stored with red in the low byte. So 0x0000FF is drawn as
            // QColor(255,0,0), and 0x008000 as QColor(0,128,0).
            QCOMPARE(pen, QColor(static_cast<int>(colours[i] & 0xFF),
                                 static_cast<int>((colours[i] >> 8) & 0xFF),
                                 static_cast<int>((colours[i] >> 16) & 0xFF)));
        }
        QCOMPARE(window->statusText(1), QStringLiteral("Спектров загружено: 3"));
        QCOMPARE(window->chart()->graphCount(), 3);
        QVERIFY(prompts->Messages.empty());

        // Cancelling Open keeps the loaded spectra.
        window->action(QStringLiteral("N3"))->trigger();
        // This fourth dialog gets no file. The message is shown and the three loaded spectra stay.
        QCOMPARE(prompts->Messages.back(), std::string("Файл не выбран!"));
        QCOMPARE(window->workspace().Spectra.size(), size_t(3));
    }

    // A spectrum opened in place of one with as many points and the same id is drawn and
    // fitted anew; a zoom lasts only until the spectra change.
    void openingAnotherSpectrumFitsTheAxes() {
        // Writes 21 points from `from` to from+2 in steps of 0.1, with intensities 100 to 120. So
        // b.txt spans 800 to 802 and has as many points as a.txt.
        const auto write = [this](const char* name, int from) {
            const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
            std::ofstream out(path, std::ios::binary);
            for (int i = 0; i <= 20; ++i) {
                out << from + 0.1 * i << ' ' << 100 + i << "\r\n";
            }
            return path;
        };
        prompts->OpenAnswers = {Choice(write("a.txt", 500)), Choice(write("b.txt", 800))};
        window->action(QStringLiteral("N3"))->trigger();
        SpectraChart* c = window->chart();
        // After opening, the x axis is fitted to the data, starting at the first x, 500.
        QCOMPARE(c->xAxis->range().lower, 500.0);
        c->zoomTo(QCPRange(500.5, 501), QCPRange(0, 200));
        window->refresh(); // nothing changed: the zoom stays
        QCOMPARE(c->xAxis->range(), QCPRange(500.5, 501));
        // b.txt replaces a.txt under id 0. The axes refit to 800..802 and drop the zoom. The
        // tolerance covers the rounding in 800+0.1*i.
        window->action(QStringLiteral("N3"))->trigger();
        QCOMPARE(window->workspace().Spectra.at(0).Id, 0);
        QVERIFY(std::abs(c->xAxis->range().lower - 800) < 1e-9);
        QVERIFY(std::abs(c->xAxis->range().upper - 802) < 1e-9);
        QVERIFY(std::abs(c->spectrumGraph(0)->data()->begin()->key - 800) < 1e-9);
    }

    void rightClickOnALineRemovesThatSpectrumOnly() {
        // The removal is checked both with and without the flat drawing; LoadThree resets the
        // workspace at the start of each pass.
        for (bool flat : {false, true}) {
            LoadThree(flat);
            // Spectrum position 1 lies at intensity 200 everywhere except point 5, which is 201.
            // So x=405.5 between points 5 and 6 falls on its line.
            const QPoint onSecond = window->chart()->pixelOf(1, 405.5, 200);
            Press(chart(), onSecond, Qt::RightButton);
            Release(chart(), onSecond, Qt::RightButton);
            const auto& ws = window->workspace();
            QCOMPARE(ws.Spectra.size(), size_t(2));
            QCOMPARE(ws.Spectra[0].Id, 0);
            QCOMPARE(ws.Spectra[1].Id, 2);
            QCOMPARE(ws.PeakMarks.size(), size_t(2));
            QCOMPARE(ws.PeakMarks[0].SpectrumId, 0);
            QCOMPARE(ws.PeakMarks[1].SpectrumId, 2);
            // Ids are not reused after a removal: the two left keep ids 0 and 2, and the next id
            // stays 3. The removed spectrum's mark goes with it.
            QCOMPARE(ws.NextSpectrumId, 3);
            QCOMPARE(window->statusText(1), QStringLiteral("Спектров загружено: 2"));
            QCOMPARE(window->chart()->graphCount(), 2);
            QCOMPARE(window->chart()->peakLabels().size(), size_t(2));
        }
    }

    void leftClickOnALineRemovesNothing() {
        LoadThree(true);
        const QPoint onSecond = window->chart()->pixelOf(1, 405.5, 200);
        Press(chart(), onSecond, Qt::LeftButton);
        Release(chart(), onSecond, Qt::LeftButton);
        QCOMPARE(window->workspace().Spectra.size(), size_t(3));
    }

    // Only the marked points 3 and 6 of spectrum 0 get labels. 12.5 shows as "12" and 13.5 as
    // "14", so halves round to the even integer.
    void labelsShowRoundedIntensitiesOfMarkedPointsOnly() {
        LoadThree(true);
        auto& ws = window->workspace();
        ws.Spectra[0].Points.Edit()[3].Y = 12.5;
        ws.Spectra[0].Points.Edit()[6].Y = 13.5;
        ws.PeakMarks.Edit()[0].MarkedPoints = {3, 6};
        ws.PeakMarks.Edit()[0].MarkedRows = {1, 2};
        window->refresh();
        QStringList texts;
        for (const PeakLabel& l : window->chart()->peakLabels()) {
            if (l.SpectrumPosition == 0) {
                texts.append(l.Text);
            }
        }
        QCOMPARE(texts, QStringList({QStringLiteral("12"), QStringLiteral("14")}));
        // Four labels in all: the two on spectrum 0, plus the single point-5 mark on each of the
        // other two.
        QCOMPARE(window->chart()->peakLabels().size(), size_t(4));
    }

    // The grab point is 16 pixels above the labelled point. markAt reports it as (spectrum
    // position 2, point 5), and pressing there starts the drag and sets the status text.
    void draggingAMarkWalksToTheNextPointAndStopsAtTheEnds() {
        for (bool flat : {true, false}) {
            LoadThree(flat);
            const PeakLabel label = LabelOf(2);
            QCOMPARE(label.PointIndex, 5);
            const QPoint grab = window->chart()->pixelOf(2, label.X, label.Y) + QPoint(0, -16);
            QCOMPARE(window->chart()->markAt(grab), std::make_optional(std::make_pair(2, 5)));
            Press(chart(), grab);
            QVERIFY(window->markDrag().Active);
            QCOMPARE(window->statusText(2), QStringLiteral("mark moving"));
            // Between points 7 and 8, moving right: the first point at or right of the mouse.
            Move(chart(), window->chart()->pixelOf(2, 407.3, 0));
            QCOMPARE(window->workspace().PeakMarks[2].MarkedPoints.at(0), size_t(8));
            QVERIFY(window->chart()->overlay()->dragLine().has_value());
            // Moving left between 3 and 4: the last point at or left of the mouse.
            Move(chart(), window->chart()->pixelOf(2, 403.3, 0));
            QCOMPARE(window->workspace().PeakMarks[2].MarkedPoints.at(0), size_t(3));
            // Past the last point: it stops there.
            const int rightEdge = window->chart()->plotRect().right() - 2;
            // Widening the axis to 395..430 puts the plot edges beyond x=400 and x=410, so the
            // mouse passes both ends. The mark stops at point 10 and at point 0.
            window->chart()->xAxis->setRange(395, 430);
            window->chart()->replot();
            Move(chart(), QPoint(rightEdge, grab.y()));
            QCOMPARE(window->workspace().PeakMarks[2].MarkedPoints.at(0), size_t(10));
            Move(chart(), QPoint(window->chart()->plotRect().left() + 2, grab.y()));
            QCOMPARE(window->workspace().PeakMarks[2].MarkedPoints.at(0), size_t(0));
            // Release ends the drag. The drag state goes back to position -1, the status text is
            // cleared and the drag line is removed.
            Release(chart(), QPoint(window->chart()->plotRect().left() + 2, grab.y()));
            QVERIFY(!window->markDrag().Active);
            QCOMPARE(window->markDrag().SpectrumIndex, -1);
            QCOMPARE(window->statusText(2), QString());
            QVERIFY(!window->chart()->overlay()->dragLine().has_value());
            // Other spectra's marks did not move.
            QCOMPARE(window->workspace().PeakMarks[0].MarkedPoints.at(0), size_t(5));
            QCOMPARE(window->workspace().PeakMarks[1].MarkedPoints.at(0), size_t(5));
        }
    }

    void pressingBesideAMarkStartsNoDragAndLeavingDropsAHeldOne() {
        LoadThree(true);
        // A press 1000 pixels below the centre hits no mark and starts no drag; the release at
        // (5,5) ends that press.
        Press(chart(), window->chart()->plotRect().center() + QPoint(0, 1000));
        QVERIFY(!window->markDrag().Active);
        Release(chart(), QPoint(5, 5));
        const PeakLabel label = LabelOf(0);
        Press(chart(), window->chart()->pixelOf(0, label.X, label.Y) + QPoint(0, -16));
        QVERIFY(window->markDrag().Active);
        // The mouse leaving the chart drops a drag that is still held, and clears the status text.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart(), &leave);
        QVERIFY(!window->markDrag().Active);
        QCOMPARE(window->statusText(2), QString());
    }

    void crossingTheChartKeepsThePeakTableAfterClearOrAdd() {
        LoadThree(true);
        // The peak table is built from the three marks, one point each. Clearing the marks with
        // N12, then a leave and a click on the chart, must not rebuild it from the now empty
        // marks.
        kestrane::RebuildPeakTable(window->workspace());
        QCOMPARE(window->workspace().PeakTable.size(), size_t(3));
        window->action(QStringLiteral("N12"))->trigger();
        QVERIFY(window->workspace().PeakMarks.empty());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart(), &leave);
        Press(chart(), window->chart()->plotRect().center());
        Release(chart(), window->chart()->plotRect().center());
        QCOMPARE(window->workspace().PeakTable.size(), size_t(3));
        QCOMPARE(window->workspace().PeakTable[0].Points.size(), size_t(1));
    }

    // 1e19 is beyond the largest 64-bit signed integer, about 9.22e18, so the traced value cannot
    // be rounded to one. Every message raised must be an error, and the window must stay up.
    void anUnroundableTracedValueIsToldAndTheProgramGoesOn() {
        auto& ws = window->workspace();
        ws.Spectra.clear();
        ws.Spectra.push_back(
            MakeSpectrum(0, "big", 0x0000FF, 11, 400, 1, [](int) { return 1e19; }));
        window->refresh();
        window->action(QStringLiteral("N21"))->trigger();
        Move(chart(), window->chart()->pixelOf(0, 403.0, 1e19), Qt::NoButton);
        // Told as an error, or shown in general form; never the end of the program.
        for (kestrane::MessageKind kind : prompts->Kinds) {
            QCOMPARE(kind, kestrane::MessageKind::Error);
        }
        QVERIFY(window->isVisible());
    }

    void tracingWritesOneValueLinePerSpectrumUnderTheMouse() {
        LoadThree(true);
        // N21 turns tracing on. At (403, 200) only spectrum position 1 is under the mouse, so
        // there is one line. Y may be off by one because of the pixel-to-value rounding.
        window->action(QStringLiteral("N21"))->trigger();
        Move(chart(), window->chart()->pixelOf(1, 403.0, 200), Qt::NoButton);
        const QStringList texts = window->chart()->overlay()->traceTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("X= 403")), qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QStringLiteral("  Y= 200")) ||
                     texts[0].contains(QStringLiteral("  Y= 199")) ||
                     texts[0].contains(QStringLiteral("  Y= 201")),
                 qPrintable(texts[0]));
        // (2,2) lies outside the plot area, so the traced lines are cleared.
        Move(chart(), QPoint(2, 2), Qt::NoButton);
        QVERIFY(window->chart()->overlay()->traceTexts().isEmpty());
    }

    // Labels and traced values of points with no 64-bit integer show the value unrounded,
    // instead of a throw out of painting that ends the program.
    void valuesBeyondRoundingAreLabelledAndTracedUnrounded() {
        // TableValues.txt is written before the window is rebuilt, so it is in place when the new
        // window is constructed.
        WorkFolder folder;
        folder.write(QStringLiteral("TableValues.txt"), "1\r\n2\r\n3\r\n");
        delete window;
        window = new MainWindow(prompts);
        window->resize(900, 650);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const double inf = std::numeric_limits<double>::infinity();
        // 301 points start at 0.5 with a step of 0.01. Points 50, 150 and 250 (x = 1.0, 2.0, 3.0)
        // get 1e20, 5 and infinity; every other point is zero.
        const std::array<double, 3> heights = {1e20, 5, inf};
        window->workspace().AttachSpectrum(
            MakeSpectrum(
                0, "big", 0, 301, 0.5, 0.01,
                [&](int i) { return i % 100 == 50 ? heights[std::size_t(i / 100)] : 0.0; }),
            0xFF);
        window->action(QStringLiteral("N14"))->trigger();
        QStringList texts;
        for (const PeakLabel& l : window->chart()->peakLabels()) {
            texts.append(l.Text);
        }
        // Heights with no 64-bit integer show unrounded, as "1E20" and "INF", while 5 still shows
        // as "5".
        QCOMPARE(texts,
                 QStringList({QStringLiteral("1E20"), QStringLiteral("5"), QStringLiteral("INF")}));
        window->action(QStringLiteral("N21"))->trigger();
        Move(chart(), window->chart()->pixelOf(0, 1.0, 1e20), Qt::NoButton);
        const QStringList traced = window->chart()->overlay()->traceTexts();
        QCOMPARE(traced.size(), 1);
        QVERIFY2(traced[0].contains(QLatin1Char('E')), qPrintable(traced[0]));
        // grab() paints the widget off screen, which runs the label drawing with these values.
        window->chart()->grab(); // painting the labels does not throw either
    }

    // The legend starts at the top. A right click on an item moves it to the right side and
    // removes no spectrum; after a replot the item lies right of the plot. A second right click
    // moves it back to the top.
    void rightClickOnTheLegendMovesItAndCheckBoxesHideLines() {
        LoadThree(true);
        SpectraChart* c = window->chart();
        QCOMPARE(c->legendSide(), SpectraChart::LegendSide::Top);
        const QRect first = c->legendItemRect(0);
        QVERIFY(first.isValid());
        Press(chart(), first.center(), Qt::RightButton);
        Release(chart(), first.center(), Qt::RightButton);
        QCOMPARE(c->legendSide(), SpectraChart::LegendSide::Right);
        QCOMPARE(window->workspace().Spectra.size(), size_t(3));
        c->replot();
        QVERIFY(c->legendItemRect(0).left() > c->plotRect().right());
        Press(chart(), c->legendItemRect(0).center(), Qt::RightButton);
        Release(chart(), c->legendItemRect(0).center(), Qt::RightButton);
        QCOMPARE(c->legendSide(), SpectraChart::LegendSide::Top);
        c->replot();

        // A left click on a legend item switches that spectrum's Shown flag and its graph's
        // visibility, and the spectrum stays loaded; a second click shows it again.
        const QPoint box = c->legendItemRect(1).center();
        Press(chart(), box);
        Release(chart(), box);
        QVERIFY(!window->workspace().Spectra[1].Shown);
        QVERIFY(!c->spectrumGraph(1)->visible());
        QCOMPARE(window->workspace().Spectra.size(), size_t(3));
        Press(chart(), c->legendItemRect(1).center());
        Release(chart(), c->legendItemRect(1).center());
        QVERIFY(window->workspace().Spectra[1].Shown);
    }

    // A drag from x 402 to 406 zooms the x axis to about that span, within 0.1 for pixel rounding.
    // The same drag made leftwards returns exactly to the full range from before.
    void dragToTheRightZoomsAndToTheLeftResets() {
        LoadThree(true);
        SpectraChart* c = window->chart();
        const QCPRange full = c->xAxis->range();
        const QPoint a = c->pixelOf(0, 402, 300);
        const QPoint b = c->pixelOf(0, 406, 50);
        Press(chart(), a);
        Move(chart(), b);
        Release(chart(), b);
        QVERIFY(std::abs(c->xAxis->range().lower - 402) < 0.1);
        QVERIFY(std::abs(c->xAxis->range().upper - 406) < 0.1);
        QCOMPARE(window->workspace().Spectra.size(), size_t(3));
        Press(chart(), b);
        Move(chart(), a);
        Release(chart(), a);
        QCOMPARE(c->xAxis->range().lower, full.lower);
        QCOMPARE(c->xAxis->range().upper, full.upper);
    }

private:
    SpectraChart* chart() const { return window->chart(); }

    // Wraps a path with filter index 1 as a chosen file for the scripted open dialog.
    static std::optional<kestrane::FileChoice> Choice(const std::string& path) {
        return kestrane::FileChoice{path, 1};
    }

    // Writes 11 points at x = 400…410 with y = 100(k+1)+i. So k=0 gives 100 to 110, and each
    // spectrum lies 100 above the last.
    std::string WriteSpectrum(const std::string& name, int k) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i <= 10; ++i) {
            out << 400 + i << ' ' << 100 * (k + 1) + i << "\r\n";
        }
        return path;
    }

    // Three flat-topped spectra at intensities 100, 200, 300, each marked at point 5.
    void LoadThree(bool flat) {
        // The lists and the id counter are cleared first, so each call, including repeated calls
        // within one test, starts from the same three spectra.
        auto& ws = window->workspace();
        ws.Spectra.clear();
        ws.PeakMarks.clear();
        ws.NextSpectrumId = 0;
        const kestrane::Color colours[] = {0x0000FF, 0x008000, 0xFF0000};
        for (int k = 0; k < 3; ++k) {
            // Point 5 stands 1 above its neighbours: 101, 201, 301. The mark entry {5},{1},k marks
            // that point on spectrum k.
            ws.Spectra.push_back(MakeSpectrum(k, std::string(1, static_cast<char>('a' + k)),
                                              colours[k], 11, 400, 1,
                                              [k](int i) { return 100.0 * (k + 1) + (i == 5); }));
            ws.PeakMarks.push_back({{5}, {1}, k});
        }
        // The counter is set past the three ids used, as loading would leave it.
        ws.NextSpectrumId = 3;
        // Flat mode is set before refresh, so the graphs are redrawn in that mode.
        window->chart()->setFlat(flat);
        window->refresh();
    }

    // Returns the first label on the given spectrum position, or a default-built PeakLabel when
    // there is none.
    PeakLabel LabelOf(int position) const {
        for (const PeakLabel& l : window->chart()->peakLabels()) {
            if (l.SpectrumPosition == position) {
                return l;
            }
        }
        return {};
    }

    // Holds the spectrum files the tests write; the directory is removed with the test object.
    QTemporaryDir dir;
    // Raw pointers, created in init() and deleted in cleanup(); the window is given prompts at
    // construction.
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;
};

// Expands to a main() that runs every private slot, each one between init() and cleanup().
QTEST_MAIN(TestSpectraChart)
#include "tst_spectra_chart.moc"
