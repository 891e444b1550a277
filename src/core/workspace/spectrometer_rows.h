// The run functions of the spectrometer-file commands of the command table.
#pragma once

#include "workspace/command_table.h"

namespace kestrane::commands {

// "Открыть"/"Добавить" with FILE read as delimited text, COLUMN chosen (0: every column).
void OpenTable(CommandContext& c);
void AddTable(CommandContext& c);
// The same with FILE read as HDF5, DATASET the intensity dataset.
void OpenHdf5(CommandContext& c);
void AddHdf5(CommandContext& c);
// Every spectrum to FILE as HDF5, one NXdata group each.
void ExportHdf5(CommandContext& c);

} // namespace kestrane::commands
