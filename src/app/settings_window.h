// FrmSettings: the coefficient table in the grid SGSettings. The table is read from
// "Coeffs.txt" when the window is made, taken from the grid when it is closed and written
// back at program end.
#pragma once

#include "curves/coefficient_settings.h"
#include "window_commands.h"

#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QTableWidget;

namespace kestrane {
class Prompts;
class Workspace;
} // namespace kestrane

class TFrmSettings : public QWidget {
    Q_OBJECT
public:
    // Runs FormCreate: the file at `path` is loaded at once; a file that does not read fully
    // is told through `prompts`; without prompts the window asks with its own dialogs.
    TFrmSettings(const kestrane::Workspace& ws, kestrane::Prompts* prompts,
                 std::filesystem::path path, QWidget* parent = nullptr,
                 AppSession* session = nullptr);

    const kestrane::CoefficientTable& table() const { return mSettings.Table(); }
    QTableWidget* grid() const { return mGrid; }
    // N17: shown without waiting; a second call only brings it forward.
    void showWindow();
    // FormClose: takes the grid into the table; false (and the window stays) when a cell
    // does not convert.
    bool FormClose();
    // FormDestroy: takes in the cells typed into the open window, as FormClose does, then
    // writes the table back; a failure is told, never thrown.
    void FormDestroy();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void fillGrid();
    void fitColumns();
    static constexpr int kDesignedWidth = 312;
    static constexpr int kDesignedHeight = 318;

    const kestrane::Workspace& mWs;
    AppSession& mSession;
    WindowCommands mCommands;
    kestrane::Prompts& mPrompts;
    std::filesystem::path mPath;
    kestrane::CoefficientSettings& mSettings;
    QTableWidget* mGrid = nullptr;
    bool mFilling = false;
    // The cells typed since the table was last taken in, and the session before the first.
    std::vector<WindowCommands::Call> mEdits;
    std::optional<kestrane::Session> mEditsBefore;
};
