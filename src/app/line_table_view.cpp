// The line table editor: keys, in-place editing and the range drag.
#include "line_table_view.h"

#include "error.h"
#include "line_table_model.h"
#include "workspace/line_table_keys.h"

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
    // The pattern accepts any run of digits, '.' and ',', the empty text included. The validator
    // is parented to the line edit, so it is deleted with the editor.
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
    // Other code can find this table by this object name.
    setObjectName(QStringLiteral("ValueListSpectr"));
    setModel(mModel);
    // The delegate limits which characters the in-place editor accepts.
    setItemDelegate(new LineCellDelegate(this));
    // The "N" column already numbers the lines, so the row header is hidden.
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setColumnWidth(0, 38);
    setColumnWidth(1, 69);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing open the editor, but keyPressEvent filters each character before
    // QTableView sees it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    // Tracking delivers move events over the viewport; mouseMoveEvent acts on them only while a
    // range drag is active.
    setMouseTracking(true);
}

// Outside the viewport, or below the last row where rowAt gives −1, the answer is 0. Otherwise
// model row r becomes table row r + 1.
int LineTableView::tableRowAt(QPoint viewportPos) const {
    if (!viewport()->rect().contains(viewportPos)) {
        return 0;
    }
    const int row = rowAt(viewportPos.y());
    return row < 0 ? 0 : row + 1;
}

void LineTableView::reload() {
    // A model reset drops the current index, so it is saved first and put back afterwards. It is
    // clamped to the last table row: with current model row 4 (table row 5) and a table shrunk to
    // RowCount 5, min(5, 4) puts the cursor on table row 4.
    const QModelIndex current = currentIndex();
    mModel->reload();
    if (current.isValid()) {
        setCurrentTableRow(std::min(current.row() + 1, mWs.Lines.RowCount() - 1), current.column());
    }
}

int LineTableView::currentTableRow() const {
    const QModelIndex current = currentIndex();
    // Returns 0 when there is no current cell, the same "none" value that tableRowAt uses.
    return current.isValid() ? current.row() + 1 : 0;
}

void LineTableView::setCurrentTableRow(int row, int column) {
    // The title row and rows outside the table leave the current cell as it is.
    if (mWs.Lines.IsDataRow(row)) {
        setCurrentIndex(mModel->index(row - 1, column));
    }
}

bool LineTableView::pressTableKey(int key, int row, int column) {
    const auto named = static_cast<kestrane::LineTableKey>(key);
    // Tried on a copy first: a key that changes nothing is no step of the session.
    kestrane::LineTable copy = mWs.Lines;
    // PressLineTableKey runs on a copy of the table, so the workspace is not touched here. Without
    // a key row the key is never handled here and goes on to Qt's defaults.
    if (!mKeyRow || !kestrane::PressLineTableKey(copy, named, row, column)) {
        return false;
    }
    // The workspace changes only through the session row. The row gets the key's name, the table
    // row and a column counted from 1.
    return mKeyRow(std::string(kestrane::LineTableKeyName(named)), row, column + 1);
}

void LineTableView::keyPressEvent(QKeyEvent* event) {
    using Key = kestrane::LineTableKey;
    // Row 0 and column 0 are used when no cell is current. pressTableKey still passes them on for
    // the table to judge.
    const int row = currentTableRow();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const auto press = [&](Key key) { return pressTableKey(static_cast<int>(key), row, column); };
    switch (event->key()) {
    case Qt::Key_Insert:
        // Insert is always consumed, whether or not its row ran, so QTableView never acts on it.
        press(Key::Insert);
        return;
    case Qt::Key_Down:
        // When Down ran a row, the cursor follows to the next table row. Otherwise Qt's normal
        // move down happens.
        if (press(Key::Down)) {
            setCurrentTableRow(row + 1, column);
            return;
        }
        break;
    case Qt::Key_Delete:
        // Only Ctrl+Delete on a data row removes a line; plain Delete falls through to QTableView.
        if (ctrl && mWs.Lines.IsDataRow(row)) {
            press(Key::CtrlDelete);
            return;
        }
        break;
    case Qt::Key_Escape:
        press(Key::Escape);
        return;
    case Qt::Key_Backspace:
        if (press(Key::Backspace)) {
            return; // the selected line is gone; nothing is left to edit
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter runs its row and is then still passed to QTableView, so Qt's own editing behaviour
        // for Enter follows.
        press(Key::Enter);
        break;
    default: {
        const QString text = event->text();
        // Keys without printable text, such as arrows, skip this check and go to Qt. A printable
        // character is passed on only if the key test on the table copy accepts it; QTableView
        // then opens the editor with it.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const char c = text.at(0).toLatin1();
            // Digits and the decimal marks go to the cell's editor; they change no line yet.
            kestrane::LineTable copy = mWs.Lines;
            if (text.size() != 1 || !kestrane::LineTableKeyPress(copy, c, row, column)) {
                return; // every other character is discarded
            }
        }
        break;
    }
    }
    QTableView::keyPressEvent(event);
}

void LineTableView::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so the click selects the cell before any range drag is judged.
    QTableView::mousePressEvent(event);
    viewport()->update();
    if (event->button() == Qt::LeftButton) {
        // The range is saved before the drag can change it; searchChosenRange restores it before
        // running the "range" row.
        mRangeBeforeDrag = mWs.LineRange;
        // RangeDragPress decides from the pressed row whether a drag starts, and sets
        // RangeDrag.Active when it does.
        kestrane::RangeDragPress(mWs.RangeDrag, mWs.LineRange,
                                 tableRowAt(event->position().toPoint()));
    }
}

void LineTableView::mouseMoveEvent(QMouseEvent* event) {
    // With no drag active, QTableView keeps its normal mouse behaviour.
    if (!mWs.RangeDrag.Active) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // The range follows the mouse live, bounded by the table's row count. Only the highlighting
    // changes, so rangeChanged is enough and no reset is needed.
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
    // RangeDragRelease returns whether the release chose a range to search. The highlighting is
    // redrawn either way, and rangeChosen is emitted only when it did.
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
    // If the mouse leaves the viewport during a drag, RangeDragLeave settles the range. The Leave
    // event is still passed on to QTableView.
    if (event->type() == QEvent::Leave && mWs.RangeDrag.Active) {
        kestrane::RangeDragLeave(mWs.RangeDrag, mWs.LineRange);
        mModel->rangeChanged();
        viewport()->update();
    }
    return QTableView::viewportEvent(event);
}
