// Panel2: the statistics grid SGStats with its popup menu and the line picker StatsCombo.
// The grid's behaviour comes with the statistics work; here it is laid out and reachable.
#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QTableWidget;

namespace kestrane {
class StatsTable;
}

class StatsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatsPanel(QWidget* parent = nullptr);

    QTableWidget* grid() const { return mGrid; }
    QComboBox* combo() const { return mCombo; }
    QMenu* popup() const { return mPopup; }
    QAction* action(const QString& name) const { return mActions.value(name); }
    // The grid's cell text, empty for a cell never written.
    QString cellText(int column, int row) const;
    // FillLineCombo: the line numbers of the active range.
    void fillLineCombo(int firstRow, int lastRow);
    // Shows the statistics table's cells.
    void showTable(const kestrane::StatsTable& table);

private:
    QTableWidget* mGrid;
    QComboBox* mCombo;
    QMenu* mPopup;
    QHash<QString, QAction*> mActions;
};
