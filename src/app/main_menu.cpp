// The menu table and the code that turns it into QActions.
#include "main_menu.h"

#include "workspace/command_table.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

const std::vector<MenuSpec>& MainMenus() {
    static const std::vector<MenuSpec> menus = {
        {"Af1", "Файл"},       {"EditMenu", "Правка"},
        {"N5", "Опции"},       {"N25", "Модули"},
        {"N6", "О программе"}, {"PeakIntensityMenu", "Интенсивность пика", "N5"},
    };
    return menus;
}

const std::vector<MenuItemSpec>& MainMenuItems() {
    static const std::vector<MenuItemSpec> items = {
        {"Af1", "N3"},
        {"Af1", "N11"},
        {"Af1", "N4"},
        {"Af1", "Origin1"},
        {"Af1", "N13"},
        {"Af1", "ScriptSeparator", "-"},
        {"Af1", "SaveScriptAction"},
        {"Af1", "RunScriptAction"},
        {"Af1", "N2", "-"},
        {"Af1", "N1"},
        {"EditMenu", "EditUndo"},
        {"EditMenu", "EditRedo"},
        {"N5", "N8"},
        {"N5", "N23"},
        {"N5", "N9"},
        {"N5", "N10"},
        {"N5", "N18"},
        {"N5", "N21"},
        {"N5", "N12"},
        {"N5", "N24"},
        {"N5", "N14"},
        {"N5", "N15"},
        {"N5", "PeakIntensityMenu"},
        {"PeakIntensityMenu", "PeakIntensityHighest"},
        {"PeakIntensityMenu", "PeakIntensityBaseline"},
        {"PeakIntensityMenu", "PeakIntensityArea"},
        {"N5", "N16"},
        {"N5", "N17"},
        {"N25", "N26"},
        {"N6", "N7"},
    };
    return items;
}

const std::vector<MenuItemSpec>& StatsPopupItems() {
    static const std::vector<MenuItemSpec> items = {
        {"PopupMenuStats", "N19"},
        {"PopupMenuStats", "N22"},
        {"PopupMenuStats", "Origin2"},
        {"PopupMenuStats", "N20"},
    };
    return items;
}

