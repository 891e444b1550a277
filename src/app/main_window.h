// FrmMAIN: the main window. It owns the workspace, composes the line table, the spectra chart
// and the statistics panel, and turns menu choices and chart events into core commands.
#pragma once

#include "window_commands.h"
#include "workspace/mark_drag.h"
#include "workspace/open_commands.h"
#include "workspace/workspace.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QSplitter;
class LineTableView;
class SpectraChart;
class StatsPanel;
class TFrmCurves;
class TFrmSettings;
class TFrmVAH;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Without prompts the window answers with its own dialogs.
    explicit MainWindow(kestrane::Prompts* prompts = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    kestrane::Workspace& workspace() { return mWs; }
    // The session of every window, with its undo history and script.
    AppSession& session() const { return *mSession; }
    SpectraChart* chart() const { return mChart; }
    StatsPanel* statsPanel() const { return mStats; }
    TFrmCurves* curvesWindow() const { return mCurves; }
    TFrmSettings* settingsWindow() const { return mSettings; }
    LineTableView* lineTable() const { return mValueList; }
    TFrmVAH* vahWindow() const { return mVah; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    QString statusText(int panel) const;
    const kestrane::MarkDrag& markDrag() const { return mMarkDrag; }
    bool traceValues() const { return mTraceValues; }
    kestrane::SpectrumFileDialog& openDialog() { return mOpenDialog; }
    kestrane::FileDialogSpec& saveChartDialog() { return mSaveChartDialog; }
    kestrane::FileDialogSpec& saveDataDialog() { return mSaveDataDialog; }
    // Where "Справка" looks for the guide, and what opens a file on the desktop.
    void setGuideFolders(QStringList folders) { mGuideFolders = std::move(folders); }
    void setDesktopOpener(std::function<bool(const QString&)> open) {
        mOpenOnDesktop = std::move(open);
    }
    // Shows the workspace again: chart lines, marks, status panels.
    void refresh();

public slots:
    // menu commands:
    void openSpectra();
    void savePeaks();
    void exportPeaksForOrigin();
    void addSpectra();
    void saveChartPicture();
    void exitProgram();
    void startCalculator();
    void toggleFlatView();
    void toggleLineTable();
    void toggleLegend();
    void toggleStatistics();
    void toggleTracing();
    void clearSpectra();
    // "Опции → Интенсивность пика": the three checkable choices.
    void choosePeakIntensity(kestrane::PeakIntensityRule rule);
    void resetAll();
    void searchPeaks();
    // A boundary of the line table released on a new range: its peaks are searched.
    void searchChosenRange();
    void changeTolerance();
    void showTemperatureCurves();
    void showSettings();
    void showGuide();
    void showIvWindow();
    void undo();
    void redo();
    void saveScript();
    void runScript();
    // chart events:
    void ChartOutMouseDown(QPoint pos, Qt::MouseButton button);
    void ChartOutMouseMove(QPoint pos);
    void ChartOutMouseUp();
    void ChartOutMouseLeave();
    void ChartOutClickSeries(int position, Qt::MouseButton button);
    void ChartOutClickLegend(Qt::MouseButton button);
    void ChartOutLegendCheck(int position, bool shown);
    void ChartOutDropFiles(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void connectCommands();
    void FormCreate();
    void FormClose();
    // Steps that later work fills in: the line table file and the statistics.
    void LoadLineTable();
    void SaveLineTable();
    int LineTableDisplayRows() const;
    kestrane::OpenHooks openHooks();
    // Runs a command; an error it throws is shown and the window shows the state it left.
    void runCommand(const std::function<void()>& command);
    void showMarks();
    void setStatus(int panel, const QString& text);
    void showHistory();
    // The session was put back or replayed: everything the window shows comes from it.
    void showSession();

    AppSession* mSession;
    kestrane::Workspace& mWs;
    WindowCommands mCommands;
    kestrane::Prompts* mPrompts;
    kestrane::SpectrumFileDialog& mOpenDialog;
    kestrane::FileDialogSpec mScriptDialog;
    // The session as it was when a mark was picked up: the drag's undo step.
    std::optional<kestrane::Session> mDragBefore;
    int mDragRow = -1;         // the line-table row of the held mark
    bool mRangeChosen = false; // the search runs for a range drawn in the line table
    kestrane::FileDialogSpec mSaveChartDialog;
    kestrane::FileDialogSpec mSaveDataDialog;
    kestrane::MarkDrag mMarkDrag;
    bool mTraceValues = false;
    std::string mCountStatus;
    std::string mStartMessage; // told once the window is set up
    QHash<QString, QAction*> mActions;
    QStringList mGuideFolders;
    std::function<bool(const QString&)> mOpenOnDesktop;
    LineTableView* mValueList = nullptr;
    QWidget* mPanel1 = nullptr;
    QSplitter* mSplitter = nullptr;
    SpectraChart* mChart = nullptr;
    StatsPanel* mStats = nullptr;
    TFrmCurves* mCurves = nullptr;
    TFrmSettings* mSettings = nullptr;
    TFrmVAH* mVah = nullptr;
    QLabel* mStatus[3] = {nullptr, nullptr, nullptr};
};
