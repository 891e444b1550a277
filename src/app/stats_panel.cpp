// The statistics panel: a view of the workspace's StatsTable and the grid's handlers, which
// call the core's statistics commands.
#include "stats_panel.h"

#include "chooser_dialog.h"
#include "curves/temperature_curves.h"
#include "error.h"
#include "main_menu.h"
#include "peaks/exports.h"
#include "peaks/stats_compute.h"
#include "text/number_format.h"
#include "window_rows.h"
#include "workspace/export_commands.h"
#include "workspace/stats_commands.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

// Builds the grid with its headers hidden, because showTable draws table row 0 as the header row
// inside the grid. The line picker combo starts hidden and floats over the input cell only while a
// line is being picked.
StatsPanel::StatsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two rows and five columns are only the layout shown before attach; showTable resizes the
    // grid to the table.
    mGrid = new QTableWidget(2, 5, this);
    mGrid->setObjectName(QStringLiteral("SGStats"));
    mGrid->horizontalHeader()->hide();
    mGrid->verticalHeader()->hide();
    mGrid->horizontalHeader()->setDefaultSectionSize(75);
    mGrid->setShowGrid(true);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->setItem(0, 0, new QTableWidgetItem(QStringLiteral(" N линии")));
    mGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    mGrid->setMouseTracking(true);
    // Presses and moves on the viewport reach eventFilter, which maps them to cells. Mouse
    // tracking is what delivers moves while no button is held, so the header hints follow the
    // pointer.
    mGrid->viewport()->installEventFilter(this);
    layout->addWidget(mGrid);

    // mActions is filled here with the popup's named actions, and action() looks them up for the
    // connections below.
    mPopup = BuildPopupMenu(*this, "stats", "PopupMenuStats", mActions);
    connect(mGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mPopup->popup(mGrid->viewport()->mapToGlobal(pos)); });

    mCombo = new QComboBox(this);
    mCombo->setObjectName(QStringLiteral("StatsCombo"));
    QFont comboFont = mCombo->font();
    comboFont.setPointSize(12);
    mCombo->setFont(comboFont);
    // The text stays editable so a line number can be typed; NoInsert keeps typed text out of the
    // list, so acceptTypedLine can only match entries FillLineCombo put there.
    mCombo->setEditable(true);
    mCombo->setInsertPolicy(QComboBox::NoInsert);
    mCombo->hide();
    // The filter on the box handles Escape, Return/Enter and focus loss.
    mCombo->installEventFilter(this);
    // Every row is as tall as the combo, so the box placed over a cell by placeCombo covers it
    // exactly.
    mGrid->verticalHeader()->setDefaultSectionSize(mCombo->sizeHint().height());

    // Moving onto a cell offers the picker; selectCell itself decides whether the cell is the
    // input cell.
    connect(mGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { guard([&] { selectCell(column, row); }); });
    connect(mCombo, &QComboBox::activated, this, [this](int) { guard([this] { pickLine(); }); });
    connect(action(QStringLiteral("N19")), &QAction::triggered, this, &StatsPanel::deleteSelection);
    connect(action(QStringLiteral("N20")), &QAction::triggered, this,
            &StatsPanel::refreshStatistics);
    connect(action(QStringLiteral("N22")), &QAction::triggered, this, &StatsPanel::sortRows);
    connect(action(QStringLiteral("Origin2")), &QAction::triggered, this,
            &StatsPanel::exportStatistics);
}

// A chooser set through setChooserRunner before attach is kept; the modal dialog is installed only
// when none was set. The grid then shows the workspace's current statistics.
void StatsPanel::attach(kestrane::Workspace& ws, kestrane::Prompts& prompts, RowRunner run) {
    mWs = &ws;
    mPrompts = &prompts;
    mRun = std::move(run);
    if (!mChooser) {
        mChooser = [this](kestrane::Workspace& w) {
            return ChooserDialog::Ask(w.Chooser, w.WorkspaceDecimalSeparator,
                                      static_cast<int>(w.PeakTable.size()), this);
        };
    }
    showTable(ws.Stats);
}

