// Reading spectrum files and the line table into the workspace: the readers return plain
// values, these attach them.
#pragma once

#include "peaks/line_table.h"
#include "spectra/spectrs_reader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {

class Workspace;

// Reads the file into a new spectrum titled with the file name and attaches it with the red
// colour trigger. Returns false, changing nothing, when the file does not exist. Throws
// kestrane::Error when it cannot be read or holds a run that is not a number; nothing is
// attached then.
bool LoadTextSpectrum(Workspace& workspace, const std::filesystem::path& file);

// Appends one spectrum per intensity column of every curve, in file order, with the black
// colour trigger. A file that fails anywhere, a curve's title included, adds nothing. Returns
// the warnings of the read: bytes left after the last curve, a file without spectra.
std::vector<std::string> LoadContainerSpectra(Workspace& workspace,
                                              const std::filesystem::path& fileName);
// The attaching half of LoadContainerSpectra, for a reader already loaded.
void AttachContainerSpectra(Workspace& workspace, const TSpectrsReader& reader);

// The start-up load: the table, the separator and the default active range, which is set
// also when the file could not be read.
LineTableLoad LoadLineTable(const std::filesystem::path& path, Workspace& ws);

} // namespace kestrane
