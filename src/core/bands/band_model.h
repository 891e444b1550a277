// Simulated band spectra on a measured wavelength grid, with their analytic Jacobian: the
// model that the whole-band fit adjusts.
//
// Line i of species s, upper level (v′, J′) with rotational energy E_r and vibrational term
// E_v (cm⁻¹), vacuum wavenumber ν and Einstein A, adds to the spectrum
//   c_i = I_s · w_i · exp(−c₂E_r/Trot) / Q_rot(v′, Trot) · exp(−c₂E_v/Tvib) / Q_vib(Tvib),
//   w_i = ν A (2J′ + 1) / max over the species' lines      (emitted power, relative)
// times the instrument function V (pseudo-Voigt of widths wG, wL, nm) centred on
//   p_i = λ_i + shift + stretch · (λ_i − λc),  λc the middle of the fit range,
// plus the baseline b₀ + b₁ (x − λc). Q_rot sums (2J′ + 1) exp(−c₂E_r/Trot) over the upper
// levels of v′ that the species' list holds; Q_vib sums exp(−c₂E_v/Tvib) over its v′.
//
// Fast evaluation: the model is computed on a uniform grid of the measured range (step h, as
// many nodes as samples, times an oversampling that keeps h ≤ f/2) and interpolated linearly
// onto the measured x (exact when the samples are uniform). Each line is put on its nearest
// node g with offset δ = p − x_g and the profile expanded to third order,
//   V(x − p) = Σ_m (−δ)^m/m! V⁽ᵐ⁾(x − x_g),
// so that the spectrum and every Jacobian column are four convolutions of node sums with
// sampled profile derivatives (error below 1e-3 of a line's peak for h ≤ f/2), done by the
// vector kernels of band_kernels.h on the four moments of a node kept together.
#pragma once

#include "bands/band_catalog.h"
#include "bands/instrument_profile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrane::bands {

enum BandParameter : int {
    kTrot = 0,
    kTvib,
    kGaussWidth,
    kLorentzWidth,
    kShift,
    kStretch,
    kBaseline0,
    kBaseline1,
    kFirstIntensity, // one per amplitude group from here
};

struct BandParameters {
    double Trot = 1000;            // K
    double Tvib = 5000;            // K
    double GaussFwhm = 0.1;        // nm
    double LorentzFwhm = 0;        // nm
    double Shift = 0;              // nm
    double Stretch = 0;            // dimensionless
    double Baseline0 = 0;          // intensity units
    double Baseline1 = 0;          // per nm
    std::vector<double> Intensity; // per amplitude group: species, or (species, v′) when free

    std::vector<double> Vector() const;
    static BandParameters FromVector(const std::vector<double>& p);
};

class BandModel {
public:
    // The lines of each choice that can reach [from, to] (to 1 nm beyond), at the sample
    // wavelengths x (ascending, within [from, to]). Throws kestrane::Error when a choice
    // holds no line there.
    //
    // With `freePopulations` each upper vibrational level with lines in [from, to] has an
    // amplitude of its own, I_(s,v′) = I_s N_v′ / Σ N, in place of I_s and the Boltzmann
    // factor of Tvib; lines of other levels are left out and Tvib plays no part.
    BandModel(const std::vector<BandChoice>& species, std::vector<double> x,
              bool freePopulations = false);

    std::size_t ParameterCount() const { return kFirstIntensity + groupLevels_.size(); }
    std::size_t SpeciesCount() const { return species_.size(); }
    bool FreePopulations() const { return free_; }
    // The amplitudes: one per species, or one per level when populations are free.
    std::size_t AmplitudeCount() const { return groupLevels_.size(); }
    // The level (index into Levels()) of each amplitude when populations are free.
    const std::vector<int>& AmplitudeLevels() const { return groupLevels_; }
    const std::vector<double>& X() const { return x_; }
    double Centre() const { return centre_; }
    // How many upper vibrational levels give at least 1 % of the light in the range at p:
    // Tvib needs two.
    int VibrationalLevels(const BandParameters& p) const;
    std::size_t LineCount() const { return lines_.size(); }

