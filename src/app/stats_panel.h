// Panel2: the statistics grid SGStats over the workspace's StatsTable, its popup menu, the
// line picker StatsCombo over the input row, the header hints and the " +" column chooser.
// What the user picks becomes a row of the command table, run by the main window.
#pragma once

#include "peaks/stats_table.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QTableWidget;

namespace kestrane {
class Prompts;
class Workspace;
} // namespace kestrane

class StatsPanel : public QWidget {
    Q_OBJECT
public:
    // Runs row `id` of the command table with `words` on the window's session; true when it
    // ran without error.
    using RowRunner =
        std::function<bool(std::string_view id, const std::vector<std::string>& words)>;
    // Asks for a derived column's definition; nullopt when cancelled.
    using ChooserRunner = std::function<std::optional<std::string>(kestrane::Workspace&)>;

    explicit StatsPanel(QWidget* parent = nullptr);

    // Connects the panel to the window's workspace; until then it only shows its layout.
    void attach(kestrane::Workspace& ws, kestrane::Prompts& prompts, RowRunner run);
    // Tests script the chooser through this; the default shows FrmChooser modally.
    void setChooserRunner(ChooserRunner runner) { mChooser = std::move(runner); }

    QTableWidget* grid() const { return mGrid; }
    QComboBox* combo() const { return mCombo; }
    QMenu* popup() const { return mPopup; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    // The grid's cell text, empty for a cell never written.
    QString cellText(int column, int row) const;
    // FillLineCombo: the line numbers of the active range.
    void fillLineCombo(int firstRow, int lastRow);
    // Shows the table's cells.
    void showTable(const kestrane::StatsTable& table);

    // handlers:
    void selectCell(int column, int row);
    void pressOnCell(int column, int row);
    void moveOverCell(int column, int row);
    void pickLine();
    void commitLine();
    void deleteSelection();
    void refreshStatistics();
    void sortRows();
    void exportStatistics();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(std::string_view id, const std::vector<std::string>& words = {});
    // Grid and box events run under the window's guard, as its commands do.
    void guard(const std::function<void()>& handler);
    // The typed text, when it is a line of the list, becomes the pick; otherwise it is refused.
    bool acceptTypedLine();
    void cancelCombo();
    void placeCombo(int column, int row);

    QTableWidget* mGrid;
    QComboBox* mCombo;
    QMenu* mPopup;
    QHash<QString, QAction*> mActions;
    kestrane::Workspace* mWs = nullptr;
    kestrane::Prompts* mPrompts = nullptr;
    RowRunner mRun;
    ChooserRunner mChooser;
    kestrane::StatsHintTracker mHint;
    bool mCommitting = false;
};
