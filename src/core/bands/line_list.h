// Molecular line lists: the transitions of one band system with their positions, Einstein A's
// and upper-level energies, read from the program's line-list files or computed, and the
// air wavelength of a vacuum wavenumber.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::bands {

struct Line {
    int VUp = 0;
    int VLow = 0;
    double JUp = 0;
    double JLow = 0;
    std::string Branch;    // as the source names it: "P1", "Q12", "R3"
    double Wavenumber = 0; // vacuum, cm⁻¹
    double A = 0;          // Einstein A, s⁻¹ (relative within a computed system)
    double EVib = 0;       // upper level's vibrational term, cm⁻¹
    double ERot = 0;       // upper level's rotational energy, cm⁻¹
};

struct LineList {
    std::string Species; // "N2CB", "OHAX", ...
    std::string Name;    // in plain words, with the states
    std::vector<Line> Lines;
};

// Reads the text form of data/bands/*.lines ("# kestrane band lines 1", comments, then
// "v_up v_low J_up J_low branch wavenumber A E_vib E_rot" per line). Throws kestrane::Error
// "<what>, строка N" on anything else: a missing or unknown first line, a short line, a number
// that does not read or is out of range (negative or non-finite A, wavenumber ≤ 0, J < 0).
LineList ParseLineList(std::string_view text);
// Throws kestrane::Error naming the file.
LineList ReadLineList(const std::filesystem::path& path);

// Refractive index of standard air at the vacuum wavenumber (cm⁻¹), Edlén (1966):
// n − 1 = 1e-8 · [8342.13 + 2406030 / (130 − σ²) + 15997 / (38.9 − σ²)], σ in µm⁻¹.
double AirIndex(double wavenumber);
// Wavelength in nm: in standard air, or in vacuum.
double AirWavelength(double wavenumber);
double VacuumWavelength(double wavenumber);

} // namespace kestrane::bands
