// FrmCurves: the temperature curves on ChartCurves, the least-squares commands on them,
// tracing, picture, printing and the "Curves.txt" export.
#pragma once

#include "curves/coefficient_table.h"
#include "curves/curves_commands.h"
#include "fit/series_model.h"
#include "window_commands.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QPrinter;
class SeriesChart;
class TFrmIntervals;

namespace kestrane {
class Prompts;
struct FileDialogSpec;
class Workspace;
} // namespace kestrane

class TFrmCurves : public QMainWindow {
    Q_OBJECT
public:
    // `saveChartDialog` is the main window's picture dialog, borrowed for "Сохранить как
    // картинку". Without prompts the window answers with its own dialogs.
    TFrmCurves(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
               kestrane::FileDialogSpec& saveChartDialog, QWidget* parent = nullptr);
    ~TFrmCurves() override;

    SeriesChart* chart() const { return mChart; }
    const kestrane::fit::SeriesModel& model() const { return mModel; }
    kestrane::CurvesWindowState& state() { return mState; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    TFrmIntervals* intervalsDialog() const { return mIntervals; }

    // The curves of the workspace's peak table; false without peak data. A failing point is
    // thrown after the chart shows the curves built before it.
    bool BuildCurves(const kestrane::CoefficientTable& table);
    // Empties the chart (program end).
    void clearChart();
    // Prints the chart on `printer` in landscape and gives the printer its orientation back.
    void printTo(QPrinter& printer);

public slots:
    void Origin1Click();
    void N6Click();
    void N11Click();
    void N4Click();
    void N2Click();
    void N7Click();
    void N1910231Click();
    void N9Click();
    void N10Click();
    void N8Click();
    void ChartCurvesClickSeries(int position, Qt::MouseButton button);
    void ChartCurvesMouseMove(QPoint pos);
    void ChartCurvesLegendCheck(int position, bool shown);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void runCommand(const std::function<void()>& command) { mCommands.run(command); }
    void showFitResult(const kestrane::FitCommandResult& result);
    void refresh();

    const kestrane::Workspace& mWs;
    WindowCommands mCommands;
    kestrane::Prompts& mPrompts;
    kestrane::FileDialogSpec& mSaveChartDialog;
    kestrane::fit::SeriesModel mModel;
    kestrane::CurvesWindowState mState;
    SeriesChart* mChart = nullptr;
    TFrmIntervals* mIntervals = nullptr;
    std::unique_ptr<QPrinter> mPrinter;
    QHash<QString, QAction*> mActions;
};
