// The desktop's calculator and the help file.
#pragma once

#include <QString>
#include <QStringList>

// The calculators looked for, in order of preference.
QStringList CalculatorCandidates();
// The first candidate found on PATH; empty when none.
QString FindCalculator();
// Starts it detached with no arguments; nothing happens when there is none.
bool StartCalculator();

inline constexpr const char* kHelpFileName = "Feravin.chm";
inline constexpr const char* kHelpNotStarted =
    "Запуск из программы не удался, откройте прилагающийся файл справки вручную";
// Told when none of the candidates is on PATH.
QString CalculatorMissingText();
// The help file in the current directory; empty when it is not there.
QString HelpFilePath();

// The folders where the user guide installed with the program may be: next to the program in
// the build tree and under the installation's share/doc.
QStringList GuideFolders();
// index.html of the first folder that has one; empty when none has.
QString GuidePath(const QStringList& folders);
