// N2 C³Πu → B³Πg (the second positive system) computed from spectroscopic constants:
// term values of both triplet states in intermediate coupling (the 3 × 3 Hamiltonian of a ³Π
// state diagonalised for each J, which reproduces Budó's closed forms), line strengths of
// ³Π–³Π transitions from the eigenvectors (Kovács' intermediate-coupling Hönl–London factors),
// Franck–Condon factors of Morse potentials, A ∝ ν³ q S / (2J′ + 1). Constants and sources are
// in docs/bands.md.
#pragma once

#include "bands/line_list.h"

#include <array>

namespace kestrane::bands {

struct TripletPiState {
    double Te = 0;        // cm⁻¹
    double We = 0;        // ωe
    double WeXe = 0;      // ωe·xe
    double WeYe = 0;      // ωe·ye
    double WeZe = 0;      // ωe·ze
    double Be = 0;        // cm⁻¹
    double AlphaE = 0;    // αe
    double De = 0;        // centrifugal constant, cm⁻¹
    double SpinOrbit = 0; // A, cm⁻¹
    double Vibrational(int v) const;
    double Rotational(int v) const { return Be - AlphaE * (v + 0.5); }
};

TripletPiState N2StateB();
TripletPiState N2StateC();

struct TripletLevel {
    int F = 0;         // 1, 2, 3 (F1: N = J − 1 in the case (b) limit)
    double Energy = 0; // rotational energy incl. spin–orbit, cm⁻¹, from the same origin for all J
    std::array<double, 3> Omega{}; // eigenvector over Ω = 0, 1, 2
};

// The levels of rotational quantum number J (0, 1, 2, …): one for J = 0 (F3), two for J = 1
// (F2, F3), three from J = 2, in rising energy.
std::vector<TripletLevel> TripletLevels(const TripletPiState& state, int v, int J);

// Line strength (Hönl–London factor) of J′, level a → J″, level b of a ³Π–³Π transition:
// summed over the final levels of one J′ it gives 2J′ + 1.
double TripletLineStrength(int jUp, const TripletLevel& up, int jLow, const TripletLevel& low);

// Franck–Condon factor of the Morse potentials of the two states (N2 reduced mass).
double MorseFranckCondon(const TripletPiState& upper, int vUp, const TripletPiState& lower,
                         int vLow);

// The lines of v′ = 0 … maxVUp, v″ = 0 … maxVLow, J′ ≤ maxJ; lines of strength below 1e-3 of
// 2J′ + 1 (far satellites, below any spectrum's noise) are left out. A is relative: the same factor
// for every line.
LineList N2SecondPositive(int maxVUp = 4, int maxVLow = 9, int maxJ = 80);

} // namespace kestrane::bands
