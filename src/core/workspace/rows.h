// The rows' run functions, by window: main_rows.cpp (the main window, its statistics grid and
// chooser, the settings window, undo and redo), curves_rows.cpp (the temperature curves and
// their ranges dialog), iv_rows.cpp (the I-V window). The probe's and the temperatures' rows
// are in probe_rows.h and temperature_rows.h. Each calls the core commands of its window
// (peak_commands.h, stats_commands.h, … in this folder, or a domain folder's) on the session;
// the windows only gather a row's words (src/app/window_rows.h).
#pragma once

#include "workspace/command_table.h"

namespace kestrane::commands {

// main window: working files and spectra
void LoadLines(CommandContext& c);
void LoadCoefficients(CommandContext& c);
void Open(CommandContext& c);
void OpenText(CommandContext& c);
void OpenContainer(CommandContext& c);
void Add(CommandContext& c);
void AddText(CommandContext& c);
void AddContainer(CommandContext& c);
void Clear(CommandContext& c);
void Reset(CommandContext& c);
void RemoveSpectrum(CommandContext& c);
void KeepSpectra(CommandContext& c);
void SaveWorkingFiles(CommandContext& c);
void ReadWorkingFiles(CommandContext& c);
void SetLineCell(CommandContext& c);
void PressLineKey(CommandContext& c);
// undo history
void Undo(CommandContext& c);
void Redo(CommandContext& c);
// main window: peaks
void Tolerance(CommandContext& c);
void Range(CommandContext& c);
void Search(CommandContext& c);
void MoveMark(CommandContext& c);
void ExportPeaksFile(CommandContext& c);
void ExportPeaksOriginFile(CommandContext& c);
// statistics grid, its popup menu and the chooser
void StatsPick(CommandContext& c);
void StatsRatio(CommandContext& c);
void StatsAverage(CommandContext& c);
void StatsSort(CommandContext& c);
void StatsDelete(CommandContext& c);
void StatsRefresh(CommandContext& c);
void ExportStatsFile(CommandContext& c);
// settings window
void SetCoefficient(CommandContext& c);
// temperature curves window and its ranges dialog
void Curves(CommandContext& c);
void Groups(CommandContext& c);
void GroupsCancel(CommandContext& c);
void FitStandard(CommandContext& c);
void FitHot(CommandContext& c);
void FitVisible(CommandContext& c);
void FitClear(CommandContext& c);
void RemoveCurve(CommandContext& c);
void ExportCurvesFile(CommandContext& c);
// I-V window
void IvProcess(CommandContext& c);
void IvProcessOpen(CommandContext& c);
void IvAdd(CommandContext& c);
void IvOpen(CommandContext& c);
void IvLoadCancelled(CommandContext& c);
void IvFit(CommandContext& c);
void IvDiff1(CommandContext& c);
void IvDiff2(CommandContext& c);
void IvMirror(CommandContext& c);
void IvCompare(CommandContext& c);
void IvTrim(CommandContext& c);
void IvClear(CommandContext& c);
void IvSaveChanges(CommandContext& c);
void IvSaveAll(CommandContext& c);

} // namespace kestrane::commands
