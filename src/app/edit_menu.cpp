/*
 * Builds the shared edit menu in a main window from the command table's "main" entry named
 * EditMenu and ties each of its items to the row with the same id on the window's WindowRows. The
 * undo and redo items follow the session: ShowHistory sets them once when the menu is built and
 * again on every historyChanged signal. The script save and run both open their file dialog inside
 * commands.guard with the one ScriptDialog spec, and a cancelled dialog leaves the session
 * untouched.
 */
#include "edit_menu.h"

#include "main_menu.h"
#include "workspace/command_table.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

void ShowHistory(QAction* undo, QAction* redo, const AppSession& session) {
    // A null item is skipped, so a table without undo or redo still builds. With item text T and
    // label L, the tooltip reads "T: L" when the step is possible and just "T" otherwise, and the
    // status tip is emptied so no stale label lingers.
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
    // The main window's "Правка", in any window: the same rows of the one session.
    const kestrane::MenuInfo* info = kestrane::FindMenu("main", "EditMenu");
    auto* menu = new QMenu(
        QString::fromUtf8(info->Caption.data(), static_cast<qsizetype>(info->Caption.size())),
        &window);
    menu->setObjectName(QString::fromLatin1(info->ObjectName.data(),
                                            static_cast<qsizetype>(info->ObjectName.size())));
    // The menu's own action gets the same object name, so it can be found among the menu bar's
    // actions.
    menu->menuAction()->setObjectName(menu->objectName());
    const QList<QAction*> top = window.menuBar()->actions();
    // The menu is inserted before the second top-level menu, which puts it right after the first.
    // With fewer than two menus, nullptr appends it at the end.
    window.menuBar()->insertMenu(top.size() > 1 ? top[1] : nullptr, menu);
    FillMenu(window, *menu, "main", info->Key, actions);
    for (const kestrane::MenuItem& item : kestrane::MenuItems("main", info->Key)) {
        QObject::connect(
            actions.value(QString::fromLatin1(item.ObjectName.data(),
                                              static_cast<qsizetype>(item.ObjectName.size()))),
            &QAction::triggered, &window, [&commands, id = item.Row->Id] { commands.row(id); });
    }
    QAction* undo = actions.value(ItemOf("undo"));
    QAction* redo = actions.value(ItemOf("redo"));
    // The window is the context object, so the connection dies with it. The captured undo and redo
    // pointers may be null, and ShowHistory allows for that.
    QObject::connect(&session, &AppSession::historyChanged, &window,
                     [undo, redo, &session] { ShowHistory(undo, redo, session); });
    ShowHistory(undo, redo, session);
}

const kestrane::FileDialogSpec& ScriptDialog() {
    // Built once, on first use, and shared by the save and the run dialog.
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
            // The run writes to a QuietOutput that lives only for this call.
            kestrane::QuietOutput out;
            session.runScript(file->Path, out);
        }
    });
}
