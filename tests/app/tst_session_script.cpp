// The windows' one session: undo and redo across windows, and a script saved from a window
// session that the batch tool replays to the same files.
#include "app_session.h"
#include "chart/series_chart.h"
#include "curves_window.h"
#include "group_ranges_dialog.h"
#include "iv_window.h"
#include "line_table_view.h"
#include "main_window.h"
#include "peaks/chooser.h"
#include "probe_dialogs.h"
#include "settings_window.h"
#include "stats_panel.h"
#include "support/batch_replay.h"
#include "support/scripted_prompts.h"
#include "support/work_folder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

kestrane::FileChoice Choice(const QString& path, int filter = 1) {
    return {path.toStdString(), filter};
}

} // namespace

class TestSessionScript : public QObject {
    Q_OBJECT
private slots:
    void init() {
        folder = std::make_unique<WorkFolder>();
        QVERIFY(folder->copyExamples({"TableValues.txt", "Coeffs.txt", "band_1.txt", "band_2.txt",
                                      "band.spectrs", "probe_1.csv", "probe_2.csv"}));
        QVERIFY(QDir(folder->path(QString())).mkdir(QStringLiteral("out")));
        prompts = std::make_unique<ScriptedPrompts>();
        window = std::make_unique<MainWindow>(prompts.get());
        window->show();
    }
    void cleanup() {
        window.reset();
        prompts.reset();
        folder.reset();
    }

