// The I-V window's probe analysis: the smoothing dialog sets the window the derivatives use
// and keeps it, the results table of an example sweep gives the temperature it was made with
// (2 eV) and marks Vf, Vp and the fitted range, Ctrl+C copies the table, CSV export, the
// energy-zero option of "Развернуть" and the logarithmic Y axis of both chart windows.
#include "chart/series_chart.h"
#include "curves_window.h"
#include "iv/iv_files.h"
#include "iv_window.h"
#include "main_window.h"
#include "probe_dialogs.h"
#include "support/curves_fixture.h"
#include "support/scripted_prompts.h"
#include "text/uncertainty_text.h"
#include "workspace/command_table.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>
#include <tuple>

namespace {

// Answers the next modal dialog of type D: `edit` fills it, then it is accepted.
template <typename D> void AnswerDialog(const std::function<void(D&)>& edit) {
    // The zero-delay timer fires once control returns to an event loop, which happens inside the
    // modal dialog's loop after the trigger, so AnswerDialog must be called before the action that
    // opens the dialog. The first visible top-level widget of type D is edited and accepted; if
    // none is open, the test fails.
    QTimer::singleShot(0, [edit] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<D*>(w); dialog != nullptr && dialog->isVisible()) {
                edit(*dialog);
                dialog->accept();
                return;
            }
        }
        QFAIL("no dialog was open");
    });
}

// Returns the index of the first column whose header text equals name, or −1 when none does.
int Column(const QTableWidget& table, const QString& name) {
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.horizontalHeaderItem(c)->text() == name) {
            return c;
        }
    }
    return -1;
}

// Returns the x of the named straight-line marker's first point, or NaN when there is no such
// marker, so a QCOMPARE against it fails.
double MarkX(const QCustomPlot& chart, const char* name) {
    const auto* line = chart.findChild<QCPItemStraightLine*>(QString::fromLatin1(name));
    return line != nullptr ? line->point1->coords().x() : std::nan("");
}

} // namespace