QString StatsPanel::cellText(int column, int row) const {
    const QTableWidgetItem* item = mGrid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

void StatsPanel::fillLineCombo(int firstRow, int lastRow) {
    mCombo->clear();
    kestrane::ActiveLineRange range{firstRow, lastRow};
    for (const std::string& entry : kestrane::FillLineCombo(range)) {
        mCombo->addItem(Q(entry));
    }
    // Nothing preselected: leaving the box without a pick must add no line.
    mCombo->setCurrentIndex(-1);
    mCombo->setEditText(QString());
}

// Signals are blocked so resizing and rewriting the grid raise no currentCellChanged, which would
// otherwise open the picker. Existing items are reused and missing ones created, so cells keep
// their identity across refreshes.
void StatsPanel::showTable(const kestrane::StatsTable& table) {
    const QSignalBlocker block(mGrid);
    mGrid->setRowCount(table.RowCount());
    mGrid->setColumnCount(table.ColumnCount());
    const QColor headerColor = palette().color(QPalette::Button);
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int column = 0; column < table.ColumnCount(); ++column) {
            QTableWidgetItem* item = mGrid->item(row, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                mGrid->setItem(row, column, item);
            }
            item->setText(Q(table.Cell(column, row)));
            // Row 0 is the fixed header row: drawn as a header and never selected.
            if (row == 0) {
                item->setBackground(headerColor);
                // Enabled but not selectable, so row selection can never land on the header row.
                item->setFlags(Qt::ItemIsEnabled);
            } else {
                // The background is cleared so a row that was the header in an earlier, larger
                // table loses its header colour.
                item->setData(Qt::BackgroundRole, QVariant());
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
        }
    }
}

// Before attach, or without a runner, commands are dropped silently; the runner's result is
// ignored here.
void StatsPanel::run(std::string_view id, const std::vector<std::string>& words) {
    if (mWs != nullptr && mRun) {
        mRun(id, words);
    }
}

void StatsPanel::placeCombo(int column, int row) {
    // visualRect is in viewport coordinates, while the combo is a child of the panel, so the
    // rectangle is shifted by the viewport's offset within the panel.
    QRect cell = mGrid->visualRect(mGrid->model()->index(row, column));
    cell.translate(mGrid->viewport()->mapTo(this, QPoint(0, 0)));
    mCombo->setGeometry(cell.left() + 2, cell.top() + 1, cell.width() + 1, cell.height() + 1);
}

void StatsPanel::selectCell(int column, int row) {
    // The picker opens only in column 0 of the last grid row, and never on row 0. For example,
    // with 5 rows only cell (0,4) opens it; a table holding only the header row has no input cell.
    if (mWs == nullptr || column != 0 || row != mGrid->rowCount() - 1 || row < 1) {
        return;
    }
    fillLineCombo(mWs->LineRange.FirstLineRow, mWs->LineRange.LastLineRow);
    placeCombo(column, row);
    mCombo->show();
    mCombo->raise();
    mCombo->setFocus();
}

// An empty entry is refused silently, and a number missing from the list is told. A match becomes
// the current index, so commitLine's text-against-item check passes afterwards.
bool StatsPanel::acceptTypedLine() {
    const QString typed = mCombo->currentText().trimmed();
    if (typed.isEmpty()) {
        return false;
    }
    const int index = mCombo->findText(typed, Qt::MatchExactly);
    if (index < 0) {
        if (mPrompts != nullptr) {
            mPrompts->Information("Линии " + typed.toStdString() +
                                  " нет в активном диапазоне таблицы линий");
        }
        return false;
    }
    mCombo->setCurrentIndex(index);
    return true;
}

// The callers set mCommitting around this, so the focus loss caused by hiding the box cannot
// re-enter commitLine.
void StatsPanel::cancelCombo() {
    mCombo->hide();
    mGrid->setFocus();
}

// Before attach there are no prompts, so a handler's exception is not caught here.
void StatsPanel::guard(const std::function<void()>& handler) {
    if (mPrompts != nullptr) {
        Guard(*mPrompts, handler);
    } else {
        handler();
    }
}

void StatsPanel::pickLine() {
    if (mWs == nullptr || mCombo->currentIndex() < 0) {
        return;
    }
    // No peaks yet: the box stays shown. The pick itself writes the input row inside its own
    // step, so that undoing it leaves that row empty.
    if (mWs->PeakTable.empty()) {
        return;
    }
    // Leaving the box commits the line, as its exit does.
    commitLine();
}

void StatsPanel::commitLine() {
    // mCommitting stops re-entry: hiding the box and focusing the grid raise a FocusOut on the
    // box, which calls commitLine again and would otherwise run the row twice.
    if (mWs == nullptr || mCommitting || mWs->PeakTable.empty()) {
        return;
    }
    // Only a line picked from the list, or typed and found in it, is added.
    const int index = mCombo->currentIndex();
    // Text edited after a pick no longer matches its item. For example, picking "3" and then
    // typing "35" gives "35" against "3", so the box is cancelled and nothing runs.
    if (index < 0 || mCombo->currentText() != mCombo->itemText(index)) {
        mCommitting = true;
        cancelCombo();
        mCommitting = false;
        return;
    }
    mCommitting = true;
    const std::string entry = mCombo->itemText(index).toStdString();
    mCombo->hide();
    mGrid->setFocus();
    // The box is hidden before the row runs, so the table the row rebuilds is shown without the
    // picker over it.
    run("stats-pick", {entry});
    mCommitting = false;
}

