// The main window's menu tree: menus and items by their names, with captions and pictures.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMainWindow;
class QWidget;

struct MenuItemSpec {
    const char* Menu;    // object name of the menu
    const char* Name;    // object name of the item
    const char* Caption; // "-" for a separator line
    const char* Icon;    // freedesktop theme name, empty when the item has no picture
};

struct MenuSpec {
    const char* Name;
    const char* Caption;
};

const std::vector<MenuSpec>& MainMenus();
const std::vector<MenuItemSpec>& MainMenuItems();
const std::vector<MenuItemSpec>& StatsPopupItems();

// The theme icon, or the bundled picture of the same name when the theme has none.
class QIcon ThemedIcon(const char* name);

// Builds the menu bar of `window`; every action is a child of the window, found by name.
QHash<QString, QAction*> BuildMainMenu(QMainWindow& window);
// Builds the popup menu of the statistics grid.
QMenu* BuildStatsPopup(QWidget& owner, QHash<QString, QAction*>& actions);
