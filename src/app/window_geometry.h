// Windows open where and as large as the user left them in the last run.
#pragma once

class QWidget;

// Restores the size and place saved under the window's object name; the designed size stays
// when nothing was saved or the saved place is on no screen now.
void RestoreWindowGeometry(QWidget& window);
void SaveWindowGeometry(const QWidget& window);
