// The temperature-curves window.
#include "curves_window.h"

#include "chart/log_axis.h"
#include "chart/picture_export.h"
#include "chart/series_chart.h"
#include "curves/curves_export.h"
#include "curves/temperature_curves.h"
#include "intervals_dialog.h"
#include "main_menu.h"
#include "window_geometry.h"
#include "workspace/curves_window_commands.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

TFrmCurves::TFrmCurves(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                       kestrane::FileDialogSpec& saveChartDialog, QWidget* parent)
    : QMainWindow(parent, Qt::Window), mWs(ws), mCommands(*this, prompts),
      mPrompts(mCommands.prompts()), mSaveChartDialog(saveChartDialog) {
    mCommands.setRefresh([this] { refresh(); });
    setObjectName(QStringLiteral("FrmCurves"));
    setWindowTitle(QStringLiteral("Температурные кривые"));
    mChart = new SeriesChart(this);
    mChart->setObjectName(QStringLiteral("ChartCurves"));
    mChart->setTitles(QStringLiteral("Температурные кривые"), QStringLiteral("F(K)"),
                      QStringLiteral("Ln Z"));
    mChart->setFlat(true);
    setCentralWidget(mChart);
    buildMenu();
    resize(477, 375 + menuBar()->sizeHint().height());
    mIntervals = new TFrmIntervals(this);
    connect(mChart, &SeriesChart::seriesClicked, this, [this](int i, Qt::MouseButton b) {
        mCommands.guard([&] { ChartCurvesClickSeries(i, b); });
    });
    connect(mChart, &SeriesChart::chartMouseMoved, this,
            [this](QPoint pos) { mCommands.guard([&] { ChartCurvesMouseMove(pos); }); });
    connect(mChart, &SeriesChart::legendCheckToggled, this, [this](int i, bool shown) {
        mCommands.guard([&] { ChartCurvesLegendCheck(i, shown); });
    });
    connect(mChart, &SeriesChart::chartMouseLeft, this,
            [this] { mChart->setTrace(std::nullopt, {}); });
    FormCreate();
    RestoreWindowGeometry(*this);
}

TFrmCurves::~TFrmCurves() = default;

void TFrmCurves::FormCreate() {
    mState = kestrane::CurvesWindowState{};
    mActions.value(QStringLiteral("N2"))->setChecked(false);
}

void TFrmCurves::buildMenu() {
    static const std::vector<MenuSpec> menus = {{"", "Файл"}, {"", "Опции"}};
    static const std::vector<MenuItemSpec> items = {
        {"Файл", "Origin1", "Экспорт данных в Origin", ""},
        {"Файл", "N6", "Сохранить как картинку", ""},
        {"Файл", "N11", "Печать", ""},
        {"Файл", "", "-", ""},
        {"Файл", "N4", "Закрыть", ""},
        {"Опции", "N2", "Трассировка значений", ""},
        {"Опции", "N7", "Обработать МНК видимое", ""},
        {"Опции", "N1910231", "Стандартная обработка МНК", ""},
        {"Опции", "N9", "Обработать горячую группу", ""},
        {"Опции", "N10", "Очистить все МНК", ""},
        {"Опции", "N8", "Настройки диапазонов", ""},
        {"Опции", "LogScaleYAction", "Логарифмическая шкала Y", ""},
    };
    mActions = BuildMenuBar(*this, "MenuCurves", menus, items);
    ConnectHandlers<TFrmCurves>(mCommands, mActions, this,
                                {
                                    {"Origin1", &TFrmCurves::Origin1Click},
                                    {"N6", &TFrmCurves::N6Click},
                                    {"N11", &TFrmCurves::N11Click},
                                    {"N4", &TFrmCurves::N4Click},
                                    {"N2", &TFrmCurves::N2Click},
                                    {"N7", &TFrmCurves::N7Click},
                                    {"N1910231", &TFrmCurves::N1910231Click},
                                    {"N9", &TFrmCurves::N9Click},
                                    {"N10", &TFrmCurves::N10Click},
                                    {"N8", &TFrmCurves::N8Click},
                                });
    mActions.value(QStringLiteral("N2"))->setCheckable(true);
    QAction* logY = mActions.value(QStringLiteral("LogScaleYAction"));
    logY->setCheckable(true);
    connect(logY, &QAction::toggled, this, [this](bool log) { SetLogScaleY(*mChart, log); });
}

void TFrmCurves::hideEvent(QHideEvent* event) {
    SaveWindowGeometry(*this);
    QMainWindow::hideEvent(event);
}

