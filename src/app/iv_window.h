// IvWindow: the I-V window. It shows the I-V curves on ChartVAH, runs the load, processing and
// export commands on them, and lets the user drag the two cut-off markers.
#pragma once

#include "fit/series_model.h"
#include "iv/energy_zero.h"
#include "iv/iv_processing.h"
#include "iv/probe_table.h"
#include "window_rows.h"
#include "workspace/prompts.h"

#include <QHash>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class CutoffMarkers;
class QAction;
class QCPAbstractItem;
class QDockWidget;
class QTableWidget;
class SeriesChart;
using VahChart = SeriesChart;

class IvWindow : public QMainWindow {
    Q_OBJECT
public:
    // `saveChartDialog` is the main window's picture dialog, borrowed for "Сохранить как
    // картинку". Without prompts the window answers with its own dialogs; without a session
    // it keeps one of its own.
    IvWindow(kestrane::Prompts* prompts, kestrane::FileDialogSpec* saveChartDialog,
             QWidget* parent = nullptr, AppSession* session = nullptr);
    ~IvWindow() override;

    const kestrane::fit::SeriesModel& curves() const { return mCurves; }
    kestrane::fit::SeriesModel& curves() { return mCurves; }
    const kestrane::iv::ProcessingState& state() const { return mState; }
    kestrane::iv::ProcessingState& state() { return mState; }
    VahChart* chart() const { return mChart; }
    CutoffMarkers* markers() const { return mMarkers; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    const kestrane::FileDialogSpec& openDialogCSV() const { return mOpenDialogCSV; }
    // The session the window works on: its undo history and script.
    AppSession& session() const { return mSession; }
    // Shows the curves of the model again.
    void refresh();

    // The probe analysis: its settings, where "Развернуть" puts zero energy, the rows of the
    // results table (empty until "Параметры плазмы" ran on the curves shown).
    const kestrane::iv::ProbeSettings& probeSettings() const { return mProbe; }
    kestrane::iv::EnergyZero energyZero() const { return mEnergyZero; }
    const std::vector<kestrane::iv::ProbeRow>& probeRows() const { return mProbeRows; }
    QTableWidget* parametersTable() const { return mParametersTable; }
    QDockWidget* parametersDock() const { return mParametersDock; }
    // The results table as the clipboard gets it: a header with units, TAB between fields.
    QString parametersText() const;

public slots:
    // menu commands:
    void processAndOpen();
    void processAndAdd();
    void openProcessed();
    void addProcessed();
    void saveChartPicture();
    void saveAll();
    void closeWindow();
    void toggleFlatView();
    void compareWithReference();
    void toggleCutoffs();
    void trim();
    void saveChanges();
    void chooseSmoothing();
    void chooseEnergyZero();
    void chooseProbe();
    void showPlasmaParameters();
    void exportPlasmaParameters();
    void toggleLogScaleY();
    void copyPlasmaParameters();
    // chart events:
    void pressOnChart(QPoint pos);
    void moveOverChart(QPoint pos);
    void releaseOnChart();
    void leaveChart();
    void checkInLegend(int position, bool shown);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildMenu();
    // The window as it opens: no processing stage, the markers let go, the chart not flat.
    void start();
    // The two folder exports, "iv-save-svd" and "iv-save-ch": the folder the dialog picks.
    void saveCurves(const char* id);
    // The four load rows: a raw sweep file processed, or a processed file read, in place of
    // the curves shown (`replace`) or beside them.
    void loadCurves(const char* id, bool replace);
    void setFlat(bool flat);
    void buildParametersDock();
    void showParameters();
    void clearProbeMarks();
    void drawProbeMarks();
    // Runs the row when the chart has curves; without any the item does nothing. True when
    // the row ran without error.
    bool runOnCurves(std::string_view id);
    // The plasma parameter rows from the session, when the table is shown.
    void refreshParameters();

    AppSession& mSession;
    WindowRows mCommands;
    kestrane::Prompts* mPrompts;
    kestrane::FileDialogSpec* mSaveChartDialog;
    kestrane::FileDialogSpec mOpenDialogCSV;
    kestrane::fit::SeriesModel& mCurves;
    kestrane::iv::ProcessingState& mState;
    QHash<QString, QAction*> mActions;
    VahChart* mChart = nullptr;
    CutoffMarkers* mMarkers = nullptr;
    kestrane::iv::ProbeSettings& mProbe;
    kestrane::iv::EnergyZero& mEnergyZero;
    std::vector<kestrane::iv::ProbeRow> mProbeRows;
    std::vector<QCPAbstractItem*> mProbeMarks;
    QDockWidget* mParametersDock = nullptr;
    QTableWidget* mParametersTable = nullptr;
};
