// Parity of the windows and the batch tool: each window action, with its dialog answers, then the
// session's script replayed by kestrane-batch, writes the same files byte for byte.
#include "app_session.h"
#include "band_fit_window.h"
#include "band_lines_dialog.h"
#include "chart/spectra_chart.h"
#include "curves_window.h"
#include "iv_window.h"
#include "line_table_view.h"
#include "main_window.h"
#include "probe_dialogs.h"
#include "settings_window.h"
#include "support/band_spectrum.h"
#include "support/batch_replay.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "support/work_folder.h"
#include "temperature_views.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// Builds a file-dialog answer from a path; callers that pass no filter all answer with filter
// index 1.
kestrane::FileChoice Choice(const QString& path, int filter = 1) {
    return {path.toStdString(), filter};
}

// Accepts the next dialog of type D after `answer` has set its controls.
template <typename D> void AnswerDialog(std::function<void(D&)> answer) {
    // The zero-delay timer runs the answer only once the event loop turns, so it must be armed
    // before the action that shows the dialog is triggered; if no visible D exists when it fires,
    // nothing is answered.
    QTimer::singleShot(0, [answer] {
        // Scans every top-level window, so each visible D is answered and accepted, not only the
        // first one found.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<D*>(w); d != nullptr && d->isVisible()) {
                answer(*d);
                d->accept();
            }
        }
    });
}

// A pixel on which the chart shows a peak mark's label.
std::optional<QPoint> MarkPixel(const SpectraChart& chart) {
    // Samples every second pixel, row by row, so the point returned is the topmost, then leftmost,
    // sampled pixel that hits a mark label.
    for (int y = 0; y < chart.height(); y += 2) {
        for (int x = 0; x < chart.width(); x += 2) {
            if (chart.markAt({x, y})) {
                return QPoint(x, y);
            }
        }
    }
    // No sampled pixel hits a mark; the mark-drag row's QVERIFY then fails instead of dragging at
    // a made-up point.
    return std::nullopt;
}

} // namespace

// Each data row names one scripted action. It is played through a fresh main window whose prompts
// are answered from queues. The session script is then saved, and the batch replay of that script
// must write the same files under out/.
class TestWindowParity : public QObject {
    Q_OBJECT

    using Action = std::function<void(TestWindowParity&)>;
    // A function-local static, built once on first use; std::map keeps the rows in name order.
    static const std::map<QString, Action>& Actions();

    // Work folder with fresh copies of the example files, made in init and dropped in cleanup, so
    // rows never see each other's output.
    std::unique_ptr<WorkFolder> folder;
    // Answer queues for open, save and folder dialogs, plus the kind and text of every message box
    // shown; the window holds a raw pointer to it.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> window;

    // Open answer for a file in the work folder's root, where init copies the examples.
    kestrane::FileChoice in(const char* name, int filter = 1) const {
        return Choice(folder->path(QString::fromLatin1(name)), filter);
    }
    // Save answer under out/, the only folder whose contents are compared with the batch replay.
    kestrane::FileChoice out(const char* name) const {
        return Choice(folder->path(QStringLiteral("out/") + QString::fromLatin1(name)));
    }
    // The open answer is queued before N3 is triggered, because the dialog is answered while the
    // trigger runs.
    void openSpectrumAndSearch() {
        prompts->OpenAnswers.push_back(in("band_1.txt"));
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N14"))->trigger();
    }
    void exportPeaks() {
        prompts->SaveAnswers.push_back(out("Peaks.txt"));
        window->action(QStringLiteral("N4"))->trigger();
    }
    // Curves are built on top of the same open and search, so every curve row starts from
    // band_1.txt.
    void buildCurves() {
        openSpectrumAndSearch();
        window->action(QStringLiteral("N16"))->trigger();
    }
    void exportCurves() {
        prompts->SaveAnswers.push_back(out("Curves.txt"));
        window->curvesWindow()->action(QStringLiteral("Origin1"))->trigger();
    }

private slots:
    // Runs before every data row, so each row gets a new folder, new prompt queues and a new
    // window.
    void init() {
        folder = std::make_unique<WorkFolder>();
        QVERIFY(folder->copyExamples(
            {"TableValues.txt", "Coeffs.txt", "band_1.txt", "band_2.txt", "probe_1.csv"}));
        // out/ starts empty, so every file compared afterwards was written by the row's action.
        QVERIFY(QDir(folder->path(QString())).mkdir(QStringLiteral("out")));
        prompts = std::make_unique<ScriptedPrompts>();
        window = std::make_unique<MainWindow>(prompts.get());
        window->resize(900, 700);
        window->show();
        // The window must be laid out and exposed before rows that work in chart pixels, such as
        // the mark drag.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The window goes first because it points at the prompts and may still touch the work
        // folder; the folder is removed last.
        window.reset();
        prompts.reset();
        folder.reset();
    }

