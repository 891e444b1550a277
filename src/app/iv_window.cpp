// The I-V window: layout, menu, and the handlers of its menu and chart.
#include "iv_window.h"

#include "chart/cutoff_markers.h"
#include "chart/log_axis.h"
#include "chart/picture_export.h"
#include "chart/series_chart.h"
#include "edit_menu.h"
#include "iv/iv_files.h"
#include "main_menu.h"
#include "probe_dialogs.h"
#include "qt_prompts.h"
#include "text/uncertainty_text.h"
#include "window_geometry.h"
#include "workspace/iv_commands.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTableWidget>

#include <cmath>

namespace {

constexpr const char* kNoFile = "Файл не выбран!";
constexpr const char* kSaved = "Данные успешно сохранены!";
// These QSettings keys are read in the constructor and written by chooseSmoothing when a new
// smoothing is accepted.
constexpr const char* kWindowKey = "FrmVAH/SmoothingWindow";
constexpr const char* kOrderKey = "FrmVAH/SmoothingOrder";

// The shortest form that reads back as the same double, e.g. 0.1 gives "0.1". Values passed as row
// words therefore parse back unchanged.
QString Number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The references below bind directly into the session's state. Handlers edit the session's curves,
// IV state, probe settings and energy zero in place, and the initialisers rely on mSession being
// constructed first.
IvWindow::IvWindow(kestrane::Prompts* prompts, kestrane::FileDialogSpec* saveChartDialog,
                   QWidget* parent, AppSession* session)
    : QMainWindow(parent), mSession(SessionOf(session, this)), mCommands(*this, prompts),
      mPrompts(&mCommands.prompts()), mSaveChartDialog(saveChartDialog),
      mCurves(mSession.state().IV), mState(mSession.state().IVState),
      mProbe(mSession.state().Probe), mEnergyZero(mSession.state().IVEnergyZero) {
    mCommands.setSession(&mSession);
    mCommands.setBusyText(QStringLiteral("Обработка файла…"));
    // Every session change, including rows run from other windows and undo, redraws this window
    // inside mCommands.guard.
    connect(&mSession, &AppSession::changed, this, [this] { mCommands.guard([&] { refresh(); }); });
    mOpenDialogCSV = {"", "CSV files|*.csv", "*.csv", "", 1};
    setObjectName(QStringLiteral("FrmVAH"));
    setWindowTitle(QStringLiteral("Обработка со сглаживанием кривых ВАХ"));
    // In points, not pixels: the chart sizes its title from the point size.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    move(114, 118);
    mChart = new VahChart(this);
    mChart->setObjectName(QStringLiteral("ChartVAH"));
    mChart->setTitles(QStringLiteral("TChart"), QStringLiteral("CH1"), QStringLiteral("CH2"));
    // The markers share mState with the window, so their drag state and cutoffs live in the
    // session state too.
    mMarkers = new CutoffMarkers(mChart, mChart->axisRect(), mState);
    setCentralWidget(mChart);
    buildMenu();
    // The menu bar's height is added so the chart area keeps its 563×501 size.
    resize(563, 501 + menuBar()->sizeHint().height());

    // Every chart event handler runs inside mCommands.guard, like the menu handlers.
    connect(mChart, &VahChart::chartMousePressed, this,
            [this](QPoint pos, Qt::MouseButton) { mCommands.guard([&] { pressOnChart(pos); }); });
    connect(mChart, &VahChart::chartMouseMoved, this,
            [this](QPoint pos) { mCommands.guard([&] { moveOverChart(pos); }); });
    connect(mChart, &VahChart::chartMouseReleased, this,
            [this] { mCommands.guard([&] { releaseOnChart(); }); });
    connect(mChart, &VahChart::chartMouseLeft, this,
            [this] { mCommands.guard([&] { leaveChart(); }); });
    connect(mChart, &VahChart::legendCheckToggled, this, [this](int position, bool shown) {
        mCommands.guard([&] { checkInLegend(position, shown); });
    });
    // This must run before start() and before the row below. showParameters uses mParametersTable
    // without a check, and both paths lead to refresh.
    buildParametersDock();
    // The smoothing chosen last time; values that no longer make sense give the start values.
    const QSettings settings;
    // The current probe smoothing is the default, so missing keys reproduce it and add no row.
    const kestrane::iv::SmoothingSettings kept{
        settings.value(QString::fromLatin1(kWindowKey), mProbe.Smoothing.Window).toInt(),
        settings.value(QString::fromLatin1(kOrderKey), mProbe.Smoothing.PolynomialOrder).toInt()};
    bool usable = true;
    try {
        // The check reports invalid values by throwing. Any exception marks the kept values as
        // unusable, and they are ignored.
        kestrane::iv::CheckSmoothingSettings(kept);
    } catch (const std::exception&) {
        usable = false;
    }
    // The batch tool starts from the built-in smoothing: the kept one is a row of the session.
    if (usable && (kept.Window != mProbe.Smoothing.Window ||
                   kept.PolynomialOrder != mProbe.Smoothing.PolynomialOrder)) {
        // A usable kept smoothing becomes a session row, so it shows up in the session's script
        // and history.
        mCommands.row("iv-window",
                      {std::to_string(kept.Window), std::to_string(kept.PolynomialOrder)});
    }
    start();
    RestoreWindowGeometry(*this);
}

IvWindow::~IvWindow() = default;

void IvWindow::buildMenu() {
    // The returned map from object name to action is what AddEditMenu, ConnectHandlers and
    // action() look items up in.
    mActions = BuildMenuBar(*this, "MenuVAH", "vah");
    AddEditMenu(*this, mActions, mSession, mCommands);
    // Each pair ties an item's object name to its handler.
    ConnectHandlers<IvWindow>(mCommands, mActions, this,
                              {
                                  {"iv-process-open", &IvWindow::processAndOpen},
                                  {"iv-process", &IvWindow::processAndAdd},
                                  {"iv-open", &IvWindow::openProcessed},
                                  {"iv-add", &IvWindow::addProcessed},
                                  {"N13", &IvWindow::saveChartPicture},
                                  {"iv-save-svd", &IvWindow::saveAll},
                                  {"N2", &IvWindow::closeWindow},
                                  {"N19", &IvWindow::toggleFlatView},
                                  {"iv-compare", &IvWindow::compareWithReference},
                                  {"N18", &IvWindow::toggleCutoffs},
                                  {"iv-trim", &IvWindow::trim},
                                  {"iv-save-ch", &IvWindow::saveChanges},
                                  {"iv-window", &IvWindow::chooseSmoothing},
                                  {"iv-energy-zero", &IvWindow::chooseEnergyZero},
                                  {"probe-area", &IvWindow::chooseProbe},
                                  {"PlasmaParametersAction", &IvWindow::showPlasmaParameters},
                                  {"iv-params", &IvWindow::exportPlasmaParameters},
                                  {"LogScaleYAction", &IvWindow::toggleLogScaleY},
                              },
                              "vah");
}

// Saving on hide records the geometry whether the window is closed or only hidden.
void IvWindow::hideEvent(QHideEvent* event) {
    SaveWindowGeometry(*this);
    QMainWindow::hideEvent(event);
}

void IvWindow::start() {
    // Resets the shared IV state in the session itself, not a copy.
    mState = {};
    mMarkers->release();
    mChart->setMouseHeld(false);
    // Besides the chart, this also unchecks N19.
    setFlat(false);
    refresh();
}

void IvWindow::refresh() {
    // Rows and undo can change the energy zero without touching the item, so its check is
    // re-derived on every refresh.
    action(QStringLiteral("EnergyZeroAtPlasmaPotentialAction"))
        ->setChecked(mEnergyZero == kestrane::iv::EnergyZero::PlasmaPotential);
    mChart->showSeries(mCurves);
    refreshParameters();
    mChart->replot();
}

void IvWindow::refreshParameters() {
    // Made again from the session after every change (curves, probe settings, smoothing, an
    // undo), so the table never holds numbers its own iv-params step would not write. It shows
    // the I-V curves as loaded; a derivative or fit on the chart empties it until undone.
    mProbeRows.clear();
    // Rows are computed only while the dock is visible, curves exist and no processing stage is on
    // the chart. Otherwise the table is emptied and the marks cleared.
    if (mParametersDock != nullptr && !mParametersDock->isHidden() && !mCurves.Empty() &&
        mState.ProcessingStage == kestrane::iv::kStageNone) {
        mProbeRows = kestrane::iv::AnalyseCurves(mCurves, mProbe);
    }
    showParameters();
    if (mProbeRows.empty()) {
        clearProbeMarks();
    } else {
        drawProbeMarks();
    }
}

void IvWindow::setFlat(bool flat) {
    mChart->setFlat(flat);
    action(QStringLiteral("N19"))->setChecked(flat);
    mChart->replot();
}

void IvWindow::processAndOpen() {
    loadCurves("iv-process-open", true);
}

void IvWindow::processAndAdd() {
    loadCurves("iv-process", false);
}

void IvWindow::openProcessed() {
    loadCurves("iv-open", true);
}

void IvWindow::addProcessed() {
    loadCurves("iv-add", false);
}

void IvWindow::loadCurves(const char* id, bool replace) {
    const std::optional<kestrane::FileChoice> choice = mPrompts->OpenFile(mOpenDialogCSV);
    if (choice) {
        mCommands.row(id, {choice->Path});
        return;
    }
    // The window has always emptied what a load replaces before it asks: cancelled, that stays.
    if ((replace && !mCurves.Empty()) || mState.ProcessedShown) {
        mCommands.row("iv-load-cancelled", {id});
    }
    // The notice appears on every cancel, whether or not a row was recorded.
    mPrompts->Information(kNoFile);
}

void IvWindow::saveChartPicture() {
    kestrane::FileDialogSpec own{"Сохранить спектры как", SaveChartFilter().toStdString(), "*.bmp",
                                 "", 1};
    // A spec given at construction is used and passed on by non-const reference. Otherwise a local
    // spec that defaults to *.bmp is used.
    kestrane::FileDialogSpec& dialog = mSaveChartDialog != nullptr ? *mSaveChartDialog : own;
    mCommands.guard([&] { SaveChartPictureAs(*mChart, *mPrompts, dialog, "ChartVAHCurves"); });
}

void IvWindow::saveCurves(const char* id) {
    // Without curves nothing is asked and nothing is saved.
    if (mCurves.Empty()) {
        return;
    }
    const std::optional<std::string> folder = kestrane::iv::SelectSaveFolder(*mPrompts);
    // The notice appears only when a folder was picked and the row succeeded.
    if (folder && mCommands.row(id, {*folder})) {
        mPrompts->Information(kSaved);
    }
}

void IvWindow::saveAll() {
    saveCurves("iv-save-svd");
}

void IvWindow::saveChanges() {
    saveCurves("iv-save-ch");
}

void IvWindow::closeWindow() {
    close();
}

void IvWindow::toggleFlatView() {
    // A checkable item has already flipped its mark when triggered: follow the chart instead.
    setFlat(!mChart->isFlat());
}

// Without curves the window's items do nothing, as they always did; the rows would refuse.
bool IvWindow::runOnCurves(std::string_view id) {
    return !mCurves.Empty() && mCommands.row(id);
}

void IvWindow::compareWithReference() {
    if (runOnCurves("iv-compare")) {
        // The comparison is shown in the flat view, so the view switches only when the row
        // succeeded.
        setFlat(true);
    }
}

void IvWindow::toggleCutoffs() {
    mState.ShowCutoffs = !mState.ShowCutoffs;
    action(QStringLiteral("N18"))->setChecked(mState.ShowCutoffs);
    // The flat view follows the cutoffs: showing them turns it on, and hiding them turns it off.
    setFlat(mState.ShowCutoffs);
}

void IvWindow::trim() {
    // The markers are only on screen with cutoffs shown, so trimming needs them shown.
    if (mCurves.Empty() || !mState.ShowCutoffs) {
        return;
    }
    const QCPAxis* axis = mChart->xAxis;
    const QRect plot = mChart->axisRect()->rect();
    // Maps a marker's pixel to an x-axis value through the current axis range and plot rectangle.
    // Number formats it so the row words keep full precision.
    const auto valueAt = [&](int pixel) {
        return Number(kestrane::iv::AxisValueAtPixel(pixel, axis->range().lower,
                                                     axis->range().upper, plot.left(),
                                                     plot.width()))
            .toStdString();
    };
    mCommands.row("iv-trim", {valueAt(mMarkers->leftPixel()), valueAt(mMarkers->rightPixel())});
}

void IvWindow::pressOnChart(QPoint pos) {
    // The mouse counts as held only when the press caught a marker.
    if (mMarkers->press(pos.x())) {
        mChart->setMouseHeld(true);
    }
}

void IvWindow::moveOverChart(QPoint pos) {
    if (!mMarkers->drag().active()) {
        return;
    }
    // A refused move ends the hold, so later moves are ignored until a new press.
    if (!mMarkers->move(pos.x())) {
        mChart->setMouseHeld(false);
        return;
    }
    mMarkers->repaint();
}

void IvWindow::releaseOnChart() {
    mMarkers->release();
    mChart->setMouseHeld(false);
}

// Leaving the chart counts as a release, so a drag cannot stay stuck after the cursor leaves.
void IvWindow::leaveChart() {
    releaseOnChart();
}

void IvWindow::checkInLegend(int position, bool shown) {
    // Visibility is written straight into the session's curve, not through a row. Out-of-range
    // positions are ignored, but the chart is still refreshed.
    if (position >= 0 && position < static_cast<int>(mCurves.Count())) {
        mCurves.Items[static_cast<std::size_t>(position)].Visible = shown;
    }
    refresh();
}

// ---- probe analysis ----

void IvWindow::buildParametersDock() {
    mParametersDock = new QDockWidget(QStringLiteral("Параметры плазмы"), this);
    mParametersDock->setObjectName(QStringLiteral("PlasmaParametersDock"));
    mParametersTable = new QTableWidget(mParametersDock);
    mParametersTable->setObjectName(QStringLiteral("PlasmaParametersTable"));
    mParametersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mParametersTable->verticalHeader()->hide();
    // The copy item puts the full-precision tab text on the clipboard.
    QAction* copy = AddCopyItem(*mParametersTable, "CopyPlasmaParametersAction");
    connect(copy, &QAction::triggered, this,
            [this] { mCommands.guard([&] { copyPlasmaParameters(); }); });
    mParametersDock->setWidget(mParametersTable);
    addDockWidget(Qt::BottomDockWidgetArea, mParametersDock);
    // The window opens as it always did; the table shows with the first results.
    mParametersDock->hide();
}

QString IvWindow::parametersText() const {
    return QString::fromStdString(
        kestrane::iv::ProbeTableText(mProbeRows, kestrane::iv::TableFormat::Tabs));
}

void IvWindow::showParameters() {
    mParametersTable->clear();
    mParametersTable->setRowCount(0);
    mParametersTable->setColumnCount(0);
    if (mProbeRows.empty()) {
        return;
    }
    // The table is parsed from the tab text: the first line is the header and each later line is a
    // row, with empty lines skipped.
    const QStringList lines = parametersText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList header = lines.front().split(QLatin1Char('\t'));
    mParametersTable->setColumnCount(static_cast<int>(header.size()));
    mParametersTable->setHorizontalHeaderLabels(header);
    mParametersTable->setRowCount(static_cast<int>(lines.size() - 1));
    const QString sigmaMark = QStringLiteral("σ ");
    const QString systematicMark = QStringLiteral("сист. ");
    for (int r = 1; r < lines.size(); ++r) {
        QStringList fields = lines[r].split(QLatin1Char('\t'));
        // On screen a value and its sigma are rounded together, sigma to two digits (and the
        // systematic part beside them to the same place); Ctrl+C and the CSV keep all digits.
        for (int c = 1; c < fields.size() && c < header.size(); ++c) {
            // A column counts as a sigma only when its header is "σ " plus the previous header.
            // For a header pair X and "σ X", mid(2) drops the σ and the space.
            if (!header[c].startsWith(sigmaMark) || header[c].mid(2) != header[c - 1]) {
                continue;
            }
            const double value = fields[c - 1].toDouble();
            const double sigma = fields[c].toDouble();
            const auto shown = kestrane::text::RoundToUncertaintyAnyScale(value, sigma);
            // A value whose rounding fails, or an empty field, keeps its full text.
            if (!shown || fields[c - 1].isEmpty()) {
                continue;
            }
            fields[c - 1] = QString::fromStdString(shown->Value);
            fields[c] = QString::fromStdString(shown->Sigma);
            // The column after the sigma is rounded with the same sigma only if its header is
            // "сист. " plus the value's header.
            if (c + 1 < fields.size() && c + 1 < header.size() &&
                header[c + 1] == systematicMark + header[c - 1] && !fields[c + 1].isEmpty()) {
                const double part = fields[c + 1].toDouble();
                if (const auto sys = kestrane::text::RoundToUncertaintyAnyScale(part, sigma)) {
                    fields[c + 1] = QString::fromStdString(sys->Value);
                }
            }
        }
        // Fields beyond the header's width are dropped.
        for (int c = 0; c < fields.size() && c < header.size(); ++c) {
            mParametersTable->setItem(r - 1, c, new QTableWidgetItem(fields[c]));
        }
    }
    mParametersTable->resizeColumnsToContents();
}

void IvWindow::clearProbeMarks() {
    for (QCPAbstractItem* item : mProbeMarks) {
        mChart->removeItem(item);
    }
    mProbeMarks.clear();
}

void IvWindow::drawProbeMarks() {
    // Marks are cleared first, so repeated refreshes never stack copies.
    clearProbeMarks();
    const auto vertical = [this](double x, const QColor& color, const char* name) {
        auto* line = new QCPItemStraightLine(mChart);
        line->setObjectName(QString::fromLatin1(name));
        // Two points with the same x make a vertical line. It spans the whole plot regardless of
        // the y range.
        line->point1->setCoords(x, 0);
        line->point2->setCoords(x, 1);
        line->setPen(QPen(color, 1, Qt::DashLine));
        line->setClipToAxisRect(true);
        mProbeMarks.push_back(line);
    };
    for (const kestrane::iv::ProbeRow& row : mProbeRows) {
        if (!row.Parameters) {
            continue;
        }
        const kestrane::iv::ProbeParameters& p = *row.Parameters;
        const kestrane::iv::VoltageRange range = p.Temperature.Range;
        // The band is drawn only for a finite Te with a non-empty range, Low < High.
        if (std::isfinite(p.Temperature.Te.Value) && range.High > range.Low) {
            // The fitted Te range: a band over the whole height of the plot.
            auto* band = new QCPItemRect(mChart);
            band->setObjectName(QStringLiteral("TeFitRangeMark"));
            // Y uses axis-rect ratios, 0 at the top and 1 at the bottom, so the band fills the
            // height. X stays in voltage.
            band->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
            band->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
            band->topLeft->setCoords(range.Low, 0);
            band->bottomRight->setCoords(range.High, 1);
            band->setPen(Qt::NoPen);
            band->setBrush(QColor(255, 160, 0, 60));
            band->setClipToAxisRect(true);
            mProbeMarks.push_back(band);
        }
        if (std::isfinite(p.FloatingPotential.Value)) {
            vertical(p.FloatingPotential.Value, QColor(0, 120, 0), "FloatingPotentialMark");
        }
        if (std::isfinite(p.PlasmaPotential.Value)) {
            vertical(p.PlasmaPotential.Value, QColor(200, 0, 0), "PlasmaPotentialMark");
        }
        if (std::isfinite(p.KneePotential.Value)) {
            // The knee's Vp beside the dI/dV one, dotted, so a disagreement shows at a glance.
            vertical(p.KneePotential.Value, QColor(200, 0, 200), "KneePotentialMark");
            // The item just pushed is the line vertical() created, so the cast is to its actual
            // type.
            static_cast<QCPItemStraightLine*>(mProbeMarks.back())
                ->setPen(QPen(QColor(200, 0, 200), 1, Qt::DotLine));
        }
    }
    mChart->replot();
}

void IvWindow::chooseSmoothing() {
    // The dialog opens with the smoothing in force.
    SmoothingDialog dialog(mProbe.Smoothing, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const kestrane::iv::SmoothingSettings chosen = dialog.settings();
    // The choice is remembered only when the row succeeds, so a refused smoothing never becomes
    // the next start value.
    if (mCommands.row("iv-window",
                      {std::to_string(chosen.Window), std::to_string(chosen.PolynomialOrder)})) {
        // The next start begins with it.
        QSettings settings;
        settings.setValue(QString::fromLatin1(kWindowKey), chosen.Window);
        settings.setValue(QString::fromLatin1(kOrderKey), chosen.PolynomialOrder);
    }
}

void IvWindow::chooseEnergyZero() {
    // The checkable item has already flipped when triggered, so its new state is the choice.
    const bool atVp = action(QStringLiteral("EnergyZeroAtPlasmaPotentialAction"))->isChecked();
    mCommands.row("iv-energy-zero", {atVp ? "vp" : "default"});
}

void IvWindow::chooseProbe() {
    ProbeDialog dialog(mProbe, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The scale is typed as text: what is no positive number never reaches a row.
    if (!(dialog.currentScale() > 0)) {
        mPrompts->Warning("Масштаб тока должен быть положительным числом (А на единицу).");
        return;
    }
    const kestrane::iv::ProbeSettings chosen = dialog.settings();
    // Copied before any row runs, because mProbe is the session's own settings and the rows change
    // it.
    const kestrane::iv::ProbeSettings before = mProbe;
    const auto word = [](double v) { return Number(v).toStdString(); };
    std::vector<std::pair<const char*, std::vector<std::string>>> rows = {
        {"probe-area", {word(chosen.ProbeArea)}}, {"gas", {chosen.Gas, word(chosen.IonMass)}}};
    if (chosen.TeFitRange) {
        rows.push_back(
            {"iv-te-range", {word(chosen.TeFitRange->Low), word(chosen.TeFitRange->High)}});
    } else {
        rows.push_back({"iv-te-range-auto", {}});
    }
    // Run only when changed, so the script of an unchanged dialog stays short.
    if (chosen.Ion != before.Ion) {
        rows.push_back({"iv-ion-model", {kestrane::iv::IonModelName(chosen.Ion)}});
    }
    if (chosen.CurrentPerUnit != before.CurrentPerUnit) {
        rows.push_back({"iv-current-scale", {word(chosen.CurrentPerUnit)}});
    }
    // The rows run in order and the first failure stops the rest. Rows already run stay applied.
    for (const auto& [id, words] : rows) {
        if (!mCommands.row(id, words)) {
            return;
        }
    }
}

void IvWindow::showPlasmaParameters() {
    if (mCurves.Empty()) {
        return;
    }
    // The dock must be visible before refreshing, or refreshParameters computes no rows.
    mParametersDock->show();
    mCommands.guard([this] { refresh(); });
}

void IvWindow::exportPlasmaParameters() {
    if (mCurves.Empty()) {
        return;
    }
    // Shows the dock first, so the table on screen matches what is exported.
    showPlasmaParameters();
    const auto choice = mPrompts->SaveFile(
        {"Сохранить параметры плазмы как", "CSV files|*.csv", "*.csv", "plasma_parameters", 1});
    if (!choice) {
        mPrompts->Information(kNoFile);
        return;
    }
    if (mCommands.row("iv-params", {choice->Path})) {
        mPrompts->Information(kSaved);
    }
}

void IvWindow::copyPlasmaParameters() {
    // An empty table leaves the clipboard as it was.
    if (!mProbeRows.empty()) {
        QGuiApplication::clipboard()->setText(parametersText());
    }
}

void IvWindow::toggleLogScaleY() {
    // Reads the check state, which has already flipped by the time the item is triggered.
    SetLogScaleY(*mChart, action(QStringLiteral("LogScaleYAction"))->isChecked());
}
