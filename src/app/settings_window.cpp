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

SettingsWindow::SettingsWindow(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                               QWidget* parent, AppSession* session)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      mWs(ws), mSession(SessionOf(session, this)), mCommands(*this, prompts),
      mPrompts(mCommands.prompts()), mSettings(mSession.state().Coefficients) {
    mCommands.setSession(&mSession);
    connect(&mSession, &AppSession::changed, this,
            [this] { mCommands.guard([&] { fillGrid(); }); });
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
        // Column K is never read back.
        if (!mFilling && item->column() > 0) {
            mCommands.guard([&] {
                // Grid row r holds table row r; row 0 of the table's grid is the header.
                std::vector<std::string> words = {std::to_string(item->row() + 1),
                                                  std::to_string(item->column()),
                                                  item->text().toStdString()};
                const auto same = std::find_if(mTyped.begin(), mTyped.end(), [&](const auto& w) {
                    return w[0] == words[0] && w[1] == words[1];
                });
                if (same != mTyped.end()) {
                    *same = std::move(words);
                } else {
                    mTyped.push_back(std::move(words));
                }
            });
        }
    });
    if (session == nullptr) {
        // A window on its own reads its file as the start does.
        mSettings.Create(kestrane::kCoefficientsFileName, mWs.FirstK,
                         mWs.WorkspaceDecimalSeparator);
        if (mSettings.LoadError()) {
            mPrompts.Error(mSettings.LoadFailureNotice());
        }
    }
    fillGrid();
    RestoreWindowGeometry(*this);
}

void SettingsWindow::fillGrid() {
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
    // Cells typed and not yet taken in stay as typed over the table shown.
    for (const std::vector<std::string>& typed : mTyped) {
        if (QTableWidgetItem* item = mGrid->item(std::stoi(typed[0]) - 1, std::stoi(typed[1]))) {
            item->setText(QString::fromStdString(typed[2]));
        }
    }
    mFilling = false;
}

void SettingsWindow::fitColumns() {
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

void SettingsWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

bool SettingsWindow::takeTypedCells() {
    while (!mTyped.empty()) {
        // A cell that does not convert stays typed, and the window open, until it is put right.
        if (!mCommands.row("coeff-set", mTyped.front())) {
            return false;
        }
        mTyped.erase(mTyped.begin());
    }
    return true;
}

void SettingsWindow::finish() {
    // Cells typed into the open window are taken in as closing it would (the close box of the
    // main window or a signal ends the program with the window open); a cell that does not
    // convert is told and the table stays as last taken in.
    mGrid->setCurrentIndex(QModelIndex());
    takeTypedCells();
    mCommands.guard([this] {
        const std::string kept = mSettings.SaveAndGetMessage();
        if (!kept.empty()) {
            mPrompts.Warning(kept);
        }
    });
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    SaveWindowGeometry(*this);
    QWidget::hideEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Moving off the current cell commits a cell being typed, so its text is converted too.
    mGrid->setCurrentIndex(QModelIndex());
    if (takeTypedCells()) {
        event->accept();
    } else {
        event->ignore();
    }
}