    void actionThenReplayWritesTheSameFiles_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("errors"); // error boxes the action shows on the way
        for (const auto& [name, action] : Actions()) {
            // Rows named "refused…" or "failed…" expect exactly one error box, e.g. "refused
            // coefficient edit" gives 1, while "mark drag" gives 0.
            const int errors = name.startsWith(QStringLiteral("refused")) ||
                                       name.startsWith(QStringLiteral("failed"))
                                   ? 1
                                   : 0;
            QTest::newRow(name.toUtf8().constData()) << name << errors;
        }
    }
    void actionThenReplayWritesTheSameFiles() {
        QFETCH(QString, action);
        QFETCH(int, errors);
        // The name comes from the same table that built the rows, so at() always finds it.
        Actions().at(action)(*this);
        const auto errorBoxes =
            std::count(prompts->Kinds.begin(), prompts->Kinds.end(), kestrane::MessageKind::Error);
        std::string shown;
        // All box texts are joined with " | " so a wrong error count prints what was actually
        // shown.
        for (const std::string& m : prompts->Messages) {
            shown += m + " | ";
        }
        QVERIFY2(errorBoxes == errors, shown.c_str());

        // Replaces any unused save answers, so the script dialog gets exactly the script path.
        prompts->SaveAnswers = {Choice(folder->path(QStringLiteral("session.kss")))};
        // The script is written to the folder root, outside out/, so it is not among the compared
        // files.
        window->action(QStringLiteral("SaveScriptAction"))->trigger();
        const QMap<QString, QByteArray> fromWindow = FilesIn(folder->path(QStringLiteral("out")));
        // An action that wrote nothing would make the replay comparison pass trivially.
        QVERIFY(!fromWindow.isEmpty());
        VerifyBatchReplayWrites(*folder, fromWindow);
    }
};

