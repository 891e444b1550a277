// Layout of the statistics panel.
#include "stats_panel.h"

#include "main_menu.h"
#include "peaks/stats_table.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

StatsPanel::StatsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mGrid = new QTableWidget(2, 5, this);
    mGrid->setObjectName(QStringLiteral("SGStats"));
    mGrid->horizontalHeader()->hide();
    mGrid->verticalHeader()->hide();
    mGrid->horizontalHeader()->setDefaultSectionSize(75);
    mGrid->setShowGrid(true);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setItem(0, 0, new QTableWidgetItem(QStringLiteral(" N линии")));
    mGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(mGrid);

    mPopup = BuildStatsPopup(*this, mActions);
    connect(mGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mPopup->popup(mGrid->viewport()->mapToGlobal(pos)); });

    mCombo = new QComboBox(this);
    mCombo->setObjectName(QStringLiteral("StatsCombo"));
    QFont comboFont = mCombo->font();
    comboFont.setPointSize(12);
    mCombo->setFont(comboFont);
    mCombo->setEditable(true);
    mCombo->hide();
    mGrid->verticalHeader()->setDefaultSectionSize(mCombo->sizeHint().height());
}

QString StatsPanel::cellText(int column, int row) const {
    const QTableWidgetItem* item = mGrid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

void StatsPanel::fillLineCombo(int firstRow, int lastRow) {
    mCombo->clear();
    for (int row = firstRow; row <= lastRow; ++row) {
        mCombo->addItem(QString::number(row));
    }
    mCombo->setCurrentIndex(0);
}

void StatsPanel::showTable(const kestrane::StatsTable& table) {
    mGrid->setRowCount(table.RowCount());
    mGrid->setColumnCount(table.ColumnCount());
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int column = 0; column < table.ColumnCount(); ++column) {
            const QString text = QString::fromStdString(table.Cell(column, row));
            QTableWidgetItem* item = mGrid->item(row, column);
            if (item == nullptr) {
                mGrid->setItem(row, column, new QTableWidgetItem(text));
            } else if (item->text() != text) {
                item->setText(text);
            }
        }
    }
}
