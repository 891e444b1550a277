// Helpers of the curves and settings window tests: a working folder with "Coeffs.txt" and
// peak tables whose Boltzmann plots are straight lines of a known slope.
#pragma once

#include "peaks/peak_types.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

// Runs the test in a fresh folder, as the program runs in its working folder.
class WorkingFolder {
public:
    WorkingFolder() : mPrevious(QDir::currentPath()) { QDir::setCurrent(mDir.path()); }
    ~WorkingFolder() { QDir::setCurrent(mPrevious); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    std::string path(const std::string& name) const {
        return mDir.filePath(QString::fromStdString(name)).toStdString();
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    QTemporaryDir mDir;
    QString mPrevious;
};

// F(K) = 2 K (K + 1) for K = 1.5 + r, k = S = 1, so ln Z = ln I − ln 2K.
inline double TermValue(int row) {
    const double K = 1.5 + row;
    return 2 * K * (K + 1);
}

inline std::string LinearCoefficients(int count) {
    std::string text = std::to_string(count) + "\r\n";
    for (int r = 0; r < count; ++r) {
        text += "1 1 " + std::to_string(static_cast<int>(TermValue(r))) + "\r\n";
    }
    return text;
}

// A spectrum's peaks on line rows 1 … count whose ln Z falls by 1 per `temperature` of F(K).
inline kestrane::CurvePeaks LinearPeaks(const std::string& title, kestrane::Color color, int count,
                                        double temperature) {
    kestrane::CurvePeaks peaks;
    peaks.Title = title;
    peaks.Color = color;
    for (int i = 0; i < count; ++i) {
        const double twoK = 2 * (1.5 + i);
        const double I = 1000 * twoK * std::exp(-std::trunc(TermValue(i)) / temperature);
        peaks.Points.push_back({400.0 + i, I, i + 1});
    }
    return peaks;
}
