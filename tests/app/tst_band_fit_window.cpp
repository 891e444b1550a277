// The "Полосы" menu: the line-set dialog's words, the fit window's range drag, table, copy and
// series, and a cancelled run that leaves the fits as they were.
#include "app_session.h"
#include "band_fit_window.h"
#include "band_lines_dialog.h"
#include "main_window.h"
#include "support/band_spectrum.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "support/work_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

// Each test gets a fresh work folder, prompt script and main window in init, and loses them in
// cleanup. No window state carries over from one test to the next.
class TestBandFitWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkFolder> folder;
    // The window is given prompts.get() as a raw pointer, so prompts must outlive window. The
    // declaration order does this on destruction, and cleanup resets them in the same order.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> window;

    // openFitWindow returns null when BandFitAction creates no window named FrmBandFit, or when
    // that window never becomes exposed, so callers QVERIFY the pointer. The resize gives the
    // chart a fixed size, so the pixel positions of the drags do not depend on the screen.
    BandFitWindow* openFitWindow() {
        window->findChild<QAction*>(QStringLiteral("BandFitAction"))->trigger();
        auto* fits = window->findChild<BandFitWindow*>(QStringLiteral("FrmBandFit"));
        if (fits != nullptr) {
            fits->resize(1000, 700);
            if (!QTest::qWaitForWindowExposed(fits)) {
                return nullptr;
            }
        }
        return fits;
    }
    // For each i, a simulated file is written and its path is queued as the next open answer. For
    // i = 0 the action N3 is triggered, and N11 for every later file. With count 2 that gives
    // n2_0.txt built from (800, 1) and n2_1.txt built from (900, 2).
    void openSimulated(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            const QString name = QStringLiteral("n2_%1.txt").arg(i);
            folder->write(name, SimulatedBandFile(800 + 100 * i, i + 1));
            prompts->OpenAnswers.push_back(
                kestrane::FileChoice{folder->path(name).toStdString(), 1});
            window->action(i == 0 ? QStringLiteral("N3") : QStringLiteral("N11"))->trigger();
        }
    }
    // The pointer refers to the last recorded string and stays valid only until Messages changes.
    // It is used as the failure text of QVERIFY2, and is "" when nothing was said.
    const char* lastMessage() const {
        return prompts->Messages.empty() ? "" : prompts->Messages.back().c_str();
    }
    // With KESTRANE_SCREENSHOTS set, the guide's pictures are taken there.
    static void screenshot(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOTS");
        if (!dir.isEmpty()) {
            w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name));
        }
    }
    // The tests check their commands by searching this text for the expected row.
    std::string script() const { return window->session().runner().ScriptText(); }

