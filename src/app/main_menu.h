// Menus from the command table: the menu bars and popup menus of every window, built from the
// table's menus and the placement of its rows and view items, and their items connected.
#pragma once

#include "window_rows.h"

#include <QAction>
#include <QHash>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <string_view>
#include <utility>

class QAction;
class QIcon;
class QMenu;
class QMainWindow;
class QWidget;

// The theme icon, or the bundled picture of the same name when the theme has none.
QIcon ThemedIcon(const char* name);

// Builds the menu bar of `window`, named `barName`, with the menus of `tableWindow` (a window id
// of the table) and the items placed in them. Every action is a child of the window, found by
// its object name in what this returns.
QHash<QString, QAction*> BuildMenuBar(QMainWindow& window, const char* barName,
                                      std::string_view tableWindow);
// Adds the items of menu `key` of `tableWindow` to `menu`, submenus included; their actions
// belong to `owner`.
void FillMenu(QWidget& owner, QMenu& menu, std::string_view tableWindow, std::string_view key,
              QHash<QString, QAction*>& actions);
// The popup menu `key` of `tableWindow`, owned by `owner`.
QMenu* BuildPopupMenu(QWidget& owner, std::string_view tableWindow, std::string_view key,
                      QHash<QString, QAction*>& actions);

// A "Копировать" item named `name` on `table`, its context menu and Ctrl+C while the table has
// the focus.
QAction* AddCopyItem(QWidget& table, const char* name);

// The object name of the item that runs command `key` of the table; other keys are object
// names already (items that are no rows).
QString ItemOf(const char* key);

// Connects every item of `tableWindow` placed by a row that takes no words and whose object
// name is not in `handled` to that row: a command with a menu item and no dialog of its own
// needs no window code. While the session lacks what the row's item needs (MenuPlace::Needs)
// the item does nothing.
void ConnectRows(WindowRows& commands, const QHash<QString, QAction*>& actions, QObject* window,
                 std::string_view tableWindow, const QSet<QString>& handled);

// Connects each action, named by its command's id or its own object name, to its handler; the
// handler runs under the window's guard. With `tableWindow`, the items of that window's rows
// that have no handler here run their rows (ConnectRows).
template <typename W>
void ConnectHandlers(WindowRows& commands, const QHash<QString, QAction*>& actions, W* window,
                     std::initializer_list<std::pair<const char*, void (W::*)()>> table,
                     std::string_view tableWindow = {}) {
    QSet<QString> handled;
    for (const auto& [key, handler] : table) {
        handled.insert(ItemOf(key));
        QObject::connect(
            actions.value(ItemOf(key)), &QAction::triggered, window,
            [&commands, window, h = handler] { commands.guard([&] { (window->*h)(); }); });
    }
    if (!tableWindow.empty()) {
        ConnectRows(commands, actions, window, tableWindow, handled);
    }
}