class TestProbeAnalysis : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QSettings().clear();
        prompts = new ScriptedPrompts;
        window = new IvWindow(prompts, nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // QFile::copy does not overwrite an existing file, so cleanup removes the copy, letting
        // the next init's copy succeed.
        QVERIFY(QFile::copy(QStringLiteral(KESTRANE_EXAMPLES "/probe_1.csv"),
                            dir.filePath(QStringLiteral("probe_1.csv"))));
        // The sweep goes straight into the window's curves with no prompt, then the window is
        // redrawn.
        kestrane::iv::ProcessRawFile(
            window->curves(), dir.filePath(QStringLiteral("probe_1.csv")).toStdString(), '.');
        window->refresh();
    }
    void cleanup() {
        delete window;
        delete prompts;
        QFile::remove(dir.filePath(QStringLiteral("probe_1.csv")));
    }

    void smoothingDialogSetsTheWindowTheDerivativesUseAndKeepsIt() {
        // The defaults: a window of 500 with order 3.
        QCOMPARE(window->probeSettings().Smoothing.Window, 500);
        QCOMPARE(window->probeSettings().Smoothing.PolynomialOrder, 3);
        // A copy of the raw curve is taken before the derivative replaces it, as input for the
        // expected result.
        const kestrane::fit::Series raw = window->curves().Items.at(0);
        AnswerDialog<SmoothingDialog>([](SmoothingDialog& d) {
            d.findChild<QSpinBox*>(QStringLiteral("SmoothingWindowSpin"))->setValue(101);
            d.findChild<QSpinBox*>(QStringLiteral("SmoothingOrderSpin"))->setValue(2);
        });
        window->action(QStringLiteral("SmoothingSettingsAction"))->trigger();
        QCOMPARE(window->probeSettings().Smoothing.Window, 101);
        QCOMPARE(window->probeSettings().Smoothing.PolynomialOrder, 2);
        // Accepting the dialog appends one script line carrying both values.
        QCOMPARE(window->session().runner().Script().Lines().back(),
                 std::string("iv-window 101 2"));

        window->action(QStringLiteral("N6"))->trigger();
        // The expected curve is computed from the raw copy with the new window and order; checking
        // every 97th point samples the whole curve.
        const kestrane::fit::Series expected = kestrane::iv::DerivativeSeries(raw, 101, 2, 2);
        const kestrane::fit::Series& shown = window->curves().Items.at(0);
        QCOMPARE(shown.Points.size(), expected.Points.size());
        for (std::size_t i = 0; i < shown.Points.size(); i += 97) {
            QCOMPARE(shown.Points[i].Y, expected.Points[i].Y);
        }

        // The next window starts with the kept values.
        IvWindow next(prompts, nullptr);
        QCOMPARE(next.probeSettings().Smoothing.Window, 101);
        QCOMPARE(next.probeSettings().Smoothing.PolynomialOrder, 2);
    }

    void smoothingThatCannotWorkIsRefused() {
        AnswerDialog<SmoothingDialog>([](SmoothingDialog& d) {
            // An order-4 polynomial over a 3-point window is refused with one message, and the old
            // window of 500 is kept.
            d.findChild<QSpinBox*>(QStringLiteral("SmoothingWindowSpin"))->setValue(3);
            d.findChild<QSpinBox*>(QStringLiteral("SmoothingOrderSpin"))->setValue(4);
        });
        window->action(QStringLiteral("SmoothingSettingsAction"))->trigger();
        QCOMPARE(window->probeSettings().Smoothing.Window, 500);
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
    }

    void resultsTableGivesTheSweepsTemperatureAndMarksTheChart() {
        // The parameters dock stays hidden until the action runs, and shows without any message.
        QVERIFY(window->parametersDock()->isHidden());
        window->action(QStringLiteral("PlasmaParametersAction"))->trigger();
        QVERIFY(prompts->Messages.empty());
        QVERIFY(window->parametersDock()->isVisible());
        const QTableWidget& table = *window->parametersTable();
        // One curve gives one row.
        QCOMPARE(table.rowCount(), 1);
        for (const char* name : {"Vf (В)", "Iis (А)", "Vp (В)", "Te (эВ)", "σ Te (эВ)", "ne (м^-3)",
                                 "Teff (эВ)", "ni (м^-3)"}) {
            QVERIFY2(Column(table, QString::fromUtf8(name)) >= 0, name);
        }
        const double te =
            table.item(0, Column(table, QStringLiteral("Te (эВ)")))->text().toDouble();
        QVERIFY2(std::abs(te - 2.0) < 0.06, qPrintable(QString::number(te)));
        const kestrane::iv::ProbeParameters& p = *window->probeRows().at(0).Parameters;
        const double vp = p.PlasmaPotential.Value;
        const double vf = p.FloatingPotential.Value;
        // On screen Vp and its sigma are rounded together, sigma to two digits.
        const auto shown = kestrane::text::RoundToUncertaintyAnyScale(vp, p.PlasmaPotential.Sigma);
        QVERIFY(shown);
        QCOMPARE(table.item(0, Column(table, QStringLiteral("Vp (В)")))->text(),
                 QString::fromStdString(shown->Value));
        QCOMPARE(table.item(0, Column(table, QStringLiteral("σ Vp (В)")))->text(),
                 QString::fromStdString(shown->Sigma));
        QVERIFY(window->parametersText().contains(QString::number(vp, 'g', 6)));
        QVERIFY(std::abs(vp - 5.0) < 0.05);

        // The mark lines sit exactly at the analysed potentials, and the Te band spans exactly the
        // fitted range, which must lie between Vf and Vp within 1e-9.
        QCOMPARE(MarkX(*window->chart(), "PlasmaPotentialMark"), vp);
        QCOMPARE(MarkX(*window->chart(), "FloatingPotentialMark"), vf);
        QCOMPARE(MarkX(*window->chart(), "KneePotentialMark"), p.KneePotential.Value);
        const auto* band =
            window->chart()->findChild<QCPItemRect*>(QStringLiteral("TeFitRangeMark"));
        QVERIFY(band != nullptr);
        const kestrane::iv::VoltageRange fitted = p.Temperature.Range;
        QCOMPARE(band->topLeft->coords().x(), fitted.Low);
        QCOMPARE(band->bottomRight->coords().x(), fitted.High);
        QVERIFY(fitted.Low >= vf - 1e-9 && fitted.High <= vp + 1e-9);

        // Differentiating changes the curves: the rows and marks go.
        window->action(QStringLiteral("N17"))->trigger();
        QVERIFY(window->probeRows().empty());
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(window->chart()->findChild<QCPItemStraightLine*>(
                    QStringLiteral("PlasmaPotentialMark")) == nullptr);
    }

    // The table is made from the session after every change: a new probe area or smoothing
    // shows at once, and undoing a derivative, or the settings, brings the table back.
    void theTableFollowsTheSession() {
        window->action(QStringLiteral("PlasmaParametersAction"))->trigger();
        // Recomputes the table text from the current curves and settings, independently of the
        // window, so each comparison checks that the table follows the session.
        const auto fresh = [&] {
            return QString::fromStdString(kestrane::iv::ProbeTableText(
                kestrane::iv::AnalyseCurves(window->curves(), window->probeSettings()),
                kestrane::iv::TableFormat::Tabs));
        };
        const QString first = window->parametersText();
        QCOMPARE(first, fresh());
        AnswerDialog<ProbeDialog>([](ProbeDialog& d) {
            d.findChild<QDoubleSpinBox*>(QStringLiteral("ProbeAreaSpin"))->setValue(2.5);
        });
        window->action(QStringLiteral("ProbeSettingsAction"))->trigger();
        // Changing only the probe area must change the text, since it feeds the results.
        QVERIFY(window->parametersText() != first);
        QCOMPARE(window->parametersText(), fresh());
        const QTableWidget& table = *window->parametersTable();
        const QStringList row = fresh().split(QLatin1Char('\n'))[1].split(QLatin1Char('\t'));
        const int ne = Column(table, QStringLiteral("ne (м^-3)"));
        QVERIFY(ne >= 0);
        // On screen ne is rounded with its sigma; the text keeps every digit.
        const auto shownNe =
            kestrane::text::RoundToUncertaintyAnyScale(row[ne].toDouble(), row[ne + 1].toDouble());
        QVERIFY(shownNe);
        QCOMPARE(table.item(0, ne)->text(), QString::fromStdString(shownNe->Value));
        AnswerDialog<SmoothingDialog>([](SmoothingDialog& d) {
            d.findChild<QSpinBox*>(QStringLiteral("SmoothingWindowSpin"))->setValue(301);
        });
        window->action(QStringLiteral("SmoothingSettingsAction"))->trigger();
        // Only the window is changed here; the order stays 2 from the dialog's current value.
        QCOMPARE(window->parametersText(), fresh());

        // The smoothing, then the probe dialog's three rows.
        QAction* undo = window->action(QStringLiteral("EditUndo"));
        // Four undo steps: one for the smoothing and three for the probe dialog's rows, even
        // though only the area changed.
        for (int i = 0; i < 4; ++i) {
            undo->trigger();
        }
        QCOMPARE(window->parametersText(), first);
        // N6 clears the rows; one undo must bring back the same text, one row and the marks.
        window->action(QStringLiteral("N6"))->trigger();
        QVERIFY(window->probeRows().empty());
        QCOMPARE(table.rowCount(), 0);
        undo->trigger();
        QCOMPARE(window->parametersText(), first);
        QCOMPARE(table.rowCount(), 1);
        QVERIFY(window->chart()->findChild<QCPItemStraightLine*>(
                    QStringLiteral("PlasmaPotentialMark")) != nullptr);
    }

    void ctrlCCopiesTheTableAndExportWritesIt() {
        window->action(QStringLiteral("PlasmaParametersAction"))->trigger();
        QTableWidget* table = window->parametersTable();
        // The window must be active and the table focused for Ctrl+C to reach the table. The
        // clipboard is cleared first, so stale text cannot pass.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        table->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, window->parametersText());
        const QStringList lines = copied.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A header line and one data row, both with the same number of tab-separated fields.
        QCOMPARE(lines.size(), 2);
        QVERIFY(
            lines[0].startsWith(QStringLiteral("Кривая\tVf (В)\tσ Vf (В)\tсист. Vf (В)\tVp (В)")));
        QCOMPARE(lines[1].split(QLatin1Char('\t')).size(),
                 lines[0].split(QLatin1Char('\t')).size());

        const QString csv = dir.filePath(QStringLiteral("params.csv"));
        // The queued save answer supplies the CSV path with index 1.
        prompts->SaveAnswers.push_back(kestrane::FileChoice{csv.toStdString(), 1});
        window->action(QStringLiteral("ExportPlasmaParametersAction"))->trigger();
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith(QStringLiteral("Кривая,Vf (В),").toUtf8()));
        // The CSV uses commas and CRLF endings: two CRLFs mean the header plus one row.
        QCOMPARE(bytes.count("\r\n"), 2);
    }

    void energyZeroOptionMirrorsAtThePlasmaPotential() {
        QAction* option = window->action(QStringLiteral("EnergyZeroAtPlasmaPotentialAction"));
        QVERIFY(option->isCheckable());
        QVERIFY(!option->isChecked());
        // By default the option is unchecked and the energy zero is the last non-negative point.
        QCOMPARE(window->energyZero(), kestrane::iv::EnergyZero::LastNonNegative);
        window->action(QStringLiteral("PlasmaParametersAction"))->trigger();
        // Vp and the first X are read before the option changes anything.
        const double vp = window->probeRows().at(0).Parameters->PlasmaPotential.Value;
        const double firstX = window->curves().Items.at(0).Points.front().X;
        option->trigger();
        // Checking the option records a script line of its own.
        QCOMPARE(window->energyZero(), kestrane::iv::EnergyZero::PlasmaPotential);
        QCOMPARE(window->session().runner().Script().Lines().back(),
                 std::string("iv-energy-zero vp"));
        window->action(QStringLiteral("N6"))->trigger();
        window->action(QStringLiteral("N14"))->trigger();
        // After N6 and N14, the last X equals vp minus the first X: with a first X of −20 and a vp
        // of 5, it would be 25, within 0.05.
        QVERIFY(std::abs(window->curves().Items.at(0).Points.back().X + firstX - vp) < 0.05);
    }

    // One dialog, the batch tool's three settings: three rows, each a script line and an undo
    // step.
    void probeDialogIsThreeRows() {
        // Settings taken before the dialog, to compare with after the three undo steps.
        const kestrane::iv::ProbeSettings before = window->probeSettings();
        AnswerDialog<ProbeDialog>([](ProbeDialog& d) {
            d.findChild<QDoubleSpinBox*>(QStringLiteral("ProbeAreaSpin"))->setValue(2.5);
            d.findChild<QLineEdit*>(QStringLiteral("GasEdit"))->setText(QStringLiteral("He mix"));
            d.findChild<QDoubleSpinBox*>(QStringLiteral("IonMassSpin"))->setValue(4.0026);
            d.findChild<QCheckBox*>(QStringLiteral("FixedTeRangeCheck"))->setChecked(true);
            d.findChild<QDoubleSpinBox*>(QStringLiteral("TeRangeFromSpin"))->setValue(0.5);
            d.findChild<QDoubleSpinBox*>(QStringLiteral("TeRangeToSpin"))->setValue(4);
        });
        window->action(QStringLiteral("ProbeSettingsAction"))->trigger();
        QCOMPARE(window->probeSettings().Gas, std::string("He mix"));
        // The area as the window keeps it (2.5 mm² in m²), to the last digit, so a replay
        // takes the same number.
        const std::vector<std::string>& lines = window->session().runner().Script().Lines();
        // 2.5 mm² converted to m² is not exactly representable, so the line carries all the
        // round-trip digits; gas name and mass share one line, and the fixed range gives the
        // third.
        QCOMPARE(lines, (std::vector<std::string>{"probe-area 2.4999999999999998e-06",
                                                  "gas \"He mix\" 4.0026", "iv-te-range 0.5 4"}));
        // A row each, so each is one Ctrl+Z.
        QCOMPARE(window->session().runner().History().UndoSteps(), 3U);
        for (int i = 0; i < 3; ++i) {
            window->action(QStringLiteral("EditUndo"))->trigger();
        }
        QCOMPARE(window->probeSettings().Gas, before.Gas);
        QCOMPARE(window->probeSettings().ProbeArea, before.ProbeArea);
        QVERIFY(!window->probeSettings().TeFitRange);
    }

    // The ion model and a current scale typed with a decimal comma join the same step; a scale
    // that is not a positive number is refused with a word and changes nothing.
    void probeDialogSetsIonModelAndCurrentScale() {
        AnswerDialog<ProbeDialog>([](ProbeDialog& d) {
            auto* model = d.findChild<QComboBox*>(QStringLiteral("IonModelCombo"));
            // Chooses the combo entry by its data value rather than its caption.
            model->setCurrentIndex(model->findData(QStringLiteral("oml-cyl")));
            d.findChild<QLineEdit*>(QStringLiteral("CurrentScaleEdit"))
                ->setText(QStringLiteral("1,0"));
        });
        window->action(QStringLiteral("ProbeSettingsAction"))->trigger();
        QVERIFY(window->probeSettings().Ion == kestrane::iv::IonModel::OmlCylinder);
        // "1,0" is read as 1 with a decimal comma. Both lines are appended, the model line before
        // the scale line.
        QCOMPARE(window->probeSettings().CurrentPerUnit, 1.0);
        const std::vector<std::string>& lines = window->session().runner().Script().Lines();
        QCOMPARE(lines.at(lines.size() - 2), std::string("iv-ion-model oml-cyl"));
        QCOMPARE(lines.back(), std::string("iv-current-scale 1"));

        AnswerDialog<ProbeDialog>([](ProbeDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("CurrentScaleEdit"))
                ->setText(QStringLiteral("-2"));
        });
        window->action(QStringLiteral("ProbeSettingsAction"))->trigger();
        // A negative scale gives one message and leaves the scale at 1.
        QCOMPARE(prompts->Messages.size(), std::size_t(1));
        QCOMPARE(window->probeSettings().CurrentPerUnit, 1.0);
    }

    // A typed comma is the decimal separator, as a typed point is, whatever the locale: "2,5"
    // never becomes 25.
    // The option dialogs ask with the command table's words for their rows' arguments, and the
    // probe area in the unit the table states.
    void optionDialogsAskWhatTheTableSays() {
        ProbeDialog probe(window->probeSettings(), nullptr);
        SmoothingDialog smoothing(window->probeSettings().Smoothing, nullptr);
        // Each entry names a dialog, a field's object name, a command id and an argument index;
        // that argument's Asks text, followed by a colon, must be the field's form label.
        const std::tuple<QDialog*, const char*, const char*, std::size_t> fields[] = {
            {&probe, "ProbeAreaSpin", "probe-area", 0},
            {&probe, "GasEdit", "gas", 0},
            {&probe, "IonMassSpin", "gas", 1},
            {&probe, "TeRangeFromSpin", "iv-te-range", 0},
            {&probe, "TeRangeToSpin", "iv-te-range", 1},
            {&probe, "IonModelCombo", "iv-ion-model", 0},
            {&probe, "CurrentScaleEdit", "iv-current-scale", 0},
            {&smoothing, "SmoothingWindowSpin", "iv-window", 0},
            {&smoothing, "SmoothingOrderSpin", "iv-window", 1},
        };
        for (const auto& [dialog, name, id, arg] : fields) {
            auto* form = qobject_cast<QFormLayout*>(dialog->layout());
            auto* label = qobject_cast<QLabel*>(
                form->labelForField(dialog->findChild<QWidget*>(QString::fromLatin1(name))));
            QVERIFY2(label != nullptr, name);
            // FindCommand must know each id; Args.at throws if the index is out of range.
            const std::string asks(kestrane::FindCommand(id)->Args.at(arg).Asks);
            QCOMPARE(label->text(), QString::fromStdString(asks) + QLatin1Char(':'));
        }
        // 1e-6 m² is asked as 1 mm².
        QCOMPARE(window->probeSettings().ProbeArea, 1e-6);
        QCOMPARE(probe.findChild<QDoubleSpinBox*>(QStringLiteral("ProbeAreaSpin"))->value(), 1.0);
    }

    void probeDialogTakesCommaAndPoint_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("mass");
        QTest::addColumn<QString>("from");
        // Each locale gets a comma row and a point row, four rows in all, named after the locale.
        for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian)}) {
            const QByteArray name = locale.name().toLatin1();
            QTest::newRow((name + " comma").constData())
                << locale << QStringLiteral("2,5") << QStringLiteral("4,0026")
                << QStringLiteral("0,5");
            QTest::newRow((name + " point").constData())
                << locale << QStringLiteral("2.5") << QStringLiteral("4.0026")
                << QStringLiteral("0.5");
        }
    }
    void probeDialogTakesCommaAndPoint() {
        QFETCH(QLocale, locale);
        QFETCH(QString, area);
        QFETCH(QString, mass);
        QFETCH(QString, from);
        ProbeDialog dialog(window->probeSettings(), nullptr);
        // Types into a spin box under the given locale: selectAll lets the keys replace the text,
        // and interpretText commits it to the value before settings() reads it.
        const auto type = [&](const char* name, const QString& text) {
            auto* box = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
            box->setLocale(locale);
            box->selectAll();
            QTest::keyClicks(box, text);
            box->interpretText();
        };
        type("ProbeAreaSpin", area);
        type("IonMassSpin", mass);
        dialog.findChild<QCheckBox*>(QStringLiteral("FixedTeRangeCheck"))->setChecked(true);
        type("TeRangeFromSpin", from);
        const kestrane::iv::ProbeSettings s = dialog.settings();
        // Every combination must give an area of 2.5 mm², stored as 2.5e-6 m², and the same mass
        // and range start.
        QCOMPARE(s.ProbeArea, 2.5 * 1e-6);
        QCOMPARE(s.IonMass, 4.0026);
        QVERIFY(s.TeFitRange);
        QCOMPARE(s.TeFitRange->Low, 0.5);
    }

    void logScaleToggleInBothWindows() {
        QAction* log = window->action(QStringLiteral("LogScaleYAction"));
        QVERIFY(log->isCheckable());
        log->trigger();
        QCOMPARE(window->chart()->yAxis->scaleType(), QCPAxis::stLogarithmic);
        // The sweep runs through zero current: the axis shows a positive range all the same.
        QVERIFY(window->chart()->yAxis->range().lower > 0);
        log->trigger();
        QCOMPARE(window->chart()->yAxis->scaleType(), QCPAxis::stLinear);
        QVERIFY(window->chart()->yAxis->range().lower < 0);

        // A main window with its own folder and prompts supplies a curves window, whose own log
        // action must switch its own axis both ways.
        WorkingFolder folder;
        ScriptedPrompts mainPrompts;
        MainWindow main(&mainPrompts);
        CurvesWindow* curves = main.curvesWindow();
        QAction* curvesLog = curves->action(QStringLiteral("LogScaleYAction"));
        QVERIFY(curvesLog != nullptr && curvesLog->isCheckable());
        curvesLog->trigger();
        QCOMPARE(curves->chart()->yAxis->scaleType(), QCPAxis::stLogarithmic);
        curvesLog->trigger();
        QCOMPARE(curves->chart()->yAxis->scaleType(), QCPAxis::stLinear);
    }

private:
    // One temporary folder serves the whole test object: init copies probe_1.csv into it, and
    // cleanup removes the copy.
    QTemporaryDir dir;
    ScriptedPrompts* prompts = nullptr;
    IvWindow* window = nullptr;
};

QTEST_MAIN(TestProbeAnalysis)
#include "tst_probe_analysis.moc"
