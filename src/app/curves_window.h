// FrmCurves: the temperature curves on ChartCurves, the least-squares commands on them,
// tracing, picture, printing and the "Curves.txt" export.
#pragma once

#include "curves/coefficient_table.h"
#include "curves/curves_chart_operations.h"
#include "curves/point_selection.h"
#include "fit/series_model.h"
#include "window_rows.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string_view>

class QAction;
class QCustomPlot;
class QCPAbstractPlottable;
class QPrinter;
class SeriesChart;
class GroupRangesDialog;
class TemperatureSeriesWindow;
class TemperatureTable;

namespace kestrane {
class Prompts;
struct FileDialogSpec;
class Workspace;
} // namespace kestrane

class CurvesWindow : public QMainWindow {
    Q_OBJECT
public:
    // `saveChartDialog` is the main window's picture dialog, borrowed for "Сохранить как
    // картинку". Without prompts the window answers with its own dialogs.
    // `session` holds the window's curves; without one the window keeps its own.
    CurvesWindow(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                 kestrane::FileDialogSpec& saveChartDialog, QWidget* parent = nullptr,
                 AppSession* session = nullptr);
    ~CurvesWindow() override;

    SeriesChart* chart() const { return mChart; }
    const kestrane::fit::SeriesModel& model() const { return mModel; }
    kestrane::CurvesWindowState& state() { return mState; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    GroupRangesDialog* intervalsDialog() const { return mIntervals; }
    TemperatureTable* resultsTable() const { return mResults; }
    QCustomPlot* residualsChart() const { return mResiduals; }
    TemperatureSeriesWindow* seriesWindow() const { return mSeriesWindow; }
    const kestrane::PointSelection& selection() const { return mSelection; }
    // The temperatures of the curves on the chart, with the groups and left-out lines.
    std::vector<kestrane::SpectrumTemperatures> temperatures() const;
    // A click at `pos`: the nearest curve point within a few pixels has its line left out of
    // the fits, or taken back. False when no point is that near.
    bool togglePointAt(QPoint pos);
    // The same for point `point` (from 0) of series `position`.
    bool togglePoint(int position, int point);

    // Empties the chart (program end).
    void clearChart();
    // Prints the chart on `printer` in landscape and gives the printer its orientation back.
    void printTo(QPrinter& printer);

public slots:
    void exportCurves();
    void saveChartPicture();
    void printChart();
    void closeWindow();
    void toggleTracing();
    void showGroupRanges();
    void clickOnSeries(int position, Qt::MouseButton button);
    void moveOverChart(QPoint pos);
    void checkInLegend(int position, bool shown);
    void exportTemperatureTable();
    void exportTemperatureSeries();
    void showTemperatureSeries();
    void toggleResiduals();
    // The residual plot's X axis over the Boltzmann plot's: same range, same pixels.
    void alignResiduals();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void buildMenu();
    // Asks `dialog` for the file and runs the export row `id` with it.
    void exportFile(const char* id, const kestrane::FileDialogSpec& dialog);
    void refresh();
    void showSelection();
    kestrane::PointsLeftOut leftOut() const;

    const kestrane::Workspace& mWs;
    AppSession& mSession;
    WindowRows mCommands;
    kestrane::Prompts& mPrompts;
    kestrane::FileDialogSpec& mSaveChartDialog;
    kestrane::fit::SeriesModel& mModel;
    kestrane::CurvesWindowState& mState;
    SeriesChart* mChart = nullptr;
    GroupRangesDialog* mIntervals = nullptr;
    kestrane::PointSelection& mSelection;
    TemperatureTable* mResults = nullptr;
    QCustomPlot* mResiduals = nullptr;
    TemperatureSeriesWindow* mSeriesWindow = nullptr;
    std::vector<QCPAbstractPlottable*> mHollow; // the left-out points drawn over the curves
    QPoint mPressPos;
    std::unique_ptr<QPrinter> mPrinter;
    QHash<QString, QAction*> mActions;
};
