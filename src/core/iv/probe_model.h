// A synthetic Langmuir probe record for checks and examples: a Maxwellian retarding region,
// a saturating electron branch above the plasma potential, a linear ion branch, and the
// oscilloscope's triangle sweep with optional noise on the current channel.
//
// Electron current: Ies * exp((V - Vp) / Te) below Vp and Ies * (2 - exp(-(V - Vp) / Te))
// above it, so current and slope are continuous and the second derivative is odd about Vp:
// Ies / Te^2 * exp(-|V - Vp| / Te) with the sign of Vp - V. Ion current: -Iis * (1 + a (Vp - V)).
#pragma once

#include <string>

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

} // namespace kestrane::iv
