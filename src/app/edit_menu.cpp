#include "edit_menu.h"

#include "main_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

void ShowHistory(QAction* undo, QAction* redo, const AppSession& session) {
    const auto show = [](QAction* item, bool can, const std::string& label) {
        if (item == nullptr) {
            return;
        }
        item->setEnabled(can);
        item->setStatusTip(can ? Q(label) : QString());
        item->setToolTip(can ? item->text() + QStringLiteral(": ") + Q(label) : item->text());
    };
    show(undo, session.canUndo(), session.undoLabel());
    show(redo, session.canRedo(), session.redoLabel());
}

void AddEditMenu(QMainWindow& window, QHash<QString, QAction*>& actions, AppSession& session,
                 WindowRows& commands) {
    auto* menu = new QMenu(QStringLiteral("Правка"), &window);
    menu->setObjectName(QStringLiteral("EditMenu"));
    menu->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    const QList<QAction*> top = window.menuBar()->actions();
    window.menuBar()->insertMenu(top.size() > 1 ? top[1] : nullptr, menu);
    QAction* items[2] = {};
    const char* names[2] = {"EditUndo", "EditRedo"};
    for (int i = 0; i < 2; ++i) {
        const ShownItem shown = ItemShown({"EditMenu", names[i]}, "main");
        auto* action = new QAction(shown.Caption, &window);
        action->setObjectName(QString::fromLatin1(names[i]));
        action->setIcon(ThemedIcon(shown.Icon.toLatin1().constData()));
        action->setShortcuts(QKeySequence::listFromString(shown.Shortcut));
        menu->addAction(action);
        actions.insert(action->objectName(), action);
        items[i] = action;
        const bool back = i == 0;
        QObject::connect(action, &QAction::triggered, &window,
                         [&commands, back] { commands.row(back ? "undo" : "redo"); });
    }
    QObject::connect(&session, &AppSession::historyChanged, &window,
                     [items, &session] { ShowHistory(items[0], items[1], session); });
    ShowHistory(items[0], items[1], session);
}

const kestrane::FileDialogSpec& ScriptDialog() {
    static const kestrane::FileDialogSpec dialog{
        "Сценарий", "Сценарии Kestrane (*.kss)|*.kss|Все файлы (*)|*", "*.kss", "session", 1};
    return dialog;
}

void SaveSessionScript(WindowRows& commands, AppSession& session) {
    commands.guard([&] {
        const std::optional<kestrane::FileChoice> file =
            commands.prompts().SaveFile(ScriptDialog());
        if (file) {
            session.saveScript(file->Path);
        }
    });
}

void RunSessionScript(WindowRows& commands, AppSession& session) {
    commands.guard([&] {
        const std::optional<kestrane::FileChoice> file =
            commands.prompts().OpenFile(ScriptDialog());
        if (file) {
            kestrane::QuietOutput out;
            session.runScript(file->Path, out);
        }
    });
}
