// FrmMAIN: the main window. It owns the session, composes the line table, the spectra chart
// and the statistics panel, and turns menu choices and chart gestures into rows of the command
// table.
#pragma once

#include "window_rows.h"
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
class CurvesWindow;
class SettingsWindow;
class IvWindow;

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
    CurvesWindow* curvesWindow() const { return mCurves; }
    SettingsWindow* settingsWindow() const { return mSettings; }
    LineTableView* lineTable() const { return mValueList; }
    IvWindow* vahWindow() const { return mVah; }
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
    // "Опции → Интенсивность пика": the three checkable choices.
    void choosePeakIntensity(kestrane::PeakIntensityRule rule);
    // A boundary of the line table released on a new range: its peaks are searched.
    void searchChosenRange();
    void changeTolerance();
    void showTemperatureCurves();
    void showSettings();
    void showGuide();
    void showIvWindow();
    // chart gestures:
    void pressOnChart(QPoint pos, Qt::MouseButton button);
    void moveOverChart(QPoint pos);
    void releaseOnChart();
    void leaveChart();
    void clickOnSpectrum(int position, Qt::MouseButton button);
    void clickOnLegend(Qt::MouseButton button);
    void checkInLegend(int position, bool shown);
    void dropOnChart(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void connectCommands();
    // The program's start (the working files read) and end (the line table written back).
    void start();
    void finish();
    // "Открыть" or "Добавить" ("open", "add"): the file the dialog picks, read by the reader of
    // the type picked.
    void loadSpectra(const char* verb);
    // A peak export to the file the dialog picks, `fileName` offered.
    void exportPeakFile(const char* id, const char* fileName);
    void showMarks();
    void setStatus(int panel, const QString& text);
    void showHistory();
    // The session was put back or replayed: everything the window shows comes from it.
    void showSession();

    AppSession* mSession;
    kestrane::Workspace& mWs;
    WindowRows mCommands;
    kestrane::Prompts* mPrompts;
    kestrane::SpectrumFileDialog& mOpenDialog;
    // The session as it was when a mark was picked up: the release puts it back and runs the
    // row.
    std::optional<kestrane::Session> mDragBefore;
    int mDragRow = -1; // the line-table row of the held mark
    kestrane::FileDialogSpec mSaveChartDialog;
    kestrane::FileDialogSpec mSaveDataDialog;
    kestrane::MarkDrag mMarkDrag;
    bool mTraceValues = false;
    QHash<QString, QAction*> mActions;
    QStringList mGuideFolders;
    std::function<bool(const QString&)> mOpenOnDesktop;
    LineTableView* mValueList = nullptr;
    QWidget* mPanel1 = nullptr;
    QSplitter* mSplitter = nullptr;
    SpectraChart* mChart = nullptr;
    StatsPanel* mStats = nullptr;
    CurvesWindow* mCurves = nullptr;
    SettingsWindow* mSettings = nullptr;
    IvWindow* mVah = nullptr;
    QLabel* mStatus[3] = {nullptr, nullptr, nullptr};
};
