// The line table editor: keys, in-place editing and the range drag.
#include "line_table_view.h"

#include "error.h"
#include "line_table_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The in-place editor takes only what the line table accepts: digits, "." and ",".
class LineCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9.,]*")), line));
        }
        return editor;
    }
};

} // namespace

LineTableView::LineTableView(kestrane::Workspace& ws, QWidget* parent)
    : QTableView(parent), mWs(ws), mModel(new LineTableModel(ws, this)) {
    setObjectName(QStringLiteral("ValueListSpectr"));
    setModel(mModel);
    setItemDelegate(new LineCellDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setColumnWidth(0, 38);
    setColumnWidth(1, 69);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    setMouseTracking(true);
}

int LineTableView::tableRowAt(QPoint viewportPos) const {
    if (!viewport()->rect().contains(viewportPos)) {
        return 0;
    }
    const int row = rowAt(viewportPos.y());
    return row < 0 ? 0 : row + 1;
}

void LineTableView::reload() {
    const QModelIndex current = currentIndex();
    mModel->reload();
    if (current.isValid()) {
        setCurrentTableRow(std::min(current.row() + 1, mWs.Lines.RowCount() - 1), current.column());
    }
}

int LineTableView::currentTableRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void LineTableView::setCurrentTableRow(int row, int column) {
    if (mWs.Lines.IsDataRow(row)) {
        setCurrentIndex(mModel->index(row - 1, column));
    }
}

void LineTableView::keyPressEvent(QKeyEvent* event) {
    const int row = currentTableRow();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    kestrane::LineTable& lines = mWs.Lines;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (lines.InsertRowBefore(row)) {
            reload();
        }
        return;
    case Qt::Key_Down:
        if (row == lines.RowCount() - 1 && lines.AppendRowAfterLast()) {
            mModel->reload();
            setCurrentTableRow(row + 1, column);
            return;
        }
        break;
    case Qt::Key_Delete:
        if (ctrl && lines.IsDataRow(row)) {
            lines.DeleteRow(row);
            reload();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (lines.DeleteRowIfEmpty(row)) {
            reload();
        }
        return;
    case Qt::Key_Backspace: {
        const int before = lines.RowCount();
        kestrane::LineTableKeyPress(lines, kestrane::kKeyBackspace, row, column);
        if (lines.RowCount() != before) {
            reload();
            return; // the selected line is gone; nothing is left to edit
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        kestrane::LineTableKeyPress(lines, kestrane::kKeyEnter, row, column);
        mModel->rangeChanged();
        viewport()->update();
        break;
    default: {
        const QString text = event->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const char c = text.at(0).toLatin1();
            if (text.size() != 1 || !kestrane::LineTableKeyPress(lines, c, row, column)) {
                return; // every other character is discarded
            }
        }
        break;
    }
    }
    QTableView::keyPressEvent(event);
}

void LineTableView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    viewport()->update();
    if (event->button() == Qt::LeftButton) {
        mRangeBeforeDrag = mWs.LineRange;
        kestrane::RangeDragPress(mWs.RangeDrag, mWs.LineRange,
                                 tableRowAt(event->position().toPoint()));
    }
}

void LineTableView::mouseMoveEvent(QMouseEvent* event) {
    if (!mWs.RangeDrag.Active) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    kestrane::RangeDragMove(mWs.RangeDrag, mWs.LineRange, tableRowAt(event->position().toPoint()),
                            mWs.Lines.RowCount());
    mModel->rangeChanged();
    viewport()->update();
}

void LineTableView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (!mWs.RangeDrag.Active) {
        return;
    }
    const bool search =
        kestrane::RangeDragRelease(mWs.RangeDrag, mWs.LineRange,
                                   tableRowAt(event->position().toPoint()), mWs.Lines.RowCount());
    mModel->rangeChanged();
    viewport()->update();
    if (search) {
        emit rangeChosen();
    }
}

bool LineTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave && mWs.RangeDrag.Active) {
        kestrane::RangeDragLeave(mWs.RangeDrag, mWs.LineRange);
        mModel->rangeChanged();
        viewport()->update();
    }
    return QTableView::viewportEvent(event);
}
