// The spectra chart: one line per spectrum, with the peak labels and files dropped on it. The
// rest (legend, depth, gestures, tracing, hits) is the interactive chart's.
#pragma once

#include "chart/interactive_chart.h"
#include "chart/peak_labels.h"

#include <vector>

class SpectraChart : public InteractiveChart {
    Q_OBJECT
public:
    explicit SpectraChart(QWidget* parent = nullptr);
    ~SpectraChart() override;

    // rendering:
    // Brings the lines in step with the set; points are copied only for new or changed spectra,
    // and the axes fit the data whenever the points changed.
    void showSpectra(const kestrane::SpectrumSet& spectra);
    void setPeakLabels(std::vector<PeakLabel> labels);
    const std::vector<PeakLabel>& peakLabels() const;
    PeakLabels* peakLabelItem() const { return mLabels; }

    // hits (pixels of the chart widget):
    std::optional<std::pair<int, int>> markAt(QPoint pos) const;
    int spectrumAt(QPoint pos) const { return lineAt(pos); }
    bool isOverSpectrum(int position, QPoint pos) const { return isOverLine(position, pos); }
    int graphCount() const { return lineCount(); }
    DepthGraph* spectrumGraph(int position) const { return lineGraph(position); }

signals:
    void filesDropped(const QStringList& paths);

public slots:
    // The window holds a mark between press and release; the chart then neither zooms nor pans.
    void setMarkHeld(bool held) { setMouseHeld(held); }

protected:
    void depthApplied() override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PeakLabels* mLabels = nullptr;
    std::vector<int> mIds;
    std::vector<std::uint64_t> mFingerprints;
    std::vector<kestrane::SharedPoints<kestrane::SpectrumPoint>> mPoints; // as last shown
};
