// The Qt model of the line table: two columns "N" and "Дл.волны" over the workspace's
// LineTable, with the boundary rows of the active range drawn gray.
#pragma once

#include "workspace/workspace.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>

// Model row i is line-table row i + 1; the title row is the horizontal header.
class LineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LineTableModel(kestrane::Workspace& ws, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Runs the row of a cell typed over: the table row, the column (1 the line's number, 2
    // its wavelength) and the text; false when the row refused it.
    std::function<bool(int row, int column, const std::string& text)> SetCell;

    // The table changed under the model (load, insert, delete, renumber).
    void reload();
    // Only the highlighting changed.
    void rangeChanged();

private:
    kestrane::Workspace& mWs;
};
