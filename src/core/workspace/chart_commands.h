// What the spectra chart asks of the workspace: mark texts and removing a spectrum.
#pragma once

#include <cstddef>
#include <string>

namespace kestrane {

class Workspace;
struct Spectrum;

// The label of point i of S: its intensity rounded half to even, in shortest general form,
// when a PeakMarks entry of S lists i; empty otherwise (no label). An intensity with no 64-bit
// integer (1e20, INF) is written unrounded.
std::string MarkText(const Workspace& ws, const Spectrum& s, std::size_t i);
// The same for a point known to be marked, without looking through the marks.
std::string MarkedPointText(const Workspace& ws, const Spectrum& s, std::size_t i);

// Right click on a spectrum's line: drops its first PeakMarks entry and the spectrum.
// NextSpectrumId and the peak table stay. Out-of-range positions do nothing.
void RemoveSpectrumAt(Workspace& ws, std::size_t position);

// Keeps the spectra at positions first..last (from 0, both kept) and their PeakMarks entries,
// drops the others, in one pass: a distributed run gives each task a slice of a container.
void KeepSpectra(Workspace& ws, std::size_t first, std::size_t last);

} // namespace kestrane
