// The curves window's views of the temperatures: the results table (Ctrl+C copies it as
// tab-separated text), the residual plot under the Boltzmann plot, and the window of the
// temperatures along a run.
#pragma once

#include "curves/temperature_results.h"
#include "curves/temperature_series.h"
#include "window_rows.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QTableWidget>

#include <utility>
#include <vector>

class QAction;
class QCustomPlot;

namespace kestrane {
class Prompts;
struct FileDialogSpec;
} // namespace kestrane

class TemperatureTable : public QTableWidget {
    Q_OBJECT
public:
    explicit TemperatureTable(QWidget* parent = nullptr);
    void showRows(const std::vector<kestrane::SpectrumTemperatures>& rows);
    const std::vector<kestrane::SpectrumTemperatures>& rows() const { return mRows; }
    // The whole table as the clipboard gets it.
    QString copyText() const;
    void copyToClipboard() const;

private:
    std::vector<kestrane::SpectrumTemperatures> mRows;
};

// The residuals of every group's fit, left-out points hollow, about a zero line.
void ShowResiduals(QCustomPlot& plot,
                   const std::vector<std::vector<kestrane::BoltzmannPoint>>& curves,
                   const std::vector<kestrane::SpectrumTemperatures>& temperatures,
                   const std::vector<QColor>& colors,
                   const kestrane::TemperatureSettings& settings);

// FrmTemperatureSeries: T_cold and T_hot with their σ as error bars against the spectrum
// number or the recording time; CSV export and picture.
class TemperatureSeriesWindow : public QMainWindow {
    Q_OBJECT
public:
    // Its export runs on `session`, whose curves it shows.
    TemperatureSeriesWindow(kestrane::Prompts& prompts, kestrane::FileDialogSpec& pictureDialog,
                            AppSession& session, QWidget* parent = nullptr);
    void setSeries(kestrane::TemperatureSeries series);
    const kestrane::TemperatureSeries& series() const { return mSeries; }
    QCustomPlot* chart() const { return mChart; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    bool againstTime() const { return mAgainstTime; }

public slots:
    void exportCsv();
    void savePicture();
    void toggleTimeAxis();

private:
    void plot();

    WindowRows mCommands;
    kestrane::Prompts& mPrompts;
    kestrane::FileDialogSpec& mPictureDialog;
    QCustomPlot* mChart = nullptr;
    QHash<QString, QAction*> mActions;
    kestrane::TemperatureSeries mSeries;
    bool mAgainstTime = false;
};

// The save dialogs of the two CSV exports.
kestrane::FileDialogSpec TemperatureTableDialog();
kestrane::FileDialogSpec TemperatureSeriesDialog();