const std::map<QString, TestWindowParity::Action>& TestWindowParity::Actions() {
    static const std::map<QString, Action> actions = {
        {QStringLiteral("plasma parameters, probe area, export"),
         [](TestWindowParity& t) {
             IvWindow* vah = t.window->vahWindow();
             t.prompts->OpenAnswers.push_back(t.in("probe_1.csv"));
             vah->action(QStringLiteral("N4"))->trigger();
             vah->action(QStringLiteral("PlasmaParametersAction"))->trigger();
             // Armed before ProbeSettingsAction is triggered, so the probe dialog opened by that
             // action sets the area to 4 and is accepted.
             AnswerDialog<ProbeDialog>([](ProbeDialog& d) {
                 d.findChild<QDoubleSpinBox*>(QStringLiteral("ProbeAreaSpin"))->setValue(4);
             });
             vah->action(QStringLiteral("ProbeSettingsAction"))->trigger();
             t.prompts->SaveAnswers.push_back(t.out("params.csv"));
             vah->action(QStringLiteral("ExportPlasmaParametersAction"))->trigger();
         }},
        {QStringLiteral("line-table cell edit"),
         [](TestWindowParity& t) {
             QAbstractItemModel* model = t.window->lineTable()->model();
             // One more digit: the line moves a little, so other peaks are found.
             const QString shifted =
                 QString::fromStdString(t.window->workspace().Lines.Value(3)) + QStringLiteral("9");
             // The edit goes through the model, as a view edit would, before any spectrum is
             // opened, so the search that follows already uses the changed table.
             QVERIFY(model->setData(model->index(2, 1), shifted));
             t.openSpectrumAndSearch();
             t.exportPeaks();
         }},
        {QStringLiteral("line-table key"),
         [](TestWindowParity& t) {
             LineTableView* table = t.window->lineTable();
             table->setCurrentIndex(table->model()->index(2, 1));
             // The key is sent to the view itself, so the view's own key handling decides what
             // Ctrl+Delete does to the current cell at row 2, column 1.
             QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
             t.openSpectrumAndSearch();
             t.exportPeaks();
         }},
        {QStringLiteral("mark drag"),
         [](TestWindowParity& t) {
             t.openSpectrumAndSearch();
             SpectraChart* chart = t.window->chart();
             // Looked for only after the search, when the peaks and their marks exist on the
             // chart.
             const std::optional<QPoint> mark = MarkPixel(*chart);
             QVERIFY(mark);
             t.window->pressOnChart(*mark, Qt::LeftButton);
             // Confirms that the press landed on a mark and started a drag, not a plain chart
             // click.
             QVERIFY(t.window->markDrag().Active);
             // Two steps of 6 pixels each move the mark 12 pixels to the right of the press point
             // before release.
             t.window->moveOverChart(*mark + QPoint(6, 0));
             t.window->moveOverChart(*mark + QPoint(12, 0));
             t.window->releaseOnChart();
             t.exportPeaks();
         }},
        {QStringLiteral("curve removal"),
         [](TestWindowParity& t) {
             t.buildCurves();
             CurvesWindow* curves = t.window->curvesWindow();
             curves->action(QStringLiteral("N1910231"))->trigger();
             // Counted after N1910231 has run, so the removal is measured against what that action
             // left shown.
             const std::size_t shown = curves->model().Count();
             curves->clickOnSeries(0, Qt::RightButton);
             // A right-click on series 0 must remove exactly one series.
             QCOMPARE(curves->model().Count(), shown - 1);
             t.exportCurves();
         }},
        {QStringLiteral("refused coefficient edit"),
         [](TestWindowParity& t) {
             SettingsWindow* settings = t.window->settingsWindow();
             settings->showWindow();
             // With a comma as separator the cell is refused and closing fails; that refusal is
             // the row's one expected error box.
             settings->grid()->item(2, 1)->setText(QStringLiteral("2,6"));
             QVERIFY(!settings->close());
             // The same cell, corrected, lets the window close, so the curves below use the
             // accepted value.
             settings->grid()->item(2, 1)->setText(QStringLiteral("2.6"));
             QVERIFY(settings->close());
             t.buildCurves();
             t.exportCurves();
         }},
        {QStringLiteral("failed command then Ctrl+Z"),
         [](TestWindowParity& t) {
             IvWindow* vah = t.window->vahWindow();
             t.prompts->OpenAnswers.push_back(t.in("probe_1.csv"));
             vah->action(QStringLiteral("N4"))->trigger();
             vah->action(QStringLiteral("N17"))->trigger(); // first derivative
             vah->action(QStringLiteral("N14"))->trigger(); // refused: no second derivative
             // Undo comes right after the refused step; the row's single expected error is the
             // refusal of N14.
             vah->action(QStringLiteral("EditUndo"))->trigger();
             // N15 asks for a folder, and pointing it at out/ puts its files among those compared.
             t.prompts->FolderAnswers.push_back(
                 t.folder->path(QStringLiteral("out")).toStdString());
             vah->action(QStringLiteral("N15"))->trigger(); // "Сохранить изменения"
         }},
        {QStringLiteral("failed open that emptied the workspace, then add"),
         [](TestWindowParity& t) {
             t.openSpectrumAndSearch();
             // The second line's "abc" makes the open fail, and QVERIFY checks that the failure
             // left no spectra loaded.
             t.folder->write(QStringLiteral("bad.txt"), "400.0 10\r\n400.5 abc\r\n");
             t.prompts->OpenAnswers.push_back(t.in("bad.txt"));
             t.window->action(QStringLiteral("N3"))->trigger();
             QVERIFY(t.window->workspace().Spectra.empty());
             t.prompts->OpenAnswers.push_back(t.in("band_2.txt"));
             // N11 then adds band_2.txt to the emptied workspace before the search and export.
             t.window->action(QStringLiteral("N11"))->trigger();
             t.window->action(QStringLiteral("N14"))->trigger();
             t.exportPeaks();
         }},
        {QStringLiteral("series window export"),
         [](TestWindowParity& t) {
             t.buildCurves();
             CurvesWindow* curves = t.window->curvesWindow();
             curves->action(QStringLiteral("N1910231"))->trigger();
             curves->action(QStringLiteral("TemperatureSeriesShow"))->trigger();
             t.prompts->SaveAnswers.push_back(t.out("series.csv"));
             curves->seriesWindow()
                 ->action(QStringLiteral("TemperatureSeriesWindowExportCsv"))
                 ->trigger();
         }},
        {QStringLiteral("bands: line set, fit over a dragged range, results"),
         [](TestWindowParity& t) {
             // The simulated file goes to the folder root, so only what the band actions write
             // under out/ is compared.
             t.folder->write(QStringLiteral("n2.txt"), SimulatedBandFile(900, 3));
             t.prompts->OpenAnswers.push_back(t.in("n2.txt"));
             t.window->action(QStringLiteral("N3"))->trigger();
             // Armed before BandLinesAction, so that action's dialog gets "R" in its branches
             // field and is accepted.
             AnswerDialog<BandLinesDialog>([](BandLinesDialog& d) {
                 d.findChild<QLineEdit*>(QStringLiteral("BandBranchesEdit"))
                     ->setText(QStringLiteral("R"));
             });
             t.window->findChild<QAction*>(QStringLiteral("BandLinesAction"))->trigger();
             t.window->findChild<QAction*>(QStringLiteral("BandFitAction"))->trigger();
             auto* fits = t.window->findChild<BandFitWindow*>(QStringLiteral("FrmBandFit"));
             // The fit window must be laid out before coordToPixel gives real pixel positions.
             QVERIFY(QTest::qWaitForWindowExposed(fits));
             QCustomPlot* chart = fits->chart();
             // The drag stays on the plot's vertical middle; only its x position, from axis value
             // 322 to 337, sets the range.
             const int y = static_cast<int>(chart->axisRect()->center().y());
             Press(chart, {static_cast<int>(chart->xAxis->coordToPixel(322)), y});
             Move(chart, {static_cast<int>(chart->xAxis->coordToPixel(337)), y});
             // The release is at the same point as the last move, so the range ends at 337.
             Release(chart, {static_cast<int>(chart->xAxis->coordToPixel(337)), y});
             fits->findChild<QPushButton*>(QStringLiteral("BandFitRunButton"))->click();
             t.prompts->SaveAnswers.push_back(t.out("bands.csv"));
             fits->action(QStringLiteral("BandResultsExportCsv"))->trigger();
             QVERIFY(t.folder->exists(QStringLiteral("out/bands.csv")));
             // A peak search and export after the fit puts a second file, Peaks.txt, in out/
             // beside bands.csv.
             t.window->action(QStringLiteral("N14"))->trigger();
             t.exportPeaks();
             QVERIFY(t.folder->exists(QStringLiteral("out/Peaks.txt")));
         }},
    };
    return actions;
}

QTEST_MAIN(TestWindowParity)
#include "tst_window_parity.moc"
