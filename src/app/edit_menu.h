// What every window shares around the one session: "Правка" with its undo and redo (Ctrl+Z in
// any window takes back the last row of the session), and the session's script saved or run.
#pragma once

#include "window_rows.h"

#include <QHash>
#include <QString>

class QAction;
class QMainWindow;

// Adds the menu after the window's first one, its items named EditUndo and EditRedo as in the
// main window, with the command table's captions and shortcuts; they are enabled, and name
// what they would take back, as the session's history allows.
void AddEditMenu(QMainWindow& window, QHash<QString, QAction*>& actions, AppSession& session,
                 WindowRows& commands);
// Enables the two items and sets their tips from the session's history.
void ShowHistory(QAction* undo, QAction* redo, const AppSession& session);

// "Сохранить сценарий…": the session's script to a file the dialog picks.
void SaveSessionScript(WindowRows& commands, AppSession& session);
// "Выполнить сценарий…": every step of a script the dialog picks, on the session.
void RunSessionScript(WindowRows& commands, AppSession& session);
