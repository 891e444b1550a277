// Langmuir probe analysis of one I-V curve: floating potential, ion saturation current,
// plasma potential, electron temperature from ln I_e, the Druyvesteyn energy distribution with
// the electron density and effective temperature, and the Bohm ion density. Each step is a
// function over plain arrays (V ascending, current in A) so it can be checked on its own;
// AnalyseProbeCurve runs them in order on a curve of the I-V chart.
//
//   Vf:    I(Vf) = 0, linear interpolation between the samples around the crossing
//   ion:   g(-I_i) = a + b V fitted far below Vf, g(x) = x (line, sphere), x^2 (OML cylinder),
//          x^(4/3) (thin sheath); I_is = -I_i(Vp) (-I_i(Vf) for the OML cylinder); I_e = I - I_i
//   Vp:    maximum of dI/dV, the zero crossing of d2I/dV2 interpolated between samples
//   Te:    ln I_e = c + V / Te between Vf and Vp (eV when V is in volts)
//   EEDF:  the Druyvesteyn distribution from d2I/dV2, with ne and Teff (iv/druyvesteyn.h)
//   Bohm:  n_i = I_is / (0.61 e A sqrt(e Te / M)); OML cylinder: n_i from the slope of I_i^2
//   knee:  a second Vp where ln I_e's exponential meets its saturation line
#pragma once

#include "fit/straight_line.h"
#include "iv/current_noise.h"
#include "iv/druyvesteyn.h"
#include "iv/iv_processing.h"
#include "iv/iv_text.h"
#include "physics/measured_value.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrane::iv {

using physics::kNotEstimated;
using physics::MeasuredValue;

// How the ion current below Vf is modelled and extrapolated.
enum class IonModel {
    Line,        // I_i = a + b V (the sheath grows linearly; the default)
    OmlCylinder, // I_i^2 linear in V: orbit-limited collection by a thin cylinder
    OmlSphere,   // I_i linear in V: orbit-limited collection by a sphere
    ThinSheath,  // (-I_i)^(4/3) linear in V: a Child-law sheath around a large probe
    None,        // no ion current is taken off
};
// The batch names: "line", "oml-cyl", "oml-sphere", "sheath43", "none".
const char* IonModelName(IonModel model);
std::optional<IonModel> IonModelFromName(const std::string& name);

struct VoltageRange {
    double Low = 0;  // V
    double High = 0; // V
};

struct ProbeSettings {
    SmoothingSettings Smoothing;            // of the derivatives (Vp, EEDF)
    double ProbeArea = 1.0e-6;              // m^2, the collecting area
    std::string Gas = "Ar";                 // the name shown with the ion mass
    double IonMass = 39.948;                // u
    double CurrentPerUnit = 1.0e-3;         // A per unit of CH2 (the examples are in mA)
    std::optional<VoltageRange> TeFitRange; // chosen automatically when empty
    double IonFitMargin = 2.0;              // the ion line is fitted at V <= Vf - margin * Te
    IonModel Ion = IonModel::Line;
    bool Systematics = true; // the spread over windows and fit ranges in each sigma
};

using fit::StraightLine;

struct TemperatureFit {
    MeasuredValue Te{kNotEstimated, kNotEstimated, "eV"};
    VoltageRange Range; // the voltages fitted
    bool Automatic = true;
    double LnIntercept = 0; // ln(I_e / A) at V = 0
    StraightLine Line;      // ln(I_e / A) against V
};

// I_e = I_c exp(V / T_cold) + I_h exp(V / T_hot) fitted to the retardation region, weighted by
// the local noise. Preferred to the single exponential when the F-test of the two extra
// parameters passes at the 0.1 % level and T_hot > 1.2 T_cold.
struct BiMaxwellianFit {
    MeasuredValue Cold{kNotEstimated, kNotEstimated, "eV"};
    MeasuredValue Hot{kNotEstimated, kNotEstimated, "eV"};
    MeasuredValue HotShare{kNotEstimated, kNotEstimated, ""}; // n_hot / (n_cold + n_hot)
    double FStatistic = kNotEstimated;
    double PValue = kNotEstimated; // of the F-test against the single exponential
    bool Preferred = false;
    VoltageRange Range;
};

struct ProbeParameters {
    MeasuredValue FloatingPotential{kNotEstimated, kNotEstimated, "V"};
    MeasuredValue PlasmaPotential{kNotEstimated, kNotEstimated, "V"};
    MeasuredValue IonSaturationCurrent{kNotEstimated, kNotEstimated, "A"}; // ion line at Vp, > 0
    StraightLine IonLine;                                                  // A against V
    TemperatureFit Temperature;
    MeasuredValue ElectronDensity{kNotEstimated, kNotEstimated, "m^-3"};    // Druyvesteyn
    MeasuredValue EffectiveTemperature{kNotEstimated, kNotEstimated, "eV"}; // (2/3) <eps>
    MeasuredValue IonDensity{kNotEstimated, kNotEstimated, "m^-3"};         // Bohm
    double CurrentNoise = 0; // A, the white-noise level estimated from the samples
    EnergyDistribution Distribution;
    ProbeSettings Settings;                                         // what made these numbers
    MeasuredValue KneePotential{kNotEstimated, kNotEstimated, "V"}; // exponential meets saturation
    BiMaxwellianFit TwoGroups;
    int DistributionWindow = 0;         // the window d2 was filtered with for the EEDF
    std::size_t AveragedDuplicates = 0; // samples merged into others of the same voltage
    std::vector<std::string> Flags;     // what makes a value doubtful, one phrase each
};

// Vf with sigma = noise / |dI/dV|. Noise makes several crossings: Vf is their mean. Throws
// kestrane::Error when the current never goes from negative to positive.
MeasuredValue FloatingPotential(const std::vector<double>& v, const std::vector<double>& current,
                                double noiseSigma = 0, double slopeAtCrossing = 0);

// Vp from the first and second derivatives over the samples first..last (inclusive): the
// downward zero crossing of d2 nearest the maximum of d1; sigma = sigmaD2 / |d(d2)/dV|.
MeasuredValue PlasmaPotential(const std::vector<double>& v, const std::vector<double>& d1,
                              const std::vector<double>& d2, std::size_t first, std::size_t last,
                              double sigmaD2 = 0);

// Te from ln I_e against V over `range`, or over the straightest part of [vf, vp] when none is
// given: of the sub-ranges covering at least 30 % of it, the one whose slope has the smallest
// relative standard error. Samples with I_e <= 0 are left out.
TemperatureFit FitElectronTemperature(const std::vector<double>& v,
                                      const std::vector<double>& electronCurrent, double vf,
                                      double vp, const std::optional<VoltageRange>& range = {});

// n_i = I_is / (0.61 e A sqrt(e Te / M)); Iis in A, Te in eV, area in m^2, ion mass in u.
double BohmIonDensity(double ionSaturationCurrent, double te, double area, double ionMass);

// Every parameter of one curve (X in V, Y in CH2 units). Throws kestrane::Error with the
// curve's name when it is too short for the window or has no floating potential. Samples of
// equal voltage are averaged first; a window too wide for the samples above Vp is narrowed for
// the distribution (and flagged), or refused with the largest that fits.
ProbeParameters AnalyseProbeCurve(const IVCurve& curve, const ProbeSettings& settings);

} // namespace kestrane::iv