ShownItem ItemShown(const MenuItemSpec& item, std::string_view tableWindow) {
    if (item.Caption != nullptr) {
        return {QString::fromUtf8(item.Caption), QString::fromLatin1(item.Icon), QString()};
    }
    const std::optional<kestrane::MenuEntry> entry =
        kestrane::FindMenuEntry(tableWindow, item.Name);
    if (!entry) {
        // A menu without its entry is a fault of the tables, found by the menu tests.
        return {QString::fromLatin1(item.Name), QString(), QString()};
    }
    const auto text = [](std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    return {text(entry->Caption), text(entry->Icon), text(entry->Shortcut)};
}

QString ItemOf(const char* key) {
    const kestrane::CommandDef* command = kestrane::FindCommand(key);
    if (command == nullptr) {
        return QString::fromLatin1(key);
    }
    return QString::fromLatin1(command->ObjectName.data(),
                               static_cast<qsizetype>(command->ObjectName.size()));
}

void ConnectRows(WindowRows& commands, const QHash<QString, QAction*>& actions, QObject* window,
                 std::string_view tableWindow, const QSet<QString>& handled,
                 const std::function<bool()>& ready) {
    QSet<QString> connected = handled;
    for (const kestrane::CommandDef& row : kestrane::Commands()) {
        const QString name = QString::fromLatin1(row.ObjectName.data(),
                                                 static_cast<qsizetype>(row.ObjectName.size()));
        QAction* item = actions.value(name);
        // Rows that share an item (the readers of "Открыть") run the first one.
        if (row.Window != tableWindow || row.Caption.empty() || item == nullptr ||
            connected.contains(name)) {
            continue;
        }
        connected.insert(name);
        QObject::connect(item, &QAction::triggered, window, [&commands, ready, id = row.Id] {
            if (!ready || ready()) {
                commands.row(id);
            }
        });
    }
}

QIcon ThemedIcon(const char* name) {
    const QString n = QString::fromLatin1(name);
    return QIcon::fromTheme(n, QIcon(QStringLiteral(":/icons/%1.svg").arg(n)));
}

namespace {

QAction* MakeAction(QWidget& owner, const MenuItemSpec& item, std::string_view tableWindow) {
    auto* action = new QAction(&owner);
    action->setObjectName(QString::fromLatin1(item.Name));
    const ShownItem shown = ItemShown(item, tableWindow);
    if (shown.Caption == QStringLiteral("-")) {
        action->setSeparator(true);
    } else {
        action->setText(shown.Caption);
    }
    if (!shown.Icon.isEmpty()) {
        action->setIcon(ThemedIcon(shown.Icon.toLatin1().constData()));
    }
    if (!shown.Shortcut.isEmpty()) {
        action->setShortcuts(QKeySequence::listFromString(shown.Shortcut));
    }
    return action;
}

} // namespace

namespace {

const MenuSpec* FindSubmenu(const std::vector<MenuSpec>& menus, const char* parent,
                            const char* name) {
    for (const MenuSpec& m : menus) {
        if (m.Parent != nullptr && qstrcmp(m.Parent, parent) == 0 && qstrcmp(m.Name, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

void FillMenu(QMainWindow& window, QMenu& menu, const char* key, const std::vector<MenuSpec>& menus,
              const std::vector<MenuItemSpec>& items, QHash<QString, QAction*>& actions,
              std::string_view tableWindow) {
    for (const MenuItemSpec& item : items) {
        if (qstrcmp(item.Menu, key) != 0) {
            continue;
        }
        if (const MenuSpec* sub = FindSubmenu(menus, key, item.Name)) {
            QMenu* submenu = menu.addMenu(QString::fromUtf8(sub->Caption));
            submenu->setObjectName(QString::fromLatin1(sub->Name));
            submenu->menuAction()->setObjectName(QString::fromLatin1(sub->Name));
            FillMenu(window, *submenu, sub->Name, menus, items, actions, tableWindow);
            continue;
        }
        QAction* action = MakeAction(window, item, tableWindow);
        menu.addAction(action);
        if (*item.Name != '\0') {
            actions.insert(action->objectName(), action);
        }
    }
}

} // namespace

QHash<QString, QAction*> BuildMenuBar(QMainWindow& window, const char* barName,
                                      const std::vector<MenuSpec>& menus,
                                      const std::vector<MenuItemSpec>& items,
                                      std::string_view tableWindow) {
    QHash<QString, QAction*> actions;
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QString::fromLatin1(barName));
    for (const MenuSpec& menuDef : menus) {
        if (menuDef.Parent != nullptr) {
            continue;
        }
        QMenu* menu = bar->addMenu(QString::fromUtf8(menuDef.Caption));
        const char* key = *menuDef.Name != '\0' ? menuDef.Name : menuDef.Caption;
        if (*menuDef.Name != '\0') {
            menu->setObjectName(QString::fromLatin1(menuDef.Name));
            menu->menuAction()->setObjectName(QString::fromLatin1(menuDef.Name));
        }
        FillMenu(window, *menu, key, menus, items, actions, tableWindow);
    }
    return actions;
}

QHash<QString, QAction*> BuildMainMenu(QMainWindow& window) {
    return BuildMenuBar(window, "MainMenu", MainMenus(), MainMenuItems(), "main");
}

QMenu* BuildStatsPopup(QWidget& owner, QHash<QString, QAction*>& actions) {
    auto* menu = new QMenu(&owner);
    menu->setObjectName(QStringLiteral("PopupMenuStats"));
    for (const MenuItemSpec& item : StatsPopupItems()) {
        QAction* action = MakeAction(owner, item, "stats");
        menu->addAction(action);
        actions.insert(action->objectName(), action);
    }
    return menu;
}
