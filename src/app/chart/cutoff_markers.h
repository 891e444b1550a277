// The two cut-off markers of the I-V chart: blue vertical lines drawn above everything else, and
// the drag that moves them by the mouse's own pixel steps.
#pragma once

#include "iv/iv_processing.h"

#include <qcustomplot.h>

// Which marker the mouse holds, and where the mouse was at the previous drag step.
struct CutoffDrag {
    bool DragLeftCutoff = false;
    bool DragRightCutoff = false;
    int LastMouseX = 0;

    bool active() const { return DragLeftCutoff || DragRightCutoff; }
};

class CutoffMarkers : public QCPLayerable {
public:
    static constexpr int kPenWidth = 2;
    static constexpr int kGrabReach = 3; // a press closer than this takes a marker

    // The markers read their positions from `state`, which must outlive them.
    CutoffMarkers(QCustomPlot* plot, QCPAxisRect* rect, kestrane::iv::ProcessingState& state);

    // The pixel column of a marker at this fraction of the plot width.
    int pixel(double fraction) const;
    int leftPixel() const;
    int rightPixel() const;

    // drag steps (X pixel columns of the chart widget); each returns whether a drag is going on
    // afterwards. A press grabs only while the markers are shown; the first marker wins a tie.
    bool press(int x);
    bool move(int x);
    void release() { mDrag = {}; }
    const CutoffDrag& drag() const { return mDrag; }
    // Redraws the markers alone.
    void repaint();

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    QCPAxisRect* mRect;
    kestrane::iv::ProcessingState& mState;
    CutoffDrag mDrag;
};
