// The run functions of the spectrometer-file commands of the command table.
#pragma once

#include "workspace/command_table.h"

namespace kestrane::commands {

// "Открыть"/"Добавить" with FILE read as delimited text, COLUMN chosen (0: every column).
void OpenTable(CommandContext& c);
void AddTable(CommandContext& c);

} // namespace kestrane::commands
