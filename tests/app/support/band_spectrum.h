// A simulated N2 C–B spectrum as a two-column text file, for the window tests of band fits.
#pragma once

#include "bands/band_catalog.h"
#include "bands/band_model.h"

#include <QByteArray>

#include <algorithm>
#include <random>

// 320–340 nm on 1,024 samples, Gaussian width 0.1 nm, peak 10,000 over a baseline of 50,
// white noise of 1 % of the peak.
inline QByteArray SimulatedBandFile(double trot, unsigned seed) {
    std::vector<double> x(1024);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 320 + 20.0 * static_cast<double>(i) / 1023;
    }
    const kestrane::bands::BandModel model({kestrane::bands::ParseBandChoice("N2CB")}, x);
    kestrane::bands::BandParameters p;
    p.Trot = trot;
    p.Tvib = 5000;
    p.GaussFwhm = 0.1;
    p.Intensity = {1};
    std::vector<double> y = model.Direct(p);
    const double scale = 10000 / *std::max_element(y.begin(), y.end());
    for (double& v : y) {
        v = 50 + scale * v;
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 100);
    QByteArray text;
    for (std::size_t i = 0; i < x.size(); ++i) {
        text += QByteArray::number(x[i], 'f', 6) + '\t' +
                QByteArray::number(y[i] + noise(random), 'f', 2) + '\n';
    }
    return text;
}