void StatsPanel::pressOnCell(int column, int row) {
    if (mWs == nullptr || !kestrane::IsAddColumnCell(mWs->Stats, column, row)) {
        return;
    }
    // The chooser shows the controls as they were; the row sets them from its words.
    const kestrane::ChooserControls before = mWs->Chooser;
    // The chooser edits mWs->Chooser directly. std::exchange takes what it left there and puts the
    // earlier controls back, so the workspace changes only through the row run below.
    const std::optional<std::string> definition = mChooser(*mWs);
    const kestrane::ChooserControls chosen = std::exchange(mWs->Chooser, before);
    if (!definition) {
        if (mPrompts != nullptr) {
            mPrompts->Information("Ввод отменен");
        }
        return;
    }
    if (chosen.FunctionChecked) {
        run("stats-average");
    } else {
        run("stats-ratio",
            {kestrane::text::FormatShortest(chosen.Coeff, '.'), std::to_string(chosen.OneIndex + 1),
             std::to_string(chosen.TwoIndex + 1)});
    }
}

void StatsPanel::moveOverCell(int column, int row) {
    // Only a cell change that MoveTo reports replaces the hint. Clearing the tooltip and hiding
    // the shown text first keeps the old hint from staying up over the new cell.
    if (mWs == nullptr || !mHint.MoveTo(column, row)) {
        return;
    }
    mGrid->setToolTip(QString());
    QToolTip::hideText();
    mGrid->setToolTip(Q(kestrane::StatsHeaderHint(mWs->Stats, column, row, mWs->Spectra)));
}

void StatsPanel::deleteSelection() {
    const QList<QTableWidgetSelectionRange> ranges = mGrid->selectedRanges();
    // Without a selection the current row is used. The grid row number is sent unchanged, because
    // showTable copies table rows into grid rows one for one.
    const int row = ranges.isEmpty() ? mGrid->currentRow() : ranges.first().topRow();
    run("stats-delete", {std::to_string(row)});
}

void StatsPanel::refreshStatistics() {
    run("stats-refresh");
}

void StatsPanel::sortRows() {
    run("stats-sort");
}

void StatsPanel::exportStatistics() {
    if (mWs == nullptr || mPrompts == nullptr) {
        return;
    }
    // Without peaks the grid holds nothing to write: refused before the dialog asks.
    if (mWs->PeakTable.empty()) {
        mPrompts->Error(kestrane::kNoPeakDataText);
        return;
    }
    const std::optional<kestrane::FileChoice> file =
        mPrompts->SaveFile(kestrane::SaveDataDialog("Stats.txt"));
    if (file) {
        run("export-stats", {file->Path});
    }
}

bool StatsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Key and focus handling applies only while the box is shown.
    if (watched == mCombo && event->type() == QEvent::KeyPress && mCombo->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            mCommitting = true;
            cancelCombo();
            mCommitting = false;
            return true;
        }
        // While the drop-down list is open, Enter belongs to the list and its pick arrives through
        // activated instead.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (mCombo->view() == nullptr || !mCombo->view()->isVisible())) {
            guard([this] {
                if (acceptTypedLine()) {
                    pickLine();
                }
            });
            return true;
        }
    }
    if (watched == mCombo && event->type() == QEvent::FocusOut && mCombo->isVisible()) {
        // A focus move into the box's own list is no exit.
        if (mCombo->view() == nullptr || !mCombo->view()->isVisible()) {
            guard([this] { commitLine(); });
        }
    } else if (watched == mGrid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
            // rowAt and columnAt give -1 outside the cells, and such positions are ignored below.
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int row = mGrid->rowAt(pos.y());
            const int column = mGrid->columnAt(pos.x());
            if (row >= 0 && column >= 0) {
                if (event->type() == QEvent::MouseButtonPress) {
                    guard([&] { pressOnCell(column, row); });
                    // A click on the input cell opens the picker even when the cell is
                    // already current, where no cell change is reported.
                    if (row == mGrid->currentRow() && column == mGrid->currentColumn()) {
                        guard([&] { selectCell(column, row); });
                    }
                } else {
                    guard([&] { moveOverCell(column, row); });
                }
            }
        }
    }
    // Events not consumed above, mouse ones included, still reach the grid.
    return QWidget::eventFilter(watched, event);
}