    // Open and reset throw away a session, one right click removes a spectrum: each is one
    // Ctrl+Z away, and Ctrl+Y takes the undo back.
    void undoGivesBackWhatACommandTookAndRedoTakesItAgain() {
        kestrane::Workspace& ws = window->workspace();
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("band.spectrs")), 2),
                                Choice(folder->path(QStringLiteral("band_1.txt")))};
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N11"))->trigger();
        QCOMPARE(ws.Spectra.size(), 3U);
        window->action(QStringLiteral("N14"))->trigger();
        const std::size_t peaks = ws.PeakTable.size();
        QVERIFY(peaks > 0);
        window->clickOnSpectrum(0, Qt::RightButton);
        QCOMPARE(ws.Spectra.size(), 2U);
        window->action(QStringLiteral("N24"))->trigger();
        QVERIFY(ws.Spectra.empty() && ws.PeakTable.empty());
        // The row's status text is what the status bar shows.
        QCOMPARE(window->statusText(1), QStringLiteral("Спектров загружено: 0"));

        QAction* undo = window->action(QStringLiteral("EditUndo"));
        QAction* redo = window->action(QStringLiteral("EditRedo"));
        QVERIFY(undo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Z"))));
        QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
        QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
        QVERIFY(!redo->isEnabled());
        undo->trigger(); // reset
        QCOMPARE(ws.Spectra.size(), 2U);
        QCOMPARE(ws.PeakTable.size(), peaks);
        QCOMPARE(window->statusText(1), QString::fromStdString(ws.SpectrumCountStatusText()));
        undo->trigger(); // the right click
        QCOMPARE(ws.Spectra.size(), 3U);
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(ws.Spectra.size(), 2U);
        undo->trigger();
        undo->trigger(); // search
        QVERIFY(ws.PeakTable.empty());
        undo->trigger(); // add
        undo->trigger(); // open
        QVERIFY(ws.Spectra.empty());
        // What is left is the start: the working files read.
        QCOMPARE(window->session().undoLabel(), std::string("read-working-files"));
        // A new command forgets what could be redone.
        window->action(QStringLiteral("N12"))->trigger();
        QVERIFY(!redo->isEnabled());
    }

    // Curves asked for without peak data fail in the batch tool too: the line is a comment.
    void curvesWithoutPeaksAreRecordedAsFailed() {
        window->action(QStringLiteral("N16"))->trigger();
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Отсутствуют данные пиков"});
        const std::vector<std::string>& lines = window->session().runner().Script().Lines();
        QCOMPARE(lines.size(), 2U);
        QCOMPARE(lines[0], std::string("read-working-files"));
        QVERIFY2(lines[1].starts_with("# curves"), lines[1].c_str());
    }

    // "Обработать и открыть" empties the chart before it asks: cancelled, that is a clear the
    // script says and Ctrl+Z takes back.
    void aCancelledLoadThatEmptiedTheChartIsAClear() {
        IvWindow* vah = window->vahWindow();
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("probe_1.csv")))};
        vah->action(QStringLiteral("N4"))->trigger();
        const std::size_t shown = vah->curves().Count();
        QVERIFY(shown > 0);
        vah->action(QStringLiteral("N4"))->trigger(); // the dialog is cancelled
        QVERIFY(vah->curves().Empty());
        QCOMPARE(window->session().runner().Script().Lines().back(),
                 std::string("iv-load-cancelled iv-process-open"));
        window->action(QStringLiteral("EditUndo"))->trigger();
        QCOMPARE(vah->curves().Count(), shown);
        QVERIFY(window->session().undoLabel().starts_with("iv-process-open "));
    }

    // A cell typed into the line table is a row: one undo step and a script line.
    void aLineTableEditIsUndone() {
        kestrane::Workspace& ws = window->workspace();
        const std::string before = ws.Lines.Value(2);
        QAbstractItemModel* model = window->lineTable()->model();
        QVERIFY(model->setData(model->index(1, 1), QStringLiteral("999.5")));
        QCOMPARE(ws.Lines.Value(2), std::string("999.5"));
        QVERIFY(window->session().canUndo());
        window->action(QStringLiteral("EditUndo"))->trigger();
        QCOMPARE(ws.Lines.Value(2), before);
        QCOMPARE(model->data(model->index(1, 1)).toString(), QString::fromStdString(before));
        QCOMPARE(window->session().runner().Script().Lines(),
                 (std::vector<std::string>{"read-working-files", "line-set 2 2 999.5", "undo"}));
    }

    // The other windows' commands land in the same history: an undo in the main window takes
    // back an I-V step and a curve fit, and the windows show the session put back.
    void oneHistoryServesEveryWindow() {
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("band_1.txt"))),
                                Choice(folder->path(QStringLiteral("probe_1.csv")))};
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N14"))->trigger();
        window->action(QStringLiteral("N16"))->trigger();
        CurvesWindow* curves = window->curvesWindow();
        const std::size_t shown = curves->model().Count();
        curves->action(QStringLiteral("N1910231"))->trigger();
        QVERIFY(curves->model().Count() > shown);
        IvWindow* vah = window->vahWindow();
        vah->action(QStringLiteral("N4"))->trigger();
        QVERIFY(!vah->curves().Empty());
        const std::size_t raw = vah->curves().Count();
        vah->action(QStringLiteral("N6"))->trigger(); // second derivative
        const kestrane::SharedPoints<kestrane::fit::SeriesPoint> derivative =
            vah->curves().Items.front().Points;

        window->action(QStringLiteral("EditUndo"))->trigger();
        QCOMPARE(vah->curves().Count(), raw);
        QVERIFY(!vah->curves().Items.front().Points.SharesWith(derivative));
        QCOMPARE(vah->chart()->graphCount(), static_cast<int>(raw));
        window->action(QStringLiteral("EditUndo"))->trigger(); // iv-process-open
        QVERIFY(vah->curves().Empty());
        window->action(QStringLiteral("EditUndo"))->trigger(); // fit-standard
        QCOMPARE(curves->model().Count(), shown);
        QCOMPARE(window->session().undoLabel(), std::string("curves"));
    }

    // The plasma parameters follow the session: shown, then the probe area changed, the
    // window's export and the replayed script's iv-params write the same file.
    void plasmaParametersAfterAProbeChangeReplayToTheSameFile() {
        IvWindow* vah = window->vahWindow();
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("probe_1.csv")))};
        vah->action(QStringLiteral("N4"))->trigger();
        vah->action(QStringLiteral("PlasmaParametersAction"))->trigger();
        const QString shown = vah->parametersText();
        QVERIFY(!shown.isEmpty());
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<ProbeDialog*>(w); d != nullptr && d->isVisible()) {
                    d->findChild<QDoubleSpinBox*>(QStringLiteral("ProbeAreaSpin"))->setValue(4);
                    d->accept();
                }
            }
        });
        vah->action(QStringLiteral("ProbeSettingsAction"))->trigger();
        QVERIFY(vah->parametersText() != shown);
        prompts->SaveAnswers = {Choice(folder->path(QStringLiteral("out/params.csv"))),
                                Choice(folder->path(QStringLiteral("session.kss")))};
        vah->action(QStringLiteral("ExportPlasmaParametersAction"))->trigger();
        window->action(QStringLiteral("SaveScriptAction"))->trigger();
        const QByteArray fromWindow = folder->read(QStringLiteral("out/params.csv"));
        QVERIFY(!fromWindow.isEmpty());
        QVERIFY(QFile::remove(folder->path(QStringLiteral("out/params.csv"))));
        QProcess batch;
        batch.setWorkingDirectory(folder->path(QString()));
        batch.start(
            QStringLiteral(KESTRANE_BATCH),
            {QStringLiteral("--quiet"), QStringLiteral("--script"), QStringLiteral("session.kss")});
        QVERIFY(batch.waitForFinished(120000));
        QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
        QCOMPARE(folder->read(QStringLiteral("out/params.csv")), fromWindow);
    }

    // The curves and I-V windows have "Правка" too: Ctrl+Z there takes back the last command
    // of the one session, and every window's items follow the history.
    void ctrlZWorksInTheCurvesAndIvWindows() {
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("band_1.txt"))),
                                Choice(folder->path(QStringLiteral("probe_1.csv")))};
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N14"))->trigger();
        window->action(QStringLiteral("N16"))->trigger();
        CurvesWindow* curves = window->curvesWindow();
        const std::size_t shown = curves->model().Count();
        curves->action(QStringLiteral("N1910231"))->trigger();
        QVERIFY(curves->model().Count() > shown);
        QAction* undo = curves->action(QStringLiteral("EditUndo"));
        QVERIFY(undo != nullptr && undo->isEnabled());
        QVERIFY(undo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Z"))));
        QCOMPARE(undo->statusTip(), QStringLiteral("fit-standard"));
        undo->trigger();
        QCOMPARE(curves->model().Count(), shown);
        QVERIFY(window->action(QStringLiteral("EditRedo"))->isEnabled());

        IvWindow* vah = window->vahWindow();
        vah->action(QStringLiteral("N4"))->trigger();
        const kestrane::SharedPoints<kestrane::fit::SeriesPoint> raw =
            vah->curves().Items.front().Points;
        vah->action(QStringLiteral("N6"))->trigger();
        QVERIFY(!vah->curves().Items.front().Points.SharesWith(raw));
        QVERIFY(!curves->action(QStringLiteral("EditRedo"))->isEnabled());
        vah->action(QStringLiteral("EditUndo"))->trigger();
        QVERIFY(vah->curves().Items.front().Points.SharesWith(raw));
        QVERIFY(vah->action(QStringLiteral("EditRedo"))->isEnabled());
        vah->action(QStringLiteral("EditRedo"))->trigger();
        QVERIFY(!vah->curves().Items.front().Points.SharesWith(raw));
    }

    // A session through every window, saved as a script, replays in the batch tool to the
    // same files byte for byte.
    void savedScriptReplaysInTheBatchToTheSameBytes() {
        const auto out = [&](const char* name) {
            return Choice(folder->path(QStringLiteral("out/") + QString::fromLatin1(name)));
        };
        // main window and statistics
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("band.spectrs")), 2),
                                Choice(folder->path(QStringLiteral("band_2.txt")))};
        prompts->InputAnswers = {std::string("0,02")};
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N11"))->trigger();
        window->action(QStringLiteral("N15"))->trigger();
        window->action(QStringLiteral("PeakIntensityBaseline"))->trigger();
        window->action(QStringLiteral("N14"))->trigger();
        window->action(QStringLiteral("N12"))->trigger(); // clear, then take it back
        window->action(QStringLiteral("EditUndo"))->trigger();
        StatsPanel* stats = window->statsPanel();
        stats->grid()->setCurrentCell(stats->grid()->rowCount() - 1, 0);
        QComboBox* box = stats->combo();
        QVERIFY(box->isVisible() && box->count() > 2);
        box->setCurrentIndex(2);
        emit box->activated(2);
        // the chooser: a ratio column 2*[1]/[3], as its dialog leaves its controls
        stats->setChooserRunner([](kestrane::Workspace& ws) {
            kestrane::ChooserShow(ws.Chooser, static_cast<int>(ws.PeakTable.size()));
            ws.Chooser.Coeff = 2;
            ws.Chooser.TwoIndex = 2;
            return kestrane::ChooserDefinition(ws.Chooser, ws.WorkspaceDecimalSeparator);
        });
        const QTableWidget* statsGrid = stats->grid();
        const int plus = statsGrid->columnCount() - 1;
        QCOMPARE(statsGrid->item(0, plus)->text(), QStringLiteral(" +"));
        stats->pressOnCell(plus, 0);
        prompts->SaveAnswers = {out("Peaks.txt"), out("PeaksForOrigin.txt"), out("Stats.txt")};
        window->action(QStringLiteral("N4"))->trigger();
        window->action(QStringLiteral("Origin1"))->trigger();
        stats->action(QStringLiteral("Origin2"))->trigger();
        // settings: a coefficient typed into the grid
        QTableWidget* grid = window->settingsWindow()->grid();
        grid->item(2, 1)->setText(QStringLiteral("0.5"));
        QVERIFY(window->settingsWindow()->close());
        // temperature curves
        window->action(QStringLiteral("N16"))->trigger();
        CurvesWindow* curves = window->curvesWindow();
        curves->action(QStringLiteral("N1910231"))->trigger();
        QVERIFY(curves->togglePoint(0, 2));
        // the ranges dialog: groups 2..8 and 10..20
        GroupRangesDialog* ranges = curves->intervalsDialog();
        QTimer::singleShot(0, ranges, [ranges] {
            const char* names[] = {"se1From", "se1To", "se2From", "se2To"};
            const int values[] = {2, 8, 10, 20};
            for (int i = 0; i < 4; ++i) {
                ranges->findChild<QSpinBox*>(QString::fromLatin1(names[i]))->setValue(values[i]);
            }
            ranges->findChild<QPushButton*>(QStringLiteral("bbOK"))->click();
        });
        curves->action(QStringLiteral("N8"))->trigger();
        prompts->SaveAnswers = {out("Curves.txt"), out("temperatures.csv")};
        curves->action(QStringLiteral("Origin1"))->trigger();
        curves->action(QStringLiteral("TemperatureResultsExportCsv"))->trigger();
        // I-V
        IvWindow* vah = window->vahWindow();
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("probe_1.csv")))};
        vah->action(QStringLiteral("N4"))->trigger();
        vah->action(QStringLiteral("N6"))->trigger();
        vah->action(QStringLiteral("EnergyZeroAtPlasmaPotentialAction"))->trigger();
        vah->action(QStringLiteral("N14"))->trigger();
        prompts->SaveAnswers = {out("params.csv")};
        vah->action(QStringLiteral("ExportPlasmaParametersAction"))->trigger();
        QVERIFY2(prompts->Kinds.empty() ||
                     std::none_of(prompts->Kinds.begin(), prompts->Kinds.end(),
                                  [](auto k) { return k == kestrane::MessageKind::Error; }),
                 prompts->Messages.empty() ? "" : prompts->Messages.back().c_str());

        prompts->SaveAnswers = {Choice(folder->path(QStringLiteral("session.kss")))};
        window->action(QStringLiteral("SaveScriptAction"))->trigger();
        const QByteArray script = folder->read(QStringLiteral("session.kss"));
        QVERIFY(script.contains("\nopen-spectrs band.spectrs\n"));
        QVERIFY(script.contains("\ntolerance 0.02\n"));
        QVERIFY(script.contains("\nundo\n"));
        QVERIFY(script.contains("\nexport-peaks out/Peaks.txt\n"));
        QVERIFY(script.contains("\niv-energy-zero vp\n"));
        QVERIFY(script.contains("\nstats-ratio 2 1 3\n"));
        QVERIFY(script.contains("\ngroups 2 8 10 20\n"));

        const QMap<QString, QByteArray> fromWindows = FilesIn(folder->path(QStringLiteral("out")));
        QCOMPARE(fromWindows.size(), 6);
        VerifyBatchReplayWrites(*folder, fromWindows);
    }

    // A script run from the window goes through the same steps: the session it leaves is the
    // one the recorded commands made, and it is one more undo history.
    void runningAScriptInTheWindowRebuildsTheSession() {
        folder->write(QStringLiteral("steps.kss"),
                      "# made by hand\nopen-spectrs band.spectrs\nadd-txt band_1.txt\n"
                      "tolerance 0.02\nsearch\ncurves\nfit-standard\n");
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("steps.kss")))};
        window->action(QStringLiteral("RunScriptAction"))->trigger();
        QVERIFY2(prompts->Messages.empty(),
                 prompts->Messages.empty() ? "" : prompts->Messages.front().c_str());
        QCOMPARE(window->workspace().Spectra.size(), 3U);
        QVERIFY(!window->workspace().PeakTable.empty());
        QVERIFY(!window->curvesWindow()->model().Empty());
        QCOMPARE(window->statusText(1), QStringLiteral("Спектров загружено: 3"));
        QCOMPARE(window->session().undoLabel(), std::string("fit-standard"));
        // A failing step names the script's line and stops there.
        folder->write(QStringLiteral("bad.kss"), "clear\nopen missing.txt\nsearch\n");
        prompts->OpenAnswers = {Choice(folder->path(QStringLiteral("bad.kss")))};
        window->action(QStringLiteral("RunScriptAction"))->trigger();
        QCOMPARE(prompts->Messages.size(), 1U);
        QVERIFY2(prompts->Messages.front().find("строка 2") != std::string::npos,
                 prompts->Messages.front().c_str());
        QVERIFY(window->workspace().Spectra.empty());
    }

    // The I-V window starts with the smoothing kept from the last run; the batch tool with the
    // built-in one, so the script says which.
    void aKeptSmoothingOpensTheScript() {
        window.reset();
        QSettings().setValue(QStringLiteral("FrmVAH/SmoothingWindow"), 101);
        QSettings().setValue(QStringLiteral("FrmVAH/SmoothingOrder"), 2);
        window = std::make_unique<MainWindow>(prompts.get());
        QSettings().clear();
        const std::vector<std::string>& lines = window->session().runner().Script().Lines();
        QCOMPARE(lines, (std::vector<std::string>{"read-working-files", "iv-window 101 2"}));
        QCOMPARE(window->session().undoLabel(), std::string("iv-window 101 2"));
    }

private:
    std::unique_ptr<WorkFolder> folder;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> window;
};

QTEST_MAIN(TestSessionScript)
#include "tst_session_script.moc"
