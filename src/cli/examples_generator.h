// The example data set: one molecular band (working files, text spectra and a container at
// known rotational temperatures) and raw probe sweeps at a known electron temperature.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane::cli {

struct ExampleSpectrum {
    std::string FileName; // a text file, or the container when Column >= 0
    int Column = -1;      // the column inside the container
    double Cold = 0;      // K, lines 1 … 9
    double Hot = 0;       // K, lines 10 … 24
    unsigned Seed = 1;
};

struct ExampleSweep {
    std::string FileName;
    double NoiseSigma = 0; // mA
    unsigned Seed = 1;
};

inline constexpr const char* kExampleContainer = "band.spectrs";
inline constexpr double kExampleElectronTemperature = 2.0; // eV
inline constexpr double kExamplePlasmaPotential = 5.0;     // V

// What the set holds; the README and the tests read the temperatures from here.
const std::vector<ExampleSpectrum>& ExampleSpectra();
const std::vector<ExampleSweep>& ExampleSweeps();

// A file of the folder that the set replaced, and where its old content is kept.
struct ExampleBackup {
    std::filesystem::path File;
    std::filesystem::path Backup;
};

// Writes every file of the set into `folder` (which must exist). A file there whose content
// differs from the example's is first kept as "<name>.bak" (or "<name>.bak.2" … when that is
// taken by other content); those are returned.
std::vector<ExampleBackup> WriteExamples(const std::filesystem::path& folder);

} // namespace kestrane::cli
