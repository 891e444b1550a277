// The synthetic probe record.
#include "iv/probe_model.h"

#include <array>
#include <charconv>
#include <cmath>
#include <random>

namespace kestrane::iv {

double ProbeCurrent(const ProbeModel& model, double voltage) {
    const double x = (voltage - model.PlasmaPotential) / model.ElectronTemperature;
    const double electrons = x <= 0 ? model.ElectronSaturation * std::exp(x)
                                    : model.ElectronSaturation * (2.0 - std::exp(-x));
    const double ions =
        -model.IonSaturation * (1.0 + model.IonSlope * (model.PlasmaPotential - voltage));
    return electrons + ions;
}

double SweepVoltage(const ProbeModel& model, int sample) {
    return model.SweepLow + sample * model.VoltageStep;
}

namespace {

void AppendNumber(std::string& out, double value) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), ec == std::errc{} ? end : buffer.data());
}

} // namespace

std::string ProbeRecordCsv(const ProbeModel& model) {
    std::mt19937 random(model.Seed);
    std::normal_distribution<double> noise(0.0, model.NoiseSigma > 0 ? model.NoiseSigma : 1.0);
    const double high = SweepVoltage(model, model.SweepSamples - 1);
    std::string out = "TIME,CH1,CH2\r\n";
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
        const double f = static_cast<double>(i) / model.LeadSamples;
        add(high - model.VoltageStep - f * (high - model.SweepLow) * 0.99);
    }
    for (int i = 0; i < model.SweepSamples; ++i) {
        add(SweepVoltage(model, i));
    }
    for (int i = 1; i <= model.TailSamples; ++i) {
        add(high - i * model.VoltageStep * 3);
    }
    return out;
}

} // namespace kestrane::iv
