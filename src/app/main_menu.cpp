// The menus built from the command table and their items connected to its rows.
#include "main_menu.h"

#include "workspace/command_table.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The explicit length lets views that are not null-terminated convert correctly from UTF-8.
QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The action is parented to `owner`. The icon and shortcuts are set only when the table gives
// them. The shortcut text may hold more than one key sequence.
QAction* MakeAction(QWidget& owner, const kestrane::MenuItem& item) {
    auto* action = new QAction(Text(item.Shown.Caption), &owner);
    action->setObjectName(Text(item.ObjectName));
    if (!item.Shown.Icon.empty()) {
        // The copy into std::string gives ThemedIcon the null-terminated name it needs.
        action->setIcon(ThemedIcon(std::string(item.Shown.Icon).c_str()));
    }
    if (!item.Shown.Shortcut.empty()) {
        action->setShortcuts(QKeySequence::listFromString(Text(item.Shown.Shortcut)));
    }
    return action;
}

// The submenu of `tableWindow` that opens from `parent` at the item named `name`.
const kestrane::MenuInfo* FindSubmenu(std::string_view tableWindow, std::string_view parent,
                                      std::string_view name) {
    // A linear scan of the menu table; the first match is returned.
    for (const kestrane::MenuInfo& m : kestrane::Menus()) {
        if (m.Window == tableWindow && m.Parent == parent && m.ObjectName == name) {
            return &m;
        }
    }
    return nullptr;
}

void NameMenu(QMenu& menu, const kestrane::MenuInfo& info) {
    // Naming both the menu and its menuAction lets either one be found by the menu's object name.
    if (!info.ObjectName.empty()) {
        menu.setObjectName(Text(info.ObjectName));
        menu.menuAction()->setObjectName(Text(info.ObjectName));
    }
}

} // namespace

QIcon ThemedIcon(const char* name) {
    const QString n = QString::fromLatin1(name);
    // The bundled fallback is the resource ":/icons/<name>.svg".
    return QIcon::fromTheme(n, QIcon(QStringLiteral(":/icons/%1.svg").arg(n)));
}

void FillMenu(QWidget& owner, QMenu& menu, std::string_view tableWindow, std::string_view key,
              QHash<QString, QAction*>& actions) {
    // A separator is added before the item that carries it. Named separators also go into
    // `actions` so they can be found; unnamed ones do not.
    for (const kestrane::MenuItem& item : kestrane::MenuItems(tableWindow, key)) {
        if (!item.Place.Separator.empty()) {
            auto* line = new QAction(&owner);
            line->setSeparator(true);
            if (item.Place.Separator != kestrane::kUnnamedSeparator) {
                line->setObjectName(Text(item.Place.Separator));
                actions.insert(line->objectName(), line);
            }
            menu.addAction(line);
        }
        // An item that opens a submenu gets no action of its own. Its menu is filled by recursion
        // with the submenu's key, and the loop skips the action code below.
        if (const kestrane::MenuInfo* sub = FindSubmenu(tableWindow, key, item.ObjectName)) {
            QMenu* submenu = menu.addMenu(Text(sub->Caption));
            NameMenu(*submenu, *sub);
            FillMenu(owner, *submenu, tableWindow, sub->Key, actions);
            continue;
        }
        QAction* action = MakeAction(owner, item);
        action->setCheckable(item.Place.Checkable);
        menu.addAction(action);
        // QHash::insert replaces any earlier action with the same object name, so the last one
        // built wins the lookup.
        actions.insert(action->objectName(), action);
    }
}

QHash<QString, QAction*> BuildMenuBar(QMainWindow& window, const char* barName,
                                      std::string_view tableWindow) {
    QHash<QString, QAction*> actions;
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QString::fromLatin1(barName));
    for (const kestrane::MenuInfo& info : kestrane::Menus()) {
        // Only top-level menus of this window that are not popups go on the bar, in the order
        // Menus() lists them.
        if (info.Window != tableWindow || !info.Parent.empty() || info.Popup) {
            continue;
        }
        QMenu* menu = bar->addMenu(Text(info.Caption));
        NameMenu(*menu, info);
        FillMenu(window, *menu, tableWindow, info.Key, actions);
    }
    return actions;
}

QMenu* BuildPopupMenu(QWidget& owner, std::string_view tableWindow, std::string_view key,
                      QHash<QString, QAction*>& actions) {
    auto* menu = new QMenu(&owner);
    // A key with no table entry still gets a filled menu, just without an object name.
    if (const kestrane::MenuInfo* info = kestrane::FindMenu(tableWindow, key)) {
        menu->setObjectName(Text(info->ObjectName));
    }
    FillMenu(owner, *menu, tableWindow, key, actions);
    return menu;
}

QAction* AddCopyItem(QWidget& table, const char* name) {
    auto* copy = new QAction(QStringLiteral("Копировать"), &table);
    copy->setObjectName(QString::fromLatin1(name));
    copy->setShortcut(QKeySequence::Copy);
    // With this context Ctrl+C fires only while the focus is in the table or one of its children.
    // ActionsContextMenu makes the widget's actions, this item among them, its context menu.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table.addAction(copy);
    table.setContextMenuPolicy(Qt::ActionsContextMenu);
    return copy;
}

QString ItemOf(const char* key) {
    // Keys that are no command are taken to be object names already and are returned unchanged.
    const kestrane::CommandDef* command = kestrane::FindCommand(key);
    if (command == nullptr) {
        return QString::fromLatin1(key);
    }
    return Text(command->ObjectName);
}

void ConnectRows(WindowRows& commands, const QHash<QString, QAction*>& actions, QObject* window,
                 std::string_view tableWindow, const QSet<QString>& handled) {
    // Names are added to `connected` as they are linked, so when several rows share one item only
    // the first row gets connected.
    QSet<QString> connected = handled;
    for (const kestrane::CommandDef& row : kestrane::Commands()) {
        const QString name = Text(row.ObjectName);
        QAction* item = actions.value(name);
        // A row that takes words has a handler that gathers them; rows that share an item (the
        // readers of "Открыть") run the first one.
        if (row.Window != tableWindow || row.Place.Menu.empty() || !row.Args.empty() ||
            item == nullptr || connected.contains(name)) {
            continue;
        }
        connected.insert(name);
        // `commands` is captured by reference and must outlive the connection; the row id and the
        // needs are captured by value. The session and NeedMet are checked each time the item
        // fires, not when it is connected.
        QObject::connect(item, &QAction::triggered, window,
                         [&commands, id = row.Id, needs = row.Place.Needs] {
                             if (commands.session() != nullptr &&
                                 kestrane::NeedMet(needs, commands.session()->state())) {
                                 commands.row(id);
                             }
                         });
    }
}
