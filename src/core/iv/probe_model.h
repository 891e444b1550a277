// A synthetic Langmuir probe record for checks and examples: a Maxwellian retarding region,
// a saturating electron branch above the plasma potential, a linear ion branch, and the
// oscilloscope's triangle sweep with optional noise on the current channel.
//
// Electron current: Ies * exp((V - Vp) / Te) below Vp and Ies * (2 - exp(-(V - Vp) / Te))
// above it, so current and slope are continuous and the second derivative is odd about Vp:
// Ies / Te^2 * exp(-|V - Vp| / Te) with the sign of Vp - V. Ion current: -Iis * (1 + a (Vp - V)).
#pragma once

#include "fit/series_model.h"

#include <string>
#include <vector>

namespace kestrane::iv {

struct ProbeModel {
    double PlasmaPotential = 5.0;     // V
    double ElectronTemperature = 2.0; // eV
    double ElectronSaturation = 10.0; // mA
    double IonSaturation = 0.5;       // mA
    double IonSlope = 0.01;           // 1/V
    double SweepLow = -20.0;          // V, the sweep's first sample
    double VoltageStep = 0.005;       // V per sample on the rising sweep
    int SweepSamples = 6401;          // samples from SweepLow up to the maximum
    int LeadSamples = 400;            // falling part before the sweep
    int TailSamples = 300;            // falling part after it
    double NoiseSigma = 0.0;          // mA, Gaussian, on the current only
    unsigned Seed = 1;
};

// The noise-free probe current at voltage V.
double ProbeCurrent(const ProbeModel& model, double voltage);
// The sweep's voltage at rising sample i (0 = SweepLow).
double SweepVoltage(const ProbeModel& model, int sample);
// The raw record: "TIME,CH1,CH2", then one line per sample, CR LF.
std::string ProbeRecordCsv(const ProbeModel& model);

// A probe in a plasma of known density: one or more Maxwellian electron groups and Bohm ions,
// in SI units (current in A). Below Vp each group gives e n A sqrt(e T / (2 pi m_e))
// exp((V - Vp) / T); above it the cylindrical orbit-limited growth sqrt(1 + (V - Vp) / T). The
// ion current is -0.61 e n A sqrt(e T_1 / M) (1 + IonSlope (Vp - V)), T_1 the first group's.
struct ElectronGroup {
    double Density = 0;     // m^-3
    double Temperature = 0; // eV
};

struct PlasmaProbeModel {
    std::vector<ElectronGroup> Electrons{{1.0e16, 2.0}};
    double PlasmaPotential = 5.0; // V
    double ProbeArea = 1.0e-6;    // m^2
    double IonMass = 39.948;      // u
    double IonSlope = 0.0;        // 1/V, sheath expansion of the ion branch
    // Cold ions collected orbit-limited by a thin cylinder instead:
    // I_i = -e n A (sqrt(2) / pi) sqrt(e (Vp - V) / M) below Vp, none above.
    bool OrbitLimitedIons = false;
    double SweepLow = -30.0; // V
    double SweepHigh = 15.0; // V
    int Samples = 2500;
    double NoiseSigma = 0.0; // A, Gaussian
    unsigned Seed = 1;
};

// The noise-free probe current (A) at voltage V.
double PlasmaProbeCurrent(const PlasmaProbeModel& model, double voltage);
// The ion saturation current the model's ions carry (A, positive).
double PlasmaIonSaturation(const PlasmaProbeModel& model);
// The sweep as an I-V curve: X in V, Y in A, equally spaced, with the model's noise.
fit::Series PlasmaProbeSweep(const PlasmaProbeModel& model);

} // namespace kestrane::iv
