// The band systems the program knows, by id, and the words that pick one: "N2CB" (every band
// of the system), "N2CB(0-0)" (one vibrational band), "N2CB(0-0):P,R" (some branches, by the
// letters or the full names their labels start with).
#pragma once

#include "bands/line_list.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::bands {

struct SpeciesInfo {
    std::string Id;
    std::string Name;
    std::string File; // the line-list file under the data folder; empty when computed
};
const std::vector<SpeciesInfo>& KnownSpecies();

// Where the line lists are: $KESTRANE_BANDS_DIR, else ../share/kestrane/bands beside the
// program, else the source tree's data/bands.
std::filesystem::path BandDataFolder();

// The line list of a species, read or computed once and kept. Throws kestrane::Error for an
// unknown id ("неизвестная полоса 'X'; известны: ...") or a list that does not read.
std::shared_ptr<const LineList> SpeciesLines(const std::string& id);

struct BandChoice {
    std::string Species;
    std::optional<int> VUp; // with VLow: one vibrational band
    std::optional<int> VLow;
    std::vector<std::string> Branches; // empty: every branch
    bool Vacuum = false;               // wavelengths in vacuum ("N2CB@vac")

    bool Takes(const Line& line) const;
    std::string Text() const;
};

// Reads "SPECIES[(V'-V'')][:BRANCH,...][@vac]". Throws kestrane::Error with the accepted
// form on anything else.
BandChoice ParseBandChoice(const std::string& words);
// Several choices joined by "+" ("N2CB+N2PBX"), each species known; throws as above, or
// naming an unknown species.
std::vector<BandChoice> ParseBandChoices(const std::string& words);

// Wavelength of a line, nm, in air or vacuum as the choice says.
inline double LineWavelength(const Line& line, bool vacuum) {
    return vacuum ? VacuumWavelength(line.Wavenumber) : AirWavelength(line.Wavenumber);
}

} // namespace kestrane::bands
