// The synthetic probe record.
#include "iv/probe_model.h"

#include "physics/constants.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <random>

namespace kestrane::iv {

double ProbeCurrent(const ProbeModel& model, double voltage) {
    // x is the distance from the plasma potential in electron temperatures; with the defaults (Vp
    // 5 V, Te 2 eV) a probe at 7 V gives x = 1.
    const double x = (voltage - model.PlasmaPotential) / model.ElectronTemperature;
    // At x = 1 the upper branch gives 10 * (2 − e^−1) ≈ 16.3 mA, so the electron current keeps
    // growing above Vp but never exceeds twice ElectronSaturation.
    const double electrons = x <= 0 ? model.ElectronSaturation * std::exp(x)
                                    : model.ElectronSaturation * (2.0 - std::exp(-x));
    // The ion term is negative and grows in size as V falls below Vp: at V = −20 V the defaults
    // give −0.5 * (1 + 0.01 * 25) = −0.625 mA.
    const double ions =
        -model.IonSaturation * (1.0 + model.IonSlope * (model.PlasmaPotential - voltage));
    return electrons + ions;
}

double SweepVoltage(const ProbeModel& model, int sample) {
    // With the defaults the last rising sample, 6400, is −20 + 6400 * 0.005 = 12 V.
    return model.SweepLow + sample * model.VoltageStep;
}

namespace {

void AppendNumber(std::string& out, double value) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes the shortest form that reads back to the same double; if it fails, nothing
    // is appended and the field is left empty.
    out.append(buffer.data(), ec == std::errc{} ? end : buffer.data());
}

} // namespace

std::string ProbeRecordCsv(const ProbeModel& model) {
    std::mt19937 random(model.Seed);
    // When NoiseSigma is not positive the distribution gets sigma 1.0, which
    // std::normal_distribution accepts; add then never draws from it.
    std::normal_distribution<double> noise(0.0, model.NoiseSigma > 0 ? model.NoiseSigma : 1.0);
    // The top of the rising sweep, 12 V with the defaults; the lead and the tail are both placed
    // below it.
    const double high = SweepVoltage(model, model.SweepSamples - 1);
    std::string out = "TIME,CH1,CH2\r\n";
    // t counts rows across the lead, sweep and tail together, so TIME rises by 1 µs per row with
    // no gaps between the parts.
    int t = 0;
    auto add = [&](double voltage) {
        double current = ProbeCurrent(model, voltage);
        if (model.NoiseSigma > 0) {
            current += noise(random);
        }
        AppendNumber(out, t++ * 1e-6);
        out += ',';
        AppendNumber(out, voltage);
        out += ',';
        AppendNumber(out, current);
        out += "\r\n";
    };
    // The lead falls from below the sweep's top towards its start without reaching either, so
    // the minimum and the maximum both lie on the rising sweep.
    for (int i = 0; i < model.LeadSamples; ++i) {
        // f runs over [0, 1) and never reaches 1, so the lead stops short of SweepLow.
        const double f = static_cast<double>(i) / model.LeadSamples;
        // With the defaults the lead starts at 11.995 V and its last sample (f = 0.9975) is 11.995
        // − 0.9975 * 32 * 0.99 ≈ −19.606 V, still above −20 V.
        add(high - model.VoltageStep - f * (high - model.SweepLow) * 0.99);
    }
    for (int i = 0; i < model.SweepSamples; ++i) {
        add(SweepVoltage(model, i));
    }
    for (int i = 1; i <= model.TailSamples; ++i) {
        // The tail falls three steps per sample from 11.985 V; with 300 samples it ends at 12 −
        // 300 * 0.015 = 7.5 V.
        add(high - i * model.VoltageStep * 3);
    }
    return out;
}

double PlasmaIonSaturation(const PlasmaProbeModel& model) {
    using namespace physics;
    // The ions neutralise every electron group, so their density is the sum over all groups.
    double density = 0;
    for (const ElectronGroup& g : model.Electrons) {
        density += g.Density;
    }
    // Only the first group's temperature sets the Bohm speed; with no groups the density is 0, so
    // the result is 0 whatever temperature is used.
    const double te = model.Electrons.empty() ? 1.0 : model.Electrons.front().Temperature;
    // Te is in eV, so e * Te gives joules and the square root gives the Bohm speed in m/s.
    const double bohm = std::sqrt(kElementaryCharge * te / (model.IonMass * kAtomicMassUnit));
    return kBohmFactor * kElementaryCharge * density * model.ProbeArea * bohm;
}

double PlasmaProbeCurrent(const PlasmaProbeModel& model, double voltage) {
    using namespace physics;
    // x is left in volts because each group divides it by its own temperature.
    const double x = voltage - model.PlasmaPotential;
    double electrons = 0;
    for (const ElectronGroup& g : model.Electrons) {
        const double thermal =
            std::sqrt(kElementaryCharge * g.Temperature / (2 * kPi * kElectronMass));
        const double saturation = kElementaryCharge * g.Density * model.ProbeArea * thermal;
        // Both branches give saturation at x = 0, but the slope drops from saturation / T just
        // below Vp to saturation / (2T) just above it.
        electrons += x <= 0 ? saturation * std::exp(x / g.Temperature)
                            : saturation * std::sqrt(1 + x / g.Temperature);
    }
    // This branch ignores IonSlope and PlasmaIonSaturation; max(−x, 0) makes the ion current zero
    // at and above Vp.
    if (model.OrbitLimitedIons) {
        double density = 0;
        for (const ElectronGroup& g : model.Electrons) {
            density += g.Density;
        }
        const double mass = model.IonMass * kAtomicMassUnit;
        return electrons - kElementaryCharge * density * model.ProbeArea * std::sqrt(2.0) / kPi *
                               std::sqrt(kElementaryCharge * std::max(-x, 0.0) / mass);
    }
    // −x is Vp − V, so the ion current grows in size linearly below Vp and shrinks above it.
    return electrons - PlasmaIonSaturation(model) * (1 + model.IonSlope * (-x));
}

fit::Series PlasmaProbeSweep(const PlasmaProbeModel& model) {
    std::mt19937 random(model.Seed);
    std::normal_distribution<double> noise(0.0, model.NoiseSigma > 0 ? model.NoiseSigma : 1.0);
    fit::Series sweep;
    sweep.Title = "model";
    sweep.Points.reserve(static_cast<std::size_t>(model.Samples));
    for (int i = 0; i < model.Samples; ++i) {
        // Sample 0 lies at SweepLow and sample Samples − 1 at SweepHigh; the defaults give a step
        // of 45 / 2499 ≈ 0.018 V.
        const double v =
            model.SweepLow + (model.SweepHigh - model.SweepLow) * i / (model.Samples - 1);
        double current = PlasmaProbeCurrent(model, v);
        if (model.NoiseSigma > 0) {
            current += noise(random);
        }
        sweep.Points.push_back({v, current});
    }
    return sweep;
}

} // namespace kestrane::iv
