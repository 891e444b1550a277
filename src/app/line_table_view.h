// ValueListSpectr: the line table editor on the left of the main window. Keys of the editor,
// and the drag of the active range's boundary rows that re-runs the peak search on release.
#pragma once

#include "workspace/workspace.h"

#include <QTableView>

#include <functional>
#include <string>

class LineTableModel;

class LineTableView : public QTableView {
    Q_OBJECT
public:
    explicit LineTableView(kestrane::Workspace& ws, QWidget* parent = nullptr);

    LineTableModel* lineModel() const { return mModel; }
    // The table row (1 … RowCount − 1) at a viewport position; 0 for none (the title row
    // and anything outside the data rows).
    int tableRowAt(QPoint viewportPos) const;
    // The view of the table and the range after the workspace changed.
    void reload();

    // The active range as it was when the mouse went down on the table.
    const kestrane::ActiveLineRange& rangeBeforeDrag() const { return mRangeBeforeDrag; }

    // Runs the "line-key" row for a key that adds, removes or numbers lines: its words are the
    // key's name, the row and the column from 1. True when it ran.
    using KeyRow = std::function<bool(const std::string& key, int row, int column)>;
    void setKeyRow(KeyRow run) { mKeyRow = std::move(run); }

signals:
    // A boundary was released on a new range: "Выделить максимумы" runs.
    void rangeChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int currentTableRow() const;
    void setCurrentTableRow(int row, int column);
    // Runs the key's row when the key would change the table. True when it ran.
    bool pressTableKey(int key, int row, int column);

    kestrane::Workspace& mWs;
    kestrane::ActiveLineRange mRangeBeforeDrag;
    LineTableModel* mModel;
    KeyRow mKeyRow;
};