private slots:
    void init() {
        folder = std::make_unique<WorkFolder>();
        prompts = std::make_unique<ScriptedPrompts>();
        window = std::make_unique<MainWindow>(prompts.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window goes first because it still holds the raw prompts pointer. The folder goes last,
    // so its destructor restores the current folder only after the window is gone.
    void cleanup() {
        window.reset();
        prompts.reset();
        folder.reset();
    }

    // The rows show how the word is built. An empty vibrational field adds no parentheses, a
    // branch list follows a colon with its spaces removed, and an empty vibrational field with
    // branches gives N2CB:R.
    void dialogGathersTheBandWord_data() {
        QTest::addColumn<QString>("vibrational");
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("word");
        QTest::newRow("every band") << ""
                                    << ""
                                    << "N2CB";
        QTest::newRow("one band") << "0-0"
                                  << ""
                                  << "N2CB(0-0)";
        QTest::newRow("branches, spaces dropped") << "1-2"
                                                  << "P, R"
                                                  << "N2CB(1-2):P,R";
        QTest::newRow("branches of every band") << ""
                                                << "R"
                                                << "N2CB:R";
    }
    // The species is picked by item data rather than by text. Word 1 is the fixed "333.6", word 3
    // is the width set in the spin box, and word 2 is not checked here.
    void dialogGathersTheBandWord() {
        QFETCH(QString, vibrational);
        QFETCH(QString, branches);
        QFETCH(QString, word);
        BandLinesDialog dialog;
        auto* species = dialog.findChild<QComboBox*>(QStringLiteral("BandSpeciesCombo"));
        species->setCurrentIndex(species->findData(QStringLiteral("N2CB")));
        dialog.findChild<QLineEdit*>(QStringLiteral("BandVibrationalEdit"))->setText(vibrational);
        dialog.findChild<QLineEdit*>(QStringLiteral("BandBranchesEdit"))->setText(branches);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("BandWidthSpin"))->setValue(0.01);
        const std::vector<std::string> words = dialog.words();
        QCOMPARE(QString::fromStdString(words.at(0)), word);
        QCOMPARE(words.at(1), std::string("333.6"));
        QCOMPARE(words.at(3), std::string("0.01"));
    }

    void dialogRunsTheLinesRow() {
        // The dialog runs modally inside trigger(), so it is filled from a zero-delay timer that
        // fires within its event loop. The timer looks for the visible BandLinesDialog among the
        // top-level widgets.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<BandLinesDialog*>(w); d != nullptr && d->isVisible()) {
                    d->findChild<QLineEdit*>(QStringLiteral("BandBranchesEdit"))
                        ->setText(QStringLiteral("R"));
                    d->findChild<QDoubleSpinBox*>(QStringLiteral("BandWidthSpin"))->setValue(0.01);
                    screenshot(d, "band_lines_dialog.png");
                    d->accept();
                }
            }
        });
        window->findChild<QAction*>(QStringLiteral("BandLinesAction"))->trigger();
        QVERIFY2(prompts->Messages.empty(), lastMessage());
        // The test sets only the branches and the width, yet the row carries (0-0), the
        // vibrational text the dialog shows when opened from the action.
        QVERIFY(script().find("band-lines N2CB(0-0):R 333.6 337.2 0.01") != std::string::npos);
        QVERIFY(window->workspace().Lines.RowCount() > 5);
    }

    void dragChoosesTheRangeAndTheFitShowsEverything() {
        openSimulated(2);
        BandFitWindow* fits = openFitWindow();
        QVERIFY(fits != nullptr);
        QCustomPlot* chart = fits->chart();
        QCOMPARE(chart->graph(0)->dataCount(), 1024); // the spectrum before any fit
        const QCPAxis* x = chart->xAxis;
        // The vertical middle of the axis rect keeps every press inside the plot. The x pixel
        // comes from the axis, so 338 means the data value 338.
        const int y = static_cast<int>(chart->axisRect()->center().y());
        // The drag runs right to left, from 338 through 331 to 326, yet the range comes out
        // ordered as 326 to 338. The 0.05 tolerance allows for rounding to whole pixels.
        Press(chart, {static_cast<int>(x->coordToPixel(338)), y});
        Move(chart, {static_cast<int>(x->coordToPixel(331)), y});
        Move(chart, {static_cast<int>(x->coordToPixel(326)), y});
        Release(chart, {static_cast<int>(x->coordToPixel(326)), y});
        QVERIFY(std::abs(fits->rangeFrom() - 326) < 0.05);
        QVERIFY(std::abs(fits->rangeTo() - 338) < 0.05);
        QVERIFY(window->session().state().BandFits == nullptr); // dragging runs nothing

        // Running the fit gives one result per open spectrum, 2 here, and adds a band-fit row to
        // the script.
        fits->findChild<QPushButton*>(QStringLiteral("BandFitRunButton"))->click();
        QVERIFY2(prompts->Messages.empty(), lastMessage());
        const auto& results = *window->session().state().BandFits;
        QCOMPARE(results.size(), std::size_t{2});
        QVERIFY(results[1].Valid);
        QVERIFY(script().find("band-fit N2CB 32") != std::string::npos);
        // Measured, fitted and residual of the first spectrum; its values in the table.
        QCOMPARE(chart->graphCount(), 3);
        QCOMPARE(chart->graph(1)->dataCount(), chart->graph(0)->dataCount());
        // Row 0 of the table holds name, value, σ and unit. The shown value is rounded text, so it
        // is checked within one σ of the result rather than for equality.
        QCOMPARE(fits->table()->item(0, 0)->text(), QStringLiteral("Trot"));
        QVERIFY(std::abs(fits->table()->item(0, 1)->text().toDouble() - results[0].Trot.Value) <
                results[0].Trot.Sigma);
        QCOMPARE(fits->table()->item(0, 3)->text(), QStringLiteral("K"));
        // Trot and Tvib of both spectra along the run.
        QCOMPARE(fits->seriesChart()->graph(0)->dataCount(), 2);
        QCOMPARE(fits->seriesChart()->graph(1)->dataCount(), 2);
        screenshot(fits, "band_fit_window.png");
        // A range dragged after the fit stays while other rows run.
        Press(chart, {static_cast<int>(x->coordToPixel(328)), y});
        Move(chart, {static_cast<int>(x->coordToPixel(336)), y});
        Release(chart, {static_cast<int>(x->coordToPixel(336)), y});
        fits->findChild<QCheckBox*>(QStringLiteral("BandFitFreePopulationsCheck"))->click();
        QVERIFY(std::abs(fits->rangeFrom() - 328) < 0.05);
        QVERIFY(std::abs(fits->rangeTo() - 336) < 0.05);
        // Choosing the second spectrum in the combo switches the table to results[1].
        fits->findChild<QComboBox*>(QStringLiteral("BandFitSpectrumCombo"))->setCurrentIndex(1);
        QVERIFY(std::abs(fits->table()->item(0, 1)->text().toDouble() - results[1].Trot.Value) <
                results[1].Trot.Sigma);

        // The copy action on the table puts tab-separated rows on the clipboard: the Russian
        // header row, then one row per parameter, including the χ²ᵣ row.
        fits->table()->findChild<QAction*>(QStringLiteral("BandFitTableCopy"))->trigger();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(QStringLiteral("Параметр\tЗначение\tσ\tЕдиница\nTrot\t")));
        QVERIFY(copied.contains(fits->table()->item(0, 1)->text()));
        QVERIFY(copied.contains(QStringLiteral("\nχ²ᵣ\t")));
    }

    // The check sets BandFreePopulations and writes its own script row before any fit runs. After
    // the fit, the table shows a population share starting with "0.", and Tvib held at 5000 marked
    // as not fitted. No intensity row appears. Two undos reverse the fit and then the check.
    void freePopulationsCheckRunsItsRowAndTheTableShowsTheShares() {
        openSimulated(1);
        BandFitWindow* fits = openFitWindow();
        QVERIFY(fits != nullptr);
        auto* free = fits->findChild<QCheckBox*>(QStringLiteral("BandFitFreePopulationsCheck"));
        free->click();
        QVERIFY(window->session().state().BandFreePopulations);
        QVERIFY(script().find("band-populations free") != std::string::npos);
        fits->fit();
        QVERIFY2(prompts->Messages.empty(), lastMessage());
        const QString table = fits->copyText();
        QVERIFY(table.contains(QStringLiteral("\nN(v′=0)/ΣN\t0.")));
        QVERIFY(table.contains(QStringLiteral("\nTvib\t5000\tне подгонялся")));
        QVERIFY(!table.contains(QStringLiteral("Интенсивность")));
        window->action(QStringLiteral("EditUndo"))->trigger(); // the fit
        window->action(QStringLiteral("EditUndo"))->trigger(); // the check
        QVERIFY(!free->isChecked());
    }

    void cancelLeavesTheFitsAsTheyWere() {
        openSimulated(1);
        kestrane::Workspace& ws = window->workspace();
        // Three hundred more copies of the spectrum make the fit long enough for its progress
        // dialog to appear and offer a cancel.
        for (int i = 0; i < 300; ++i) {
            ws.AttachSpectrum(ws.Spectra.front(), kestrane::kColorRed);
        }
        BandFitWindow* fits = openFitWindow();
        QVERIFY(fits != nullptr);
        bool offered = false;
        // The zero-delay timer fires only if fit() runs the event loop while the progress dialog
        // is open. The test clicks the first push button it finds there, so offered being true
        // shows that a cancel was actually available.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* p = qobject_cast<QProgressDialog*>(w); p != nullptr) {
                    if (auto* cancel = p->findChild<QPushButton*>()) {
                        offered = true;
                        cancel->click();
                    }
                }
            }
        });
        fits->fit();
        QVERIFY(offered);
        // After the cancel, BandFits stays null as before the run, and the row is written to the
        // script as a comment instead of a command.
        QVERIFY(window->session().state().BandFits == nullptr);
        // A cancel is no error: no box, the row a comment of the script.
        QVERIFY2(prompts->Messages.empty(), lastMessage());
        QVERIFY(script().find("# band-fit") != std::string::npos);
    }
};

QTEST_MAIN(TestBandFitWindow)
#include "tst_band_fit_window.moc"
