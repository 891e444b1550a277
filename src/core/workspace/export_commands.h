// "Сохранить пики" (Peaks.txt), "Экспорт пиков в Origin" (PeaksForOrigin.txt) and
// "Экспортировать в Origin" (Stats.txt): ask for the file, then write its bytes atomically.
#pragma once

#include "workspace/prompts.h"

#include <string>

namespace kestrane {

class Workspace;

// SaveDataDialog with the file name a command presets.
FileDialogSpec SaveDataDialog(const std::string& fileName);

// The two peak exports do nothing while the peak table is empty and tell the user when
// cancelled.
void ExportPeaks(const Workspace& ws, Prompts& prompts);
void ExportPeaksForOrigin(const Workspace& ws, Prompts& prompts);
void ExportStats(const Workspace& ws, Prompts& prompts);

} // namespace kestrane
