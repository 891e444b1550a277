// Synthetic rotational band spectra with a known temperature: the reference against which
// the whole chain from peak search to the fitted slope is checked, and the source of the
// examples and the batch tool's demonstrations.
//
// Line of row r (1-based, K = FirstK + r − 1) in an R-branch:
//   F(K) = B · K(K + 1)                       term value, cm⁻¹
//   ν    = Origin + 2B(K + 1)                 line position, cm⁻¹; λ = 10⁷ / ν nm
//   S    = K + 1                              line strength
//   k    = (Origin / ν)⁴                      line weight
//   I    = Z₀ · S · 2K / k · exp(−F(K) · c₂ / T)
// so that k · I / (S · 2K) = Z₀ · exp(−F(K) · c₂ / T): ln Z falls with slope −c₂ / T, and
// T = (1/A) · c₂ with 1/A = −1/slope.
#pragma once

#include "curves/coefficient_table.h"
#include "physics/constants.h"
#include "spectra/spectrum.h"

#include <string>
#include <vector>

namespace kestrane {

// The lines FirstRow … LastRow (1-based) follow one temperature.
struct BandGroup {
    int FirstRow = 1;
    int LastRow = 1;
    double Temperature = 300; // K
    double Z0 = 1;            // Z at F(K) = 0
};

struct BandModel {
    double B = 1.92;         // cm⁻¹
    double Origin = 25566.0; // cm⁻¹
    float FirstK = 1.5F;
    int LineCount = 24;
    std::vector<BandGroup> Groups; // a line in no group is not drawn
    double LineWidth = 0.008;      // Gaussian standard deviation, nm
    double Step = 0.002;           // sampling step, nm; line centres lie on samples
    double Margin = 0.2;           // nm sampled beyond the outermost lines
    double NoiseRelative = 0;      // each sample scaled by 1 + this · u, u uniform in [−1, 1)
    double NoiseAbsolute = 0;      // then this · u added
    unsigned Seed = 1;
};

struct BandLine {
    int LineRow = 0;
    double K = 0;
    double Wavelength = 0; // nm, on the sampling grid
    double FK = 0;
    double S = 0;
    double k = 0;
    double Intensity = 0; // peak height
    double Temperature = 0;
};

// A cold group on rows 1 … 9 and a hot group on rows 10 … 23 (the curves window's default
// groups), the hot one joined continuously to the cold one at row 10; line 24 is hot too.
BandModel TwoTemperatureBand(double coldTemperature, double hotTemperature);

std::vector<BandLine> BandLines(const BandModel& model);
// Row r holds k, S and F(K) of line r + 1.
CoefficientTable BandCoefficients(const BandModel& model);
// The sampled spectrum, ascending wavelength.
Spectrum BandSpectrum(const BandModel& model, const std::string& title);

} // namespace kestrane
