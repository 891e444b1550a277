// The whole-band fit: least squares of the band model (band_model.h) to a measured spectrum,
// Levenberg–Marquardt with the model's analytic Jacobian and bounds on every parameter.
//
// σ of each parameter: the square root of the diagonal of (JᵀJ)⁻¹ · χ²ᵣ, χ²ᵣ = Σr² / (N − P),
// the residuals' own scatter standing for the unknown noise, so σ does not depend on the
// units of the intensity. Tvib is fitted only where the range holds bands of two or more
// upper vibrational levels; otherwise it stays at its start and is reported as not fitted.
// With free populations (band_model.h) Tvib is not fitted and each level's share of its
// species' population is reported, σ from the covariance of the amplitudes:
//   f_k = a_k / Σ a,  var f_k = gᵀ C g,  g_j = (δ_kj − f_k) / Σ a.
#pragma once

#include "bands/band_model.h"

#include <string>
#include <vector>

namespace kestrane::bands {

struct FitValue {
    double Value = 0;
    double Sigma = 0; // standard uncertainty; 0 where not fitted
    const char* Unit = "";
    bool Fitted = false;
};

// A level's share of the species' light-giving population, N_v′ / Σ N over the levels fitted,
// when the populations are free.
struct LevelPopulation {
    int Species = 0; // index into the choices
    int V = 0;       // v′
    FitValue Share{0, 0, "", false};
};

struct BandFitResult {
    bool Valid = false;
    std::string Problem; // why not, for the user
    std::string Title;   // the spectrum's
    std::string Band;    // the choices as typed, "N2CB"
    double From = 0;     // nm
    double To = 0;
    FitValue Trot{0, 0, "K"};
    FitValue Tvib{0, 0, "K"};
    FitValue GaussFwhm{0, 0, "nm"};
    FitValue LorentzFwhm{0, 0, "nm"};
    FitValue Shift{0, 0, "nm"};
    FitValue Stretch{0, 0, ""};
    FitValue Baseline0{0, 0, ""};
    FitValue Baseline1{0, 0, "1/nm"};
    std::vector<FitValue> Intensity; // per species, or per level when populations are free
    bool FreePopulations = false;
    std::vector<LevelPopulation> Populations; // with free populations, by species and v′
    double ReducedChiSquare = 0;              // Σr² / (N − P), in intensity units squared
    double TrotWidthCorrelation = 0;          // of Trot and the Gaussian width
    int Points = 0;
    int FreeParameters = 0;
    int Iterations = 0;
    std::vector<double> X;
    std::vector<double> Measured;
    std::vector<double> Fitted;
    std::vector<double> Residuals; // measured − fitted
};

// Fits the model to y (one value per model.X()).
BandFitResult FitBand(const BandModel& model, const std::vector<double>& y);

// The samples of (x, y) within [from, to], the model of `species` on them, and the fit.
// Throws kestrane::Error when the range holds fewer than 20 samples or no line.
BandFitResult FitBand(const std::vector<BandChoice>& species, const std::vector<double>& x,
                      const std::vector<double>& y, double from, double to,
                      bool freePopulations = false);

} // namespace kestrane::bands
