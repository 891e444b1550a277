// The menu table and the code that turns it into QActions.
#include "main_menu.h"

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
        {"Af1", "N3", "Открыть", "document-open"},
        {"Af1", "N11", "Добавить", "list-add"},
        {"Af1", "N4", "Сохранить пики", "document-save"},
        {"Af1", "Origin1", "Экспорт пиков в Origin", "document-send"},
        {"Af1", "N13", "Сохранить картинку", "image-x-generic"},
        {"Af1", "ScriptSeparator", "-", ""},
        {"Af1", "SaveScriptAction", "Сохранить сценарий…", "document-save-as"},
        {"Af1", "RunScriptAction", "Выполнить сценарий…", "system-run"},
        {"Af1", "N2", "-", ""},
        {"Af1", "N1", "Выход", "application-exit"},
        {"EditMenu", "EditUndo", "Отменить", "edit-undo"},
        {"EditMenu", "EditRedo", "Повторить", "edit-redo"},
        {"N5", "N8", "Калькулятор", "accessories-calculator"},
        {"N5", "N23", "Плоский вид", ""},
        {"N5", "N9", "Скрыть таблицу линий", ""},
        {"N5", "N10", "Скрыть легенду", ""},
        {"N5", "N18", "Скрыть статистику", ""},
        {"N5", "N21", "Трассировка значений", ""},
        {"N5", "N12", "Очистить", "edit-clear"},
        {"N5", "N24", "Сбросить всё", "edit-delete"},
        {"N5", "N14", "Выделить максимумы", "edit-find"},
        {"N5", "N15", "Изменить погрешность пиков", "document-properties"},
        {"N5", "PeakIntensityMenu", "Интенсивность пика", ""},
        {"PeakIntensityMenu", "PeakIntensityHighest", "Наибольший отсчёт", ""},
        {"PeakIntensityMenu", "PeakIntensityBaseline", "Над базовой линией", ""},
        {"PeakIntensityMenu", "PeakIntensityArea", "Площадь над базовой линией", ""},
        {"N5", "N16", "Рассчитать температурные кривые", "x-office-spreadsheet"},
        {"N5", "N17", "Настройки", "preferences-system"},
        {"N25", "N26", "Обработка ВАХ", "utilities-system-monitor"},
        {"N6", "N7", "Справка", "help-contents"},
    };
    return items;
}

const std::vector<MenuItemSpec>& StatsPopupItems() {
    static const std::vector<MenuItemSpec> items = {
        {"PopupMenuStats", "N19", "Удалить выделение", ""},
        {"PopupMenuStats", "N22", "Сортировать", ""},
        {"PopupMenuStats", "Origin2", "Экспортировать в Origin", ""},
        {"PopupMenuStats", "N20", "Обновить", ""},
    };
    return items;
}

QIcon ThemedIcon(const char* name) {
    const QString n = QString::fromLatin1(name);
    return QIcon::fromTheme(n, QIcon(QStringLiteral(":/icons/%1.svg").arg(n)));
}

namespace {

QAction* MakeAction(QWidget& owner, const MenuItemSpec& item) {
    auto* action = new QAction(&owner);
    action->setObjectName(QString::fromLatin1(item.Name));
    if (QString::fromUtf8(item.Caption) == QStringLiteral("-")) {
        action->setSeparator(true);
    } else {
        action->setText(QString::fromUtf8(item.Caption));
    }
    if (*item.Icon != '\0') {
        action->setIcon(ThemedIcon(item.Icon));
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
              const std::vector<MenuItemSpec>& items, QHash<QString, QAction*>& actions) {
    for (const MenuItemSpec& item : items) {
        if (qstrcmp(item.Menu, key) != 0) {
            continue;
        }
        if (const MenuSpec* sub = FindSubmenu(menus, key, item.Name)) {
            QMenu* submenu = menu.addMenu(QString::fromUtf8(sub->Caption));
            submenu->setObjectName(QString::fromLatin1(sub->Name));
            submenu->menuAction()->setObjectName(QString::fromLatin1(sub->Name));
            FillMenu(window, *submenu, sub->Name, menus, items, actions);
            continue;
        }
        QAction* action = MakeAction(window, item);
        menu.addAction(action);
        if (*item.Name != '\0') {
            actions.insert(action->objectName(), action);
        }
    }
}

} // namespace

QHash<QString, QAction*> BuildMenuBar(QMainWindow& window, const char* barName,
                                      const std::vector<MenuSpec>& menus,
                                      const std::vector<MenuItemSpec>& items) {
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
        FillMenu(window, *menu, key, menus, items, actions);
    }
    return actions;
}

QHash<QString, QAction*> BuildMainMenu(QMainWindow& window) {
    return BuildMenuBar(window, "MainMenu", MainMenus(), MainMenuItems());
}

QMenu* BuildStatsPopup(QWidget& owner, QHash<QString, QAction*>& actions) {
    auto* menu = new QMenu(&owner);
    menu->setObjectName(QStringLiteral("PopupMenuStats"));
    for (const MenuItemSpec& item : StatsPopupItems()) {
        QAction* action = MakeAction(owner, item);
        menu->addAction(action);
        actions.insert(action->objectName(), action);
    }
    return menu;
}