    // The model at every x; with `jacobian`, also ∂model/∂p, column by column (p in the
    // order of BandParameter), each of size X().size().
    void Evaluate(const BandParameters& p, std::vector<double>& model,
                  std::vector<std::vector<double>>* jacobian = nullptr) const;
    // Each amplitude's spectrum at unit intensity, without the baseline, from one placing of
    // the lines: the columns of the fit's linear part.
    void UnitShapes(const BandParameters& p, std::vector<std::vector<double>>& shapes) const;
    // The unit shapes of each trial; trials that differ from the first only in the widths
    // share one placing of the lines when their grids agree.
    void UnitShapes(const std::vector<BandParameters>& trials,
                    std::vector<std::vector<std::vector<double>>>& shapes) const;
    // The same spectrum line by line, without the grid: the reference the fast form is
    // checked against, and how test spectra are made.
    std::vector<double> Direct(const BandParameters& p) const;

    // The lines taken, by rising wavelength, and the upper vibrational levels with their
    // rotational levels (for the partition sums): what a peer needs to simulate the same.
    struct ModelLine {
        double Position; // nm
        double Weight;   // w_i
        double ERot;     // cm⁻¹
        int Level;       // index into Levels() (species, v′)
        int Species;
        int Upper; // index into the distinct upper levels
        int Group; // its amplitude: the species, or its level's own when populations are free
    };
    struct VibLevel {
        int Species = 0;
        int V = 0;                    // v′
        double EVib = 0;              // cm⁻¹ above the species' lowest v′
        std::vector<double> Energies; // the rotational levels of v′, cm⁻¹
        std::vector<double> Degeneracy;
    };
    const std::vector<ModelLine>& Lines() const { return lines_; }
    const std::vector<VibLevel>& Levels() const { return levels_; }

private:
    struct Populations {
        std::vector<double> Factor; // per level: exp(−c₂E_v/Tvib)/Q_vib / Q_rot
        std::vector<double> DlnRot; // ∂ln Q_rot/∂Trot
        std::vector<double> DlnVib; // ∂ln Q_vib/∂Tvib, of the level's species
        std::vector<double> Rot;    // exp(−c₂E_r/Trot) of every rotational level
    };
    Populations LevelPopulations(double trot, double tvib) const;
    // The grid of the fast form for the widths of p: oversampling, nodes, step and the
    // profile's reach in nodes.
    struct Grid {
        ProfileShape Shape;
        double Lorentz = 0;
        std::size_t Over = 1;
        std::size_t Nodes = 0;
        double H = 0;
        std::size_t Half = 0;
    };
    Grid GridFor(const BandParameters& p) const;
    // With `placed`, the node sums of the call before (same lines, populations, shift,
    // stretch and grid, padded by `minPad`) are used again.
    void Compute(const BandParameters& p, std::vector<double>& model,
                 std::vector<std::vector<double>>* jacobian,
                 std::vector<std::vector<double>>* shapes, std::size_t minPad, bool placed) const;

    std::vector<BandChoice> species_;
    bool free_ = false;
    std::vector<int> groupLevels_; // per amplitude, the level when free, else -1
    std::vector<double> x_;
    double centre_ = 0;
    std::vector<ModelLine> lines_;
    // The lines' fields the placing reads, one array each, in the order of lines_.
    std::vector<double> linePosition_;
    std::vector<double> lineWeight_;
    std::vector<double> lineLever_; // Position − centre_
    std::vector<std::uint32_t> lineUpper_;
    std::vector<std::uint32_t> lineGroup_;
    std::vector<VibLevel> levels_;
    std::vector<double> upperEnergies_; // the distinct upper levels' E_r
    std::vector<std::size_t> upperRot_; // each upper level's place in rotEnergies_
    std::vector<int> upperLevel_;       // and its vibrational level
    std::vector<double> rotEnergies_;   // every level's Energies in turn: one exp each
    bool uniform_ = false;              // samples evenly spaced, to 10⁻⁹ of a step
};

} // namespace kestrane::bands
