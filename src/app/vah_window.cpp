// The I-V window: layout, menu, and the handlers of its menu and chart.
#include "vah_window.h"

#include "chart/cutoff_markers.h"
#include "chart/picture_export.h"
#include "chart/series_chart.h"
#include "iv/iv_files.h"
#include "main_menu.h"
#include "qt_prompts.h"
#include "window_geometry.h"
#include "workspace/iv_commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr const char* kNoFile = "Файл не выбран!";
constexpr const char* kSaved = "Данные успешно сохранены!";

// The ids here are the parent keys the item rows below refer to; the static vector is built on
// first call and returned by reference.
const std::vector<MenuSpec>& VahMenus() {
    static const std::vector<MenuSpec> menus = {
        {"N1", "Файл"}, {"N5", "Опции"}, {"N11", "Корректировка данных"}};
    return menus;
}

// Each row gives the parent menu id, the item id, the caption and the icon name; item ids must
// match the handler table in buildMenu and the action() lookups of N18 and N19.
const std::vector<MenuItemSpec>& VahMenuItems() {
    static const std::vector<MenuItemSpec> items = {
        {"N1", "N4", "Обработать и открыть", ""},
        {"N1", "N7", "Обработать и добавить", ""},
        {"N1", "N9", "Открыть обработанное", ""},
        {"N1", "N10", "Добавить обработанное", ""},
        {"N1", "N13", "Сохранить как картинку", "image-x-generic"},
        {"N1", "N16", "Сохранить всё", "document-save"},
        {"N1", "N3", "-", ""},
        {"N1", "N2", "Выход", "application-exit"},
        {"N5", "N19", "Плоский вид", ""},
        {"N5", "N12", "Линейный МНК", "x-office-spreadsheet"},
        {"N5", "N17", "Первая производная", "edit-find"},
        {"N5", "N6", "Двойное дифференцирование", "utilities-system-monitor"},
        {"N5", "N14", "Развернуть", ""},
        {"N5", "N21", "Сравнить с эталоном", ""},
        {"N5", "N8", "Очистить", "edit-clear"},
        {"N11", "N18", "Показать отсечки", ""},
        {"N11", "N20", "Обрезать", ""},
        {"N11", "N15", "Сохранить изменения", ""},
    };
    return items;
}

} // namespace

// mPrompts is taken from mCommands, so every dialog this window opens goes through the recording
// prompts, and mCommands must already be built when it is read.
TFrmVAH::TFrmVAH(kestrane::Prompts* prompts, kestrane::FileDialogSpec* saveChartDialog,
                 std::function<char()> separator, QWidget* parent)
    : QMainWindow(parent), mCommands(*this, prompts), mPrompts(&mCommands.prompts()),
      mSaveChartDialog(saveChartDialog), mSeparator(std::move(separator)) {
    // Every command run through mCommands redraws the curves afterwards, whether it failed or not.
    mCommands.setRefresh([this] { refresh(); });
    // Both file-loading commands, N7 and N10, open through this one CSV spec.
    mOpenDialogCSV = {"", "CSV files|*.csv", "*.csv", "", 1};
    setObjectName(QStringLiteral("FrmVAH"));
    setWindowTitle(QStringLiteral("Обработка со сглаживанием кривых ВАХ"));
    // In points, not pixels: the chart sizes its title from the point size.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    move(114, 118);
    mChart = new VahChart(this);
    mChart->setObjectName(QStringLiteral("ChartVAH"));
    mChart->setTitles(QStringLiteral("TChart"), QStringLiteral("CH1"), QStringLiteral("CH2"));
    // The markers are made before FormCreate, which releases them and resets mState.
    mMarkers = new CutoffMarkers(mChart, mChart->axisRect(), mState);
    setCentralWidget(mChart);
    buildMenu();
    // The menu bar's height is added so that it does not take its room out of the chart's 501
    // pixels.
    resize(563, 501 + menuBar()->sizeHint().height());

    // Each chart mouse and legend signal runs its handler inside guard, so an exception shows an
    // error box instead of leaving through Qt's event loop.
    connect(mChart, &VahChart::chartMousePressed, this, [this](QPoint pos, Qt::MouseButton) {
        mCommands.guard([&] { ChartVAHMouseDown(pos); });
    });
    connect(mChart, &VahChart::chartMouseMoved, this,
            [this](QPoint pos) { mCommands.guard([&] { ChartVAHMouseMove(pos); }); });
    connect(mChart, &VahChart::chartMouseReleased, this,
            [this] { mCommands.guard([&] { ChartVAHMouseUp(); }); });
    connect(mChart, &VahChart::chartMouseLeft, this,
            [this] { mCommands.guard([&] { ChartVAHMouseLeave(); }); });
    connect(mChart, &VahChart::legendCheckToggled, this, [this](int position, bool shown) {
        mCommands.guard([&] { ChartVAHLegendCheck(position, shown); });
    });
    // FormCreate comes after buildMenu because setFlat sets the N19 check mark; restoring the
    // saved geometry last lets it override the move and resize above.
    FormCreate();
    RestoreWindowGeometry(*this);
}

