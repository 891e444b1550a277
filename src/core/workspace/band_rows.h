// The rows of molecular bands: line sets for the Boltzmann plot, whole-band fits of every
// spectrum and their table.
#pragma once

#include "bands/band_fit.h"
#include "workspace/command_table.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {

namespace commands {
void BandLines(CommandContext& c);
void BandFit(CommandContext& c);
void BandPopulations(CommandContext& c);
void BandResults(CommandContext& c);
} // namespace commands

// The results as CSV (RFC 4180, UTF-8, "." decimals, CR LF): a header, then a row per
// spectrum: title, band, range, every parameter with its σ, χ²ᵣ, the Trot–width correlation,
// points, iterations and the problem of a failed fit.
std::string FormatBandFitCsv(const std::vector<bands::BandFitResult>& results);
// One tab-separated line per result, as the batch tool prints them.
std::string BandFitLine(const bands::BandFitResult& r);

} // namespace kestrane
