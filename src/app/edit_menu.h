// "Правка" with the session's undo and redo, for the windows whose own menus do not hold it:
// Ctrl+Z in any window takes back the last command of the one session.
#pragma once

#include "window_commands.h"

#include <QHash>
#include <QString>

class QAction;
class QMainWindow;

// Adds the menu after the window's first one, its items named EditUndo and EditRedo as in the
// main window, with the command table's captions and shortcuts; they are enabled, and name
// what they would take back, as the session's history allows.
void AddEditMenu(QMainWindow& window, QHash<QString, QAction*>& actions, AppSession& session,
                 const WindowCommands& commands);
// Enables the two items and sets their tips from the session's history.
void ShowHistory(QAction* undo, QAction* redo, const AppSession& session);
