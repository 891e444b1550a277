// The main window's menu tree: menus and items by their names, with captions and pictures.
#pragma once

#include "window_rows.h"

#include <QAction>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMainWindow;
class QWidget;

struct MenuItemSpec {
    const char* Menu; // object name of the menu
    const char* Name; // object name of the item
    // "-" for a separator line; null takes the caption, picture and shortcut from the command
    // table's entry of the item.
    const char* Caption = nullptr;
    const char* Icon = ""; // freedesktop theme name, empty when the item has no picture
};

struct MenuSpec {
    const char* Name; // empty when the menu has no object name
    const char* Caption;
    // A submenu: the menu it opens from, where an item of the same name places it.
    const char* Parent = nullptr;
};

const std::vector<MenuSpec>& MainMenus();
const std::vector<MenuItemSpec>& MainMenuItems();
const std::vector<MenuItemSpec>& StatsPopupItems();

// The theme icon, or the bundled picture of the same name when the theme has none.
class QIcon ThemedIcon(const char* name);

// Builds the menu bar of `window`, named `barName`, from the tables: every action is a child of
// the window, found by name. Items go to the menu whose name or, for unnamed menus, caption
// they give. Items without a caption of their own show the command table's entry of
// `tableWindow` (a window id of the table) for their name.
QHash<QString, QAction*> BuildMenuBar(QMainWindow& window, const char* barName,
                                      const std::vector<MenuSpec>& menus,
                                      const std::vector<MenuItemSpec>& items,
                                      std::string_view tableWindow = {});
// The caption, picture and shortcut an item shows.
struct ShownItem {
    QString Caption;
    QString Icon;
    QString Shortcut;
};
ShownItem ItemShown(const MenuItemSpec& item, std::string_view tableWindow);
QHash<QString, QAction*> BuildMainMenu(QMainWindow& window);

// The object name of the item that runs command `key` of the table; other keys are object
// names already (items that only change the view).
QString ItemOf(const char* key);

// Connects every item of `tableWindow` whose command-table row has a menu caption and whose
// object name is not in `handled` to that row: a command with a menu item and no dialog of its
// own needs no window code. While `ready` says false (a window with nothing to work on) such an
// item does nothing, as it always did.
void ConnectRows(WindowRows& commands, const QHash<QString, QAction*>& actions, QObject* window,
                 std::string_view tableWindow, const QSet<QString>& handled,
                 const std::function<bool()>& ready = {});

// Connects each action, named by its command's id or its own object name, to its handler; the
// handler runs under the window's guard. With `tableWindow`, the items of that window's rows
// that have no handler here run their rows (ConnectRows).
template <typename W>
void ConnectHandlers(WindowRows& commands, const QHash<QString, QAction*>& actions, W* window,
                     std::initializer_list<std::pair<const char*, void (W::*)()>> table,
                     std::string_view tableWindow = {}, const std::function<bool()>& ready = {}) {
    QSet<QString> handled;
    for (const auto& [key, handler] : table) {
        handled.insert(ItemOf(key));
        QObject::connect(
            actions.value(ItemOf(key)), &QAction::triggered, window,
            [&commands, window, h = handler] { commands.guard([&] { (window->*h)(); }); });
    }
    if (!tableWindow.empty()) {
        ConnectRows(commands, actions, window, tableWindow, handled, ready);
    }
}
// Builds the popup menu of the statistics grid.
QMenu* BuildStatsPopup(QWidget& owner, QHash<QString, QAction*>& actions);
