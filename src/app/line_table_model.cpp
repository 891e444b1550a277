// The line table model.
#include "line_table_model.h"

#include "window_rows.h"

#include <QBrush>
#include <QColor>

LineTableModel::LineTableModel(kestrane::Workspace& ws, QObject* parent)
    : QAbstractTableModel(parent), mWs(ws) {}

int LineTableModel::rowCount(const QModelIndex& parent) const {
    // The title row of the line table (row 0) becomes the horizontal header, so the model has one
    // row fewer than the table. For example, RowCount 5 gives model rows 0 to 3, which show table
    // rows 1 to 4. A valid parent gets no rows, so the model stays flat.
    return parent.isValid() ? 0 : mWs.Lines.RowCount() - 1;
}

int LineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
    // Model row to table row: model row 0 is table row 1, the first line under the title row.
    const int row = index.row() + 1;
    if (!index.isValid() || !mWs.Lines.IsDataRow(row)) {
        return {};
    }
    // Only the "N" column is shaded; the wavelength cell of a boundary row keeps the default look.
    const bool boundary = index.column() == 0 && kestrane::IsRangeBoundaryRow(mWs.LineRange, row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return Q(index.column() == 0 ? mWs.Lines.Key(row) : mWs.Lines.Value(row));
    case Qt::BackgroundRole:
        // A boundary row shows a gray background here and white text under ForegroundRole, so the
        // number stays readable.
        return boundary ? QVariant(QBrush(QColor(0x80, 0x80, 0x80))) : QVariant();
    case Qt::ForegroundRole:
        return boundary ? QVariant(QBrush(Qt::white)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Section 0 is the line number and section 1 the wavelength; vertical headers and other roles
    // keep Qt's defaults.
    return section == 0 ? QStringLiteral("N") : QStringLiteral("Дл.волны");
}

Qt::ItemFlags LineTableModel::flags(const QModelIndex& index) const {
    // Every cell can be edited; whether a typed value is kept is decided by the SetCell row in
    // setData.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool LineTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int row = index.row() + 1;
    if (role != Qt::EditRole || !index.isValid() || !mWs.Lines.IsDataRow(row)) {
        return false;
    }
    // Qt gives the text as typed, with no conversion; the row gets it as it stands.
    const std::string text = value.toString().toStdString();
    const std::string& old = index.column() == 0 ? mWs.Lines.Key(row) : mWs.Lines.Value(row);
    // Text equal to the stored value returns false, so leaving an editor untouched runs no row and
    // adds no step to the session.
    if (text == old) {
        return false;
    }
    // The cell's row runs on the session, which the model shows again once it has run; without
    // one (a table on its own) the model is only a view.
    return SetCell && SetCell(row, index.column() + 1, text);
}

void LineTableModel::reload() {
    // The model holds no copy of the table and reads the workspace on every call, so an empty
    // reset is enough to make views fetch every row again.
    beginResetModel();
    endResetModel();
}

void LineTableModel::rangeChanged() {
    // Boundary shading lives only in column 0 and only in the background and foreground roles, so
    // only those cells and roles are announced as changed.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                     {Qt::BackgroundRole, Qt::ForegroundRole});
}