void TFrmCurves::refresh() {
    mChart->setTrace(std::nullopt, {});
    mChart->showSeries(mModel);
}

void TFrmCurves::showFitResult(const kestrane::FitCommandResult& result) {
    if (!result.Problem.empty()) {
        mPrompts.Error(result.Problem);
    }
}

bool TFrmCurves::BuildCurves(const kestrane::CoefficientTable& table) {
    try {
        const bool built = kestrane::BuildCurves(mModel, mWs.PeakTable, table, mWs.FirstK);
        refresh();
        return built;
    } catch (...) {
        refresh();
        throw;
    }
}

void TFrmCurves::clearChart() {
    mModel.Clear();
    refresh();
}

void TFrmCurves::Origin1Click() {
    runCommand([this] { kestrane::ExportCurves(mModel, mPrompts); });
}

void TFrmCurves::N6Click() {
    runCommand([this] {
        SaveChartPictureAs(*mChart, mPrompts, mSaveChartDialog, "ChartTemperatureCurves");
    });
}

void TFrmCurves::printTo(QPrinter& printer) {
    PrintChart(*mChart, printer);
}

void TFrmCurves::N11Click() {
    if (!mPrinter) {
        mPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    QPrintDialog dialog(mPrinter.get(), this);
    if (dialog.exec() == QDialog::Accepted) {
        printTo(*mPrinter);
    }
}

void TFrmCurves::N4Click() {
    close();
}

void TFrmCurves::N2Click() {
    mState.CurveTraceValues = !mState.CurveTraceValues;
    mActions.value(QStringLiteral("N2"))->setChecked(mState.CurveTraceValues);
    if (!mState.CurveTraceValues) {
        mChart->setTrace(std::nullopt, {});
    }
}

void TFrmCurves::N7Click() {
    runCommand([this] {
        showFitResult(kestrane::ProcessWholeCurves(mModel, mWs.WorkspaceDecimalSeparator));
    });
}

void TFrmCurves::N1910231Click() {
    runCommand([this] {
        showFitResult(kestrane::StandardProcessing(mModel, mState, mWs.WorkspaceDecimalSeparator));
    });
}

void TFrmCurves::N9Click() {
    runCommand([this] {
        showFitResult(kestrane::ProcessHotGroup(mModel, mState, mWs.WorkspaceDecimalSeparator));
    });
}

void TFrmCurves::N10Click() {
    runCommand([this] { kestrane::ClearAllFits(mModel); });
}

void TFrmCurves::N8Click() {
    mIntervals->FormShow(mState.ColdGroup, mState.HotGroup);
    mIntervals->setAcceptor([this](kestrane::GroupRange cold, kestrane::GroupRange hot) {
        bool accepted = false;
        mCommands.guard([&] {
            const kestrane::RangesDialogResult result = kestrane::ApplyGroupRanges(
                mState, mModel, cold, hot, mWs.WorkspaceDecimalSeparator);
            accepted = result.Accepted;
            if (result.Accepted) {
                // The processing runs while the dialog is still open.
                refresh();
                showFitResult(result.Processing);
                if (!result.Error.empty()) {
                    mPrompts.Error(result.Error);
                }
            }
        });
        return accepted;
    });
    const bool accepted = mIntervals->exec() == QDialog::Accepted;
    if (accepted) {
        mPrompts.Information(kestrane::RangesDialogMessage(true));
    } else {
        mPrompts.Warning(kestrane::RangesDialogMessage(false));
    }
}

void TFrmCurves::ChartCurvesClickSeries(int position, Qt::MouseButton button) {
    if (button != Qt::RightButton) {
        return;
    }
    if (kestrane::RemoveSeries(mModel, position)) {
        refresh();
    }
}

void TFrmCurves::ChartCurvesLegendCheck(int position, bool shown) {
    if (position >= 0 && position < static_cast<int>(mModel.Count())) {
        mModel.Items[static_cast<std::size_t>(position)].Visible = shown;
    }
}

void TFrmCurves::ChartCurvesMouseMove(QPoint pos) {
    if (mModel.Empty() || !mState.CurveTraceValues) {
        return;
    }
    QStringList texts;
    for (int i = 0; i < mChart->seriesCount(); ++i) {
        if (!mChart->isOverSeries(i, pos)) {
            continue;
        }
        const QPointF v = mChart->valueAt(i, pos);
        texts << QString::fromStdString(
            kestrane::TraceText(v.x(), v.y(), mWs.WorkspaceDecimalSeparator));
    }
    if (texts.isEmpty()) {
        mChart->setTrace(std::nullopt, {});
    } else {
        mChart->setTrace(pos, texts);
    }
}
