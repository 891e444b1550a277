// The line table model.
#include "line_table_model.h"

#include "window_commands.h"

#include <QBrush>
#include <QColor>

LineTableModel::LineTableModel(kestrane::Workspace& ws, QObject* parent)
    : QAbstractTableModel(parent), mWs(ws) {}

int LineTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mWs.Lines.RowCount() - 1;
}

int LineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
    const int row = index.row() + 1;
    if (!index.isValid() || !mWs.Lines.IsDataRow(row)) {
        return {};
    }
    const bool boundary = index.column() == 0 && kestrane::IsRangeBoundaryRow(mWs.LineRange, row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return Q(index.column() == 0 ? mWs.Lines.Key(row) : mWs.Lines.Value(row));
    case Qt::BackgroundRole:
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
    return section == 0 ? QStringLiteral("N") : QStringLiteral("Дл.волны");
}

Qt::ItemFlags LineTableModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool LineTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int row = index.row() + 1;
    if (role != Qt::EditRole || !index.isValid() || !mWs.Lines.IsDataRow(row)) {
        return false;
    }
    const std::string text = value.toString().toStdString();
    const std::string& old = index.column() == 0 ? mWs.Lines.Key(row) : mWs.Lines.Value(row);
    if (text == old) {
        return false;
    }
    const auto change = [&] {
        if (index.column() == 0) {
            if (!mWs.Lines.SetKey(row, text)) {
                if (KeyRejected) {
                    KeyRejected("Номер линии " + text + " уже есть в таблице");
                }
                return false;
            }
        } else {
            mWs.Lines.SetValue(row, text);
        }
        // A cell left with a changed text renumbers the lines, as the editor's validation does.
        mWs.Lines.RenumberLines();
        return true;
    };
    bool changed = false;
    if (Edit) {
        Edit("строка таблицы линий " + std::to_string(row), [&] { return changed = change(); });
    } else {
        changed = change();
    }
    if (!changed) {
        return false;
    }
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, 1));
    return true;
}

void LineTableModel::reload() {
    beginResetModel();
    endResetModel();
}

void LineTableModel::rangeChanged() {
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                     {Qt::BackgroundRole, Qt::ForegroundRole});
}
