// The temperatures in the curves window on the example data: the results table after
// "Стандартная обработка МНК", Ctrl+C, a click leaving a point out, the residual plot, the
// break hint of the ranges dialog, the time series window, and the peak intensity submenu.
#include "chart/series_chart.h"
#include "curves/temperature_results.h"
#include "curves_window.h"
#include "group_ranges_dialog.h"
#include "main_window.h"
#include "settings_window.h"
#include "support/curves_fixture.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "temperature_views.h"
#include "workspace/peak_commands.h"
#include "workspace/spectrum_loading.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {

// Joins the folder given by the build-defined KESTRANE_EXAMPLES with a file name.
QString Example(const char* name) {
    return QStringLiteral(KESTRANE_EXAMPLES "/") + QLatin1String(name);
}

// Returns empty text for a cell without an item, so a missing cell compares like an empty one.
QString Cell(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// init builds a main window with two example spectra and their peaks found; fitted then opens the
// curves window and runs the processing that most tests need before reading results.
class TestTemperatureResults : public QObject {
    Q_OBJECT
private slots:
    void init() {
        folder = std::make_unique<WorkingFolder>();
        // Both files are copied into the working folder before MainWindow is built.
        for (const char* name : {"TableValues.txt", "Coeffs.txt"}) {
            QVERIFY(QFile::copy(Example(name), QString::fromStdString(folder->path(name))));
        }
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        curves = window->curvesWindow();
        auto& ws = window->workspace();
        // Set before loading and the peak search so the search uses it.
        ws.PeakTolerance = 0.02;
        for (const char* name : {"band_1.txt", "band_2.txt"}) {
            QVERIFY(kestrane::LoadTextSpectrum(ws, Example(name).toStdString()));
        }
        window->action(QStringLiteral("N14"))->trigger();
        QVERIFY(!ws.PeakTable.empty());
        // Loading and the search must report nothing, or later message checks would be off.
        QVERIFY(prompts->Messages.empty());
    }
    void cleanup() {
        delete window;
        delete prompts;
        folder.reset();
    }

    void tableAfterStandardProcessing() {
        fitted();
        const TemperatureTable* table = curves->resultsTable();
        QVERIFY(table != nullptr);
        QCOMPARE(table->objectName(), QStringLiteral("TemperatureResultsTable"));
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(Cell(*table, 0, 0), QStringLiteral("band_1.txt"));
        QCOMPARE(Cell(*table, 0, 1), QStringLiteral("I"));
        QCOMPARE(Cell(*table, 1, 1), QStringLiteral("II"));
        // The guide's worked example: 296.5 ± 1.4 K and 2018.5 ± 9.4 K.
        QCOMPARE(Cell(*table, 0, 2), QStringLiteral("296.5"));
        QCOMPARE(Cell(*table, 0, 3), QStringLiteral("1.4"));
        QCOMPARE(Cell(*table, 1, 2), QStringLiteral("2018.5"));
        QCOMPARE(Cell(*table, 0, 6), QStringLiteral("9"));
        QCOMPARE(Cell(*table, 1, 6), QStringLiteral("14"));

        // The same figures computed from the peak table, apart from the chart.
        kestrane::TemperatureSettings settings;
        // Default settings with the same peak table, settings table and FirstK give exactly the
        // text the table copies.
        const auto expected = kestrane::ComputeTemperatures(window->workspace().PeakTable,
                                                            window->settingsWindow()->table(),
                                                            window->workspace().FirstK, settings);
        QCOMPARE(table->copyText(),
                 QString::fromStdString(kestrane::FormatTemperatureTable(expected)));

        // Ctrl+C on the table puts that text on the clipboard.
        QApplication::clipboard()->clear();
        QAction* copy = table->findChild<QAction*>(QStringLiteral("TemperatureResultsCopy"));
        QVERIFY(copy != nullptr);
        QCOMPARE(copy->shortcut(), QKeySequence(QKeySequence::Copy));
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), table->copyText());
        QVERIFY(
            QApplication::clipboard()->text().startsWith(QStringLiteral("Спектр\tГруппа\tT, K")));
    }

    void clickLeavesAPointOutAndBack() {
        fitted();
        curves->resize(700, 700);
        curves->chart()->replot();
        const QString before = curves->resultsTable()->copyText();
        const std::vector<std::string> titles = fitTitles();
        const auto& s = curves->model().Items[0];
        // The resize and replot settle the chart's geometry so pixelOf maps point 2 of series 0 to
        // where it is drawn.
        const QPoint at = curves->chart()->pixelOf(0, s.Points[2].X, s.Points[2].Y);
        Press(curves->chart(), at);
        Release(curves->chart(), at);
        const int line = curves->selection().LineOf(0, 2);
        QVERIFY(curves->selection().Excluded.Excludes(line));
        QVERIFY(curves->resultsTable()->copyText() != before);
        QCOMPARE(Cell(*curves->resultsTable(), 0, 6), QStringLiteral("8"));
        QCOMPARE(Cell(*curves->resultsTable(), 2, 6), QStringLiteral("8")); // every spectrum
        const std::vector<std::string> changed = fitTitles();
        // Only the first fit's title changes; the other fit keeps its own.
        QVERIFY(changed[0] != titles[0]);
        QCOMPARE(changed[1], titles[1]);

        // It holds when the curves are built again.
        window->action(QStringLiteral("N16"))->trigger();
        curves->action(QStringLiteral("N1910231"))->trigger();
        QCOMPARE(fitTitles(), changed);

        // Clicking the same point back returns true and restores the text and titles exactly.
        QVERIFY(curves->togglePoint(0, 2));
        QCOMPARE(curves->resultsTable()->copyText(), before);
        QCOMPARE(fitTitles(), titles);
        QVERIFY(prompts->Messages.empty());
    }

    void residualPlotAndBreakHint() {
        fitted();
        QAction* residuals = curves->action(QStringLiteral("ShowResidualsMenuItem"));
        QVERIFY(residuals != nullptr);
        // Hidden until the action is triggered.
        QVERIFY(!curves->residualsChart()->isVisibleTo(curves));
        residuals->trigger();
        QVERIFY(curves->residualsChart()->isVisibleTo(curves));
        QVERIFY(residuals->isChecked());
        // Two groups of two spectra, each as kept and left-out points.
        QCOMPARE(curves->residualsChart()->graphCount(), 8);
        // The first graph has nine points, the count column 6 showed for band_1's group I.
        QCOMPARE(curves->residualsChart()->graph(0)->dataCount(), 9);
        // Its X axis stands under the Boltzmann plot's: same range, same pixels.
        const QCustomPlot& below = *curves->residualsChart();
        const QCustomPlot& above = *curves->chart();
        QCOMPARE(below.xAxis->range().lower, above.xAxis->range().lower);
        QCOMPARE(below.xAxis->range().upper, above.xAxis->range().upper);
        QCOMPARE(below.axisRect()->rect().left(), above.axisRect()->rect().left());
        QCOMPARE(below.axisRect()->rect().right(), above.axisRect()->rect().right());

        bool hinted = false;
        // N8 opens the ranges dialog modally; the zero-delay timer fires inside its loop, reads
        // the hint and closes the dialog.
        QTimer::singleShot(0, [&] {
            GroupRangesDialog* dialog = curves->intervalsDialog();
            QLabel* hint = dialog->findChild<QLabel*>(QStringLiteral("IntervalsBreakHint"));
            hinted = hint != nullptr && hint->isVisibleTo(dialog) &&
                     hint->text().startsWith(QStringLiteral("Предлагаемое разбиение: I 1–"));
            // Rejecting keeps the stored ranges, which the check below relies on.
            dialog->reject();
        });
        curves->action(QStringLiteral("N8"))->trigger();
        QVERIFY(hinted);
        // The dialog's values stay the user's.
        QCOMPARE(curves->state().ColdGroup, (kestrane::GroupRange{1, 9}));
    }

    void exportsAndTimeSeries() {
        fitted();
        // Each export's answer is queued just before it asks for a file.
        prompts->SaveAnswers.push_back(kestrane::FileChoice{folder->path("t.csv"), 1});
        curves->action(QStringLiteral("TemperatureResultsExportCsv"))->trigger();
        // The file matches the CSV formatter applied to the window's current temperatures.
        QCOMPARE(folder->read("t.csv"), kestrane::FormatTemperatureCsv(curves->temperatures()));
        curves->action(QStringLiteral("TemperatureSeriesShow"))->trigger();
        TemperatureSeriesWindow* series = curves->seriesWindow();
        QVERIFY(series->isVisible());
        QCOMPARE(series->series().Rows.size(), std::size_t(2));
        QCOMPARE(series->chart()->graphCount(), 2);
        QCOMPARE(series->chart()->graph(0)->dataCount(), 2);
        prompts->SaveAnswers.push_back(kestrane::FileChoice{folder->path("s.csv"), 1});
        series->action(QStringLiteral("TemperatureSeriesWindowExportCsv"))->trigger();
        QCOMPARE(folder->read("s.csv"), kestrane::FormatTemperatureSeriesCsv(series->series()));
        // Text spectra have no recording time.
        QVERIFY(!series->action(QStringLiteral("TemperatureSeriesAgainstTime"))->isEnabled());
    }

    void intensitySubmenuSwitchesTheRule() {
        auto& ws = window->workspace();
        QMenu* submenu = window->findChild<QMenu*>(QStringLiteral("PeakIntensityMenu"));
        QVERIFY(submenu != nullptr);
        QCOMPARE(submenu->title(), QStringLiteral("Интенсивность пика"));
        QAction* highest = window->action(QStringLiteral("PeakIntensityHighest"));
        QAction* baseline = window->action(QStringLiteral("PeakIntensityBaseline"));
        QAction* area = window->action(QStringLiteral("PeakIntensityArea"));
        QVERIFY(highest && baseline && area);
        // Exactly the three rule actions, with highest sample checked at start.
        QCOMPARE(submenu->actions().size(), 3);
        QVERIFY(highest->isChecked());
        // Copy of the peak table under the starting rule, kept to compare after switching.
        const auto raw = ws.PeakTable;

        baseline->trigger();
        QCOMPARE(ws.PeakIntensity.Rule, kestrane::PeakIntensityRule::AboveBaseline);
        // Checking one rule unchecks the other.
        QVERIFY(baseline->isChecked() && !highest->isChecked());
        QVERIFY(ws.PeakTable[0].Points[0].Y != raw[0].Points[0].Y);
        // Only heights change with the rule; peak positions stay.
        QCOMPARE(ws.PeakTable[0].Points[0].X, raw[0].Points[0].X);

        area->trigger();
        QCOMPARE(ws.PeakIntensity.Rule, kestrane::PeakIntensityRule::AreaAboveBaseline);
        highest->trigger();
        QCOMPARE(ws.PeakIntensity.Rule, kestrane::PeakIntensityRule::HighestSample);
        // Returning to highest sample gives the first peak's starting height exactly.
        QCOMPARE(ws.PeakTable[0].Points[0].Y, raw[0].Points[0].Y);
        QVERIFY(prompts->Messages.empty());
    }

private:
    // N16 must show the curves window before N1910231 runs in it; the results table and charts the
    // tests read exist after this.
    void fitted() {
        window->action(QStringLiteral("N16"))->trigger();
        QVERIFY(curves->isVisible());
        curves->action(QStringLiteral("N1910231"))->trigger();
    }
    // Only FastLine series titles, in model order, so comparisons by index match fit to fit.
    std::vector<std::string> fitTitles() const {
        std::vector<std::string> titles;
        for (const auto& s : curves->model().Items) {
            if (s.Kind == kestrane::fit::SeriesKind::FastLine) {
                titles.push_back(s.Title);
            }
        }
        return titles;
    }

    // Lives until cleanup resets it after the window is deleted.
    std::unique_ptr<WorkingFolder> folder;
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;
    CurvesWindow* curves = nullptr;
};

QTEST_MAIN(TestTemperatureResults)
#include "tst_temperature_results.moc"