TFrmVAH::~TFrmVAH() = default;

void TFrmVAH::buildMenu() {
    mActions = BuildMenuBar(*this, "MenuVAH", VahMenus(), VahMenuItems());
    ConnectHandlers<TFrmVAH>(mCommands, mActions, this,
                             {
                                 {"N4", &TFrmVAH::N4Click},
                                 {"N7", &TFrmVAH::N7Click},
                                 {"N9", &TFrmVAH::N9Click},
                                 {"N10", &TFrmVAH::N10Click},
                                 {"N13", &TFrmVAH::N13Click},
                                 {"N16", &TFrmVAH::N16Click},
                                 {"N2", &TFrmVAH::N2Click},
                                 {"N19", &TFrmVAH::N19Click},
                                 {"N12", &TFrmVAH::N12Click},
                                 {"N17", &TFrmVAH::N17Click},
                                 {"N6", &TFrmVAH::N6Click},
                                 {"N14", &TFrmVAH::N14Click},
                                 {"N21", &TFrmVAH::N21Click},
                                 {"N8", &TFrmVAH::N8Click},
                                 {"N18", &TFrmVAH::N18Click},
                                 {"N20", &TFrmVAH::N20Click},
                                 {"N15", &TFrmVAH::N15Click},
                             });
    // Both items show an on/off state that setFlat and N18Click set explicitly.
    action(QStringLiteral("N19"))->setCheckable(true);
    action(QStringLiteral("N18"))->setCheckable(true);
}

// Saving on hide covers closing too, so the constructor's restore finds the last place and size.
void TFrmVAH::hideEvent(QHideEvent* event) {
    SaveWindowGeometry(*this);
    QMainWindow::hideEvent(event);
}

// Back to the start: empty processing state, no marker held, the normal view rather than the flat
// one, and the curves redrawn.
void TFrmVAH::FormCreate() {
    mState = {};
    mMarkers->release();
    mChart->setMouseHeld(false);
    setFlat(false);
    refresh();
}

// mCurves is what the chart shows; each change to it is followed by this call to keep the two in
// step.
void TFrmVAH::refresh() {
    mChart->showSeries(mCurves);
    mChart->replot();
}

// Keeps the chart's mode and the N19 check mark together.
void TFrmVAH::setFlat(bool flat) {
    mChart->setFlat(flat);
    action(QStringLiteral("N19"))->setChecked(flat);
    mChart->replot();
}

// Clears the loaded curves, then takes the same path as adding a raw file.
void TFrmVAH::N4Click() {
    mCurves.Clear();
    refresh();
    N7Click();
}

void TFrmVAH::N7Click() {
    // Runs before the file dialog with false, where N10Click passes true, so this clearing happens
    // even when the dialog is then cancelled.
    kestrane::iv::ClearProcessedBeforeLoad(mCurves, mState, false);
    refresh();
    const auto choice = mPrompts->OpenFile(mOpenDialogCSV);
    if (!choice) {
        mPrompts->Information(kNoFile);
        return;
    }
    runCommand([&] {
        // The separator is read on the GUI thread before the worker starts, so the worker never
        // calls the window's callback.
        const char sep = separator();
        // Parsing runs on a worker behind a progress box; runLong waits until it ends and throws
        // its error again, so the stage below is reset only after a successful run, and `sep` and
        // `choice` outlive the work.
        mCommands.runLong(
            [&](const WindowCommands::Progress& report) {
                kestrane::iv::ProcessRawFile(mCurves, choice->Path, sep, report);
            },
            QStringLiteral("Обработка файла…"));
        mState.ProcessingStage = kestrane::iv::kStageNone;
    });
}

// The same pattern as N4Click, for files already processed.
void TFrmVAH::N9Click() {
    mCurves.Clear();
    refresh();
    N10Click();
}

void TFrmVAH::N10Click() {
    kestrane::iv::ClearProcessedBeforeLoad(mCurves, mState, true);
    refresh();
    const auto choice = mPrompts->OpenFile(mOpenDialogCSV);
    if (!choice) {
        mPrompts->Information(kNoFile);
        return;
    }
    // A processed file loads on the GUI thread, with no progress box.
    runCommand([&] { kestrane::iv::OpenProcessedFile(mCurves, choice->Path, separator()); });
}

