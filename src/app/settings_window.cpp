// The settings window: the grid over the coefficient table.
#include "settings_window.h"

#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

TFrmSettings::TFrmSettings(const kestrane::Workspace& ws, kestrane::Prompts& prompts,
                           std::filesystem::path path, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      mWs(ws), mPrompts(prompts), mPath(std::move(path)) {
    setObjectName(QStringLiteral("FrmSettings"));
    setWindowTitle(QStringLiteral("Настройки и коэффициенты"));
    setFixedSize(312, 318);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mGrid = new QTableWidget(0, kestrane::CoefficientSettings::kColumnCount, this);
    mGrid->setObjectName(QStringLiteral("SGSettings"));
    mGrid->horizontalHeader()->setDefaultSectionSize(70);
    mGrid->verticalHeader()->hide();
    mGrid->verticalHeader()->setDefaultSectionSize(20);
    mGrid->setShowGrid(true);
    mGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    layout->addWidget(mGrid);
    connect(mGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!mFilling) {
            // Grid row r holds table row r; row 0 of the table's grid is the header.
            mSettings.SetCell(item->column(), item->row() + 1, item->text().toStdString());
        }
    });
    FormCreate();
}

void TFrmSettings::FormCreate() {
    mSettings.Create(mPath, mWs.FirstK, mWs.WorkspaceDecimalSeparator);
    fillGrid();
    if (mSettings.LoadError()) {
        mPrompts.Information(mSettings.LoadFailureNotice());
    }
}

void TFrmSettings::fillGrid() {
    mFilling = true;
    // The header row of the table's grid is the grid's fixed header here.
    QStringList headers;
    for (int c = 0; c < kestrane::CoefficientSettings::kColumnCount; ++c) {
        headers << QString::fromStdString(mSettings.Cell(c, 0));
    }
    mGrid->setHorizontalHeaderLabels(headers);
    mGrid->setRowCount(mSettings.RowCount() - 1);
    const QColor fixedBackground = palette().color(QPalette::Button);
    for (int r = 1; r < mSettings.RowCount(); ++r) {
        for (int c = 0; c < kestrane::CoefficientSettings::kColumnCount; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(mSettings.Cell(c, r)));
            if (c == 0) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setBackground(fixedBackground);
            }
            mGrid->setItem(r - 1, c, item);
        }
    }
    mFilling = false;
}

void TFrmSettings::showWindow() {
    show();
    raise();
    activateWindow();
}

bool TFrmSettings::FormClose() {
    try {
        mSettings.ApplyGrid(mWs.WorkspaceDecimalSeparator);
    } catch (const std::exception& e) {
        mPrompts.Information(e.what());
        return false;
    }
    return true;
}

void TFrmSettings::FormDestroy() {
    try {
        const std::string kept = mSettings.SaveAtExit();
        if (!kept.empty()) {
            mPrompts.Information(kept);
        }
    } catch (const std::exception& e) {
        mPrompts.Information(e.what());
    }
}

void TFrmSettings::closeEvent(QCloseEvent* event) {
    // Moving off the current cell commits a cell being typed, so its text is converted too.
    mGrid->setCurrentIndex(QModelIndex());
    if (FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}
