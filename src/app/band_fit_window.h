// FrmBandFit: the whole-band fit of every spectrum. The measured spectrum with the fitted
// simulation and the residual below, the fit range dragged on the chart, the fitted values of
// the spectrum shown (Ctrl+C, CSV through band-results) and Trot and Tvib along the spectra.
// Also the "Полосы" menu of the main window that opens it and the line-set dialog.
#pragma once

#include "bands/band_fit.h"
#include "window_rows.h"

#include <QHash>
#include <QMainWindow>

#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QCPItemRect;
class QCPAxisRect;
class QCustomPlot;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kestrane {
struct FileDialogSpec;
} // namespace kestrane

class BandFitWindow : public QMainWindow {
    Q_OBJECT
public:
    BandFitWindow(kestrane::Prompts* prompts, kestrane::FileDialogSpec& pictureDialog,
                  AppSession& session, QWidget* parent = nullptr);

    QCustomPlot* chart() const { return mChart; }
    QCustomPlot* seriesChart() const { return mSeries; }
    QTableWidget* table() const { return mTable; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    double rangeFrom() const;
    double rangeTo() const;
    // The fitted values of the spectrum shown, as the clipboard gets them.
    QString copyText() const;

public slots:
    // Runs band-fit over every spectrum with the band and range chosen.
    void fit();
    void exportCsv();
    void savePicture();
    void copyTable() const;
    // Shows the session's fits, or the first spectrum while there are none.
    void refresh();
    // The fit, residual and values of the spectrum at `index`.
    void showSpectrum(int index);

private:
    void buildControls(QWidget* top);
    void pressOnChart(QPoint pos);
    void moveOverChart(QPoint pos);
    void showRange();
    void showTable(const kestrane::bands::BandFitResult* r);
    void showSeries(const std::vector<kestrane::bands::BandFitResult>& fits);

    AppSession& mSession;
    WindowRows mCommands;
    kestrane::Prompts& mPrompts;
    kestrane::FileDialogSpec& mPictureDialog;
    QHash<QString, QAction*> mActions;
    QLineEdit* mBand = nullptr;
    QDoubleSpinBox* mFrom = nullptr;
    QDoubleSpinBox* mTo = nullptr;
    QPushButton* mRun = nullptr;
    QComboBox* mSpectrum = nullptr;
    QCheckBox* mFree = nullptr;
    QCustomPlot* mChart = nullptr;
    QCPAxisRect* mResidualRect = nullptr;
    QCPItemRect* mRangeBox = nullptr;
    QCustomPlot* mSeries = nullptr;
    QTableWidget* mTable = nullptr;
    bool mDragging = false;
    // The fits last shown: the band and range they were made with replace what is typed only
    // when new fits come.
    const void* mShownFits = nullptr;
    double mDragStart = 0;
};

// Adds "Полосы" to the menu bar of `main` (or fills the one it has): "Линии полосы…" runs the
// band-lines row from its dialog, "Подгонка полосы…" opens the fit window, and the CSV export.
void InstallBandsMenu(QMainWindow& main, kestrane::Prompts* prompts, AppSession& session,
                      kestrane::FileDialogSpec& pictureDialog);
