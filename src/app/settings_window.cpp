// The settings window: the grid over the coefficient table.
#include "settings_window.h"

#include "window_geometry.h"
#include "workspace/prompts.h"
#include "workspace/workspace.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TFrmSettings::TFrmSettings(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                           std::filesystem::path path, QWidget* parent, AppSession* session)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      mWs(ws), mSession(SessionOf(session, this)), mCommands(*this, prompts),
      mPrompts(mCommands.prompts()), mPath(std::move(path)),
      mSettings(mSession.state().Coefficients) {
    mCommands.setSession(&mSession);
    connect(&mSession, &AppSession::changed, this, [this] {
        mCommands.guard([&] {
            // Cells typed over the old table are gone with it.
            mEdits.clear();
            mEditsBefore.reset();
            fillGrid();
        });
    });
    setObjectName(QStringLiteral("FrmSettings"));
    setWindowTitle(QStringLiteral("Настройки и коэффициенты"));
    setFixedSize(kDesignedWidth, kDesignedHeight);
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
            mCommands.guard([&] {
                // Grid row r holds table row r; row 0 of the table's grid is the header.
                const int row = item->row() + 1;
                const std::string text = item->text().toStdString();
                if (!mEditsBefore) {
                    mEditsBefore = mSession.state();
                }
                mSettings.SetCell(item->column(), row, text);
                mEdits.push_back(
                    {"coeff-set", {std::to_string(row), std::to_string(item->column()), text}});
            });
        }
    });
    FormCreate();
    RestoreWindowGeometry(*this);
}

void TFrmSettings::FormCreate() {
    mSettings.Create(mPath, mWs.FirstK, mWs.WorkspaceDecimalSeparator);
    fillGrid();
    if (mSettings.LoadError()) {
        mPrompts.Error(mSettings.LoadFailureNotice());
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
    fitColumns();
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

void TFrmSettings::fitColumns() {
    // Wide enough for every header ("k(вес линии)" among them) and the scroll bar.
    QHeaderView* header = mGrid->horizontalHeader();
    int width = 2 * mGrid->frameWidth() + mGrid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < mGrid->columnCount(); ++c) {
        const int column = std::max(header->defaultSectionSize(), header->sectionSizeHint(c));
        mGrid->setColumnWidth(c, column);
        width += column;
    }
    setFixedSize(std::max(kDesignedWidth, width), kDesignedHeight);
}

void TFrmSettings::showWindow() {
    show();
    raise();
    activateWindow();
}

bool TFrmSettings::FormClose() {
    // The cells typed since the window opened are one step, taken in as the window closes;
    // with none typed nothing is recorded.
    bool applied = false;
    if (mEditsBefore) {
        mCommands.startFrom(*mEditsBefore);
    }
    mCommands.commands([this](const DialogAnswers&) { return mEdits; },
                       [&] {
                           mSettings.ApplyGrid(mWs.WorkspaceDecimalSeparator);
                           applied = true;
                       });
    if (applied) {
        mEdits.clear();
        mEditsBefore.reset();
    }
    return applied;
}

void TFrmSettings::FormDestroy() {
    // Cells typed into the open window are taken in as closing it would (the close box of the
    // main window or a signal ends the program with the window open); a cell that does not
    // convert is told and the table stays as last taken in.
    if (isVisible() || mEditsBefore) {
        mGrid->setCurrentIndex(QModelIndex());
        if (mEditsBefore) {
            FormClose();
        }
    }
    mCommands.guard([this] {
        const std::string kept = mSettings.SaveAndGetMessage();
        if (!kept.empty()) {
            mPrompts.Warning(kept);
        }
    });
}

void TFrmSettings::hideEvent(QHideEvent* event) {
    SaveWindowGeometry(*this);
    QWidget::hideEvent(event);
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
