// The I-V window's probe-analysis commands: the smoothing window, the probe and gas, the Te
// range, the energy zero of "Развернуть", and the plasma-parameter tables.
#pragma once

#include "workspace/command_table.h"

namespace kestrane::commands {

void IvWindow(CommandContext& c);
void IvEnergyZero(CommandContext& c);
void ProbeArea(CommandContext& c);
void Gas(CommandContext& c);
void IvTeRange(CommandContext& c);
void IvTeRangeAuto(CommandContext& c);
void IvIonModel(CommandContext& c);
void IvCurrentScale(CommandContext& c);
void IvParams(CommandContext& c);
void IvParamsFiles(CommandContext& c);

// The words of the iv-energy-zero argument.
inline constexpr const char* kEnergyZeroDefault = "default";
inline constexpr const char* kEnergyZeroPlasmaPotential = "vp";

} // namespace kestrane::commands
