// FrmSettings: the coefficient table in the grid SGSettings. The table is the session's, read
// from "Coeffs.txt" at the start; the cells typed are taken in, a row each, when the window is
// closed, and the table is written back at program end.
#pragma once

#include "curves/coefficient_settings.h"
#include "window_rows.h"

#include <QWidget>

#include <string>
#include <vector>

class QTableWidget;

namespace kestrane {
class Prompts;
class Workspace;
} // namespace kestrane

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // Without a session the window keeps one of its own and reads the working files into it at
    // once; a file that does not read fully is told through `prompts`; without prompts the
    // window asks with its own dialogs.
    SettingsWindow(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                   QWidget* parent = nullptr, AppSession* session = nullptr);

    const kestrane::CoefficientTable& table() const { return mSettings.Table(); }
    QTableWidget* grid() const { return mGrid; }
    // N17: shown without waiting; a second call only brings it forward.
    void showWindow();
    // Takes the cells typed into the table, a "coeff-set" row each in the order typed; false
    // (and the window stays) when one does not convert.
    bool takeTypedCells();
    // The program's end: takes in the cells typed into the open window, as closing it does,
    // then writes the table back; a failure is told, never thrown.
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillGrid();
    void fitColumns();
    static constexpr int kDesignedWidth = 312;
    static constexpr int kDesignedHeight = 318;

    const kestrane::Workspace& mWs;
    AppSession& mSession;
    WindowRows mCommands;
    kestrane::Prompts& mPrompts;
    kestrane::CoefficientSettings& mSettings;
    QTableWidget* mGrid = nullptr;
    bool mFilling = false;
    // The cells typed since the table was last taken in, each the words of its row; a cell
    // typed again keeps its place with the new text.
    std::vector<std::vector<std::string>> mTyped;
};