// The local spec is used only when no shared one was given to the constructor.
void TFrmVAH::N13Click() {
    kestrane::FileDialogSpec own{"Сохранить спектры как", SaveChartFilter().toStdString(), "*.bmp",
                                 "", 1};
    kestrane::FileDialogSpec& dialog = mSaveChartDialog != nullptr ? *mSaveChartDialog : own;
    runCommand([&] { SaveChartPictureAs(*mChart, *mPrompts, dialog, "ChartVAHCurves"); });
}

void TFrmVAH::saveCurves(const std::string& suffix) {
    // With nothing loaded it returns at once, with no dialog and no message.
    if (mCurves.Empty()) {
        return;
    }
    runCommand([&] {
        // The success box appears only when SaveSeriesAsCSV returns true; "_SVD" comes from the
        // full save and "_CH" from saving the corrections.
        if (kestrane::iv::SaveSeriesAsCSV(mCurves, suffix, *mPrompts)) {
            mPrompts->Information(kSaved);
        }
    });
}

void TFrmVAH::N16Click() {
    saveCurves("_SVD");
}

void TFrmVAH::N15Click() {
    saveCurves("_CH");
}

// Closing hides the window, and hideEvent then saves its geometry.
void TFrmVAH::N2Click() {
    close();
}

void TFrmVAH::N19Click() {
    // A checkable item has already flipped its mark when triggered: follow the chart instead.
    setFlat(!mChart->isFlat());
}

void TFrmVAH::N12Click() {
    runCommand([this] { kestrane::iv::FitAllCurves(mCurves, mState, separator()); });
}

void TFrmVAH::N17Click() {
    runCommand([this] { kestrane::iv::DifferentiateAll(mCurves, mState, 1); });
}

// Order 2 here, where the first derivative passes 1.
void TFrmVAH::N6Click() {
    runCommand([this] { kestrane::iv::DifferentiateAll(mCurves, mState, 2); });
}

void TFrmVAH::N14Click() {
    runCommand([this] { kestrane::iv::MirrorAll(mCurves, mState); });
}

void TFrmVAH::N21Click() {
    runCommand([this] {
        // The flat view is switched on only when the comparison returns true.
        if (kestrane::iv::CompareWithTheory(mCurves, mState)) {
            setFlat(true);
        }
    });
}

// The curves are cleared outside runCommand; refresh shows the empty chart directly.
void TFrmVAH::N8Click() {
    mCurves.Clear();
    refresh();
}

// Showing the cutoffs also turns the flat view on, and hiding them turns it off, whatever N19 had
// set.
void TFrmVAH::N18Click() {
    mState.ShowCutoffs = !mState.ShowCutoffs;
    action(QStringLiteral("N18"))->setChecked(mState.ShowCutoffs);
    setFlat(mState.ShowCutoffs);
}

void TFrmVAH::N20Click() {
    // Trimming needs loaded curves and visible markers; otherwise the item does nothing.
    if (mCurves.Empty() || !mState.ShowCutoffs) {
        return;
    }
    const QCPAxis* axis = mChart->xAxis;
    const QRect plot = mChart->axisRect()->rect();
    // Turns a marker's pixel column into an x value from the axis range now shown and the axis
    // rect's left edge and width.
    const auto valueAt = [&](int pixel) {
        return kestrane::iv::AxisValueAtPixel(pixel, axis->range().lower, axis->range().upper,
                                              plot.left(), plot.width());
    };
    // The positions are read before the command runs, so TrimAll gets the marker positions at the
    // moment the item was chosen.
    const double xA = valueAt(mMarkers->leftPixel());
    const double xB = valueAt(mMarkers->rightPixel());
    runCommand([&] { kestrane::iv::TrimAll(mCurves, mState, xA, xB); });
}

// The chart is told the mouse is held only when the press lands on a marker.
void TFrmVAH::ChartVAHMouseDown(QPoint pos) {
    if (mMarkers->press(pos.x())) {
        mChart->setMouseHeld(true);
    }
}

void TFrmVAH::ChartVAHMouseMove(QPoint pos) {
    if (!mMarkers->drag().active()) {
        return;
    }
    // When the markers refuse the new position, the chart's held flag is cleared, though the
    // markers' drag itself is not released here.
    if (!mMarkers->move(pos.x())) {
        mChart->setMouseHeld(false);
        return;
    }
    mMarkers->repaint();
}

void TFrmVAH::ChartVAHMouseUp() {
    mMarkers->release();
    mChart->setMouseHeld(false);
}

// Leaving the chart ends a drag as a release would, so a marker does not keep following the mouse.
void TFrmVAH::ChartVAHMouseLeave() {
    ChartVAHMouseUp();
}

// A legend position outside the curves changes no visibility but still redraws.
void TFrmVAH::ChartVAHLegendCheck(int position, bool shown) {
    if (position >= 0 && position < static_cast<int>(mCurves.Count())) {
        mCurves.Items[static_cast<std::size_t>(position)].Visible = shown;
    }
    refresh();
}
