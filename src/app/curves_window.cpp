// The temperature-curves window.
#include "curves_window.h"

#include "chart/picture_export.h"
#include "chart/series_chart.h"
#include "curves/curves_export.h"
#include "curves/temperature_curves.h"
#include "intervals_dialog.h"
#include "workspace/curves_window_commands.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

TFrmCurves::TFrmCurves(const kestrane::Workspace& ws, kestrane::Prompts& prompts,
                       kestrane::FileDialogSpec& saveChartDialog, QWidget* parent)
    : QMainWindow(parent, Qt::Window), mWs(ws), mPrompts(prompts),
      mSaveChartDialog(saveChartDialog) {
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
    connect(mChart, &SeriesChart::seriesClicked, this, &TFrmCurves::ChartCurvesClickSeries);
    connect(mChart, &SeriesChart::chartMouseMoved, this, &TFrmCurves::ChartCurvesMouseMove);
    connect(mChart, &SeriesChart::legendCheckToggled, this, &TFrmCurves::ChartCurvesLegendCheck);
    connect(mChart, &SeriesChart::chartMouseLeft, this,
            [this] { mChart->setTrace(std::nullopt, {}); });
    FormCreate();
}

TFrmCurves::~TFrmCurves() = default;

void TFrmCurves::FormCreate() {
    mState = kestrane::CurvesWindowState{};
    mActions.value(QStringLiteral("N2"))->setChecked(false);
}

void TFrmCurves::buildMenu() {
    struct Item {
        const char* Menu;
        const char* Name;
        const char* Caption;
        void (TFrmCurves::*Handler)();
    };
    const Item items[] = {
        {"Файл", "Origin1", "Экспорт данных в Origin", &TFrmCurves::Origin1Click},
        {"Файл", "N6", "Сохранить как картинку", &TFrmCurves::N6Click},
        {"Файл", "N11", "Печать", &TFrmCurves::N11Click},
        {"Файл", "", "-", nullptr},
        {"Файл", "N4", "Закрыть", &TFrmCurves::N4Click},
        {"Опции", "N2", "Трассировка значений", &TFrmCurves::N2Click},
        {"Опции", "N7", "Обработать МНК видимое", &TFrmCurves::N7Click},
        {"Опции", "N1910231", "Стандартная обработка МНК", &TFrmCurves::N1910231Click},
        {"Опции", "N9", "Обработать горячую группу", &TFrmCurves::N9Click},
        {"Опции", "N10", "Очистить все МНК", &TFrmCurves::N10Click},
        {"Опции", "N8", "Настройки диапазонов", &TFrmCurves::N8Click},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuCurves"));
    QHash<QString, QMenu*> menus;
    for (const Item& item : items) {
        const QString menuCaption = QString::fromUtf8(item.Menu);
        QMenu*& menu = menus[menuCaption];
        if (menu == nullptr) {
            menu = bar->addMenu(menuCaption);
        }
        if (item.Handler == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        connect(action, &QAction::triggered, this, item.Handler);
        mActions.insert(action->objectName(), action);
    }
    mActions.value(QStringLiteral("N2"))->setCheckable(true);
}

void TFrmCurves::refresh() {
    mChart->setTrace(std::nullopt, {});
    mChart->showSeries(mModel);
}

void TFrmCurves::runCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        refresh();
        mPrompts.Information(e.what());
        return;
    }
    refresh();
}

void TFrmCurves::showFitResult(const kestrane::FitCommandResult& result) {
    if (!result.Problem.empty()) {
        mPrompts.Information(result.Problem);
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
        const kestrane::RangesDialogResult result =
            kestrane::ApplyGroupRanges(mState, mModel, cold, hot, mWs.WorkspaceDecimalSeparator);
        if (result.Accepted) {
            // The processing runs while the dialog is still open.
            refresh();
            showFitResult(result.Processing);
            if (!result.Error.empty()) {
                mPrompts.Information(result.Error);
            }
        }
        return result.Accepted;
    });
    const bool accepted = mIntervals->exec() == QDialog::Accepted;
    mPrompts.Information(kestrane::RangesDialogMessage(accepted));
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
