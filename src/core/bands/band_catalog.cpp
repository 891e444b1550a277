// Species lookup, the data folder and band choices.
#include "bands/band_catalog.h"

#include "bands/n2_second_positive.h"
#include "error.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace kestrane::bands {

namespace {

// Species ids and branch labels: Latin letters and digits.
bool IsName(std::string_view word) {
    // Empty words fail, and only ASCII letters and digits pass, so "P_1" or "v'" are rejected.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

} // namespace

const std::vector<SpeciesInfo>& KnownSpecies() {
    // Built once on the first call and never changed. An empty File marks the species whose lines
    // are computed by N2SecondPositive rather than read.
    static const std::vector<SpeciesInfo> species = {
        {"N2CB", "N2 C3Pu -> B3Pg (second positive)", ""},
        {"N2PBX", "N2+ B2Su+ -> X2Sg+ (first negative)", "N2PBX.lines"},
        {"OHAX", "OH A2S+ -> X2Pi", "OHAX.lines"},
        {"NHAX", "NH A3Pi -> X3S-", "NHAX.lines"},
        {"NOBX", "NO B2Pi -> X2Pi", "NOBX.lines"},
    };
    return species;
}

std::filesystem::path BandDataFolder() {
    namespace fs = std::filesystem;
    // An unset or empty variable falls through to the installed folder.
    if (const char* env = std::getenv("KESTRANE_BANDS_DIR"); env != nullptr && *env != 0) {
        return env;
    }
    std::error_code ec;
    // /proc/self/exe is a Linux path; where it does not read, ec is set and the compiled-in folder
    // is used. A program in PREFIX/bin gives PREFIX/share/kestrane/bands.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = exe.parent_path().parent_path() / "share/kestrane/bands";
        if (fs::is_directory(installed, ec)) {
            return installed;
        }
    }
    return KESTRANE_BANDS_DIR;
}

std::shared_ptr<const LineList> SpeciesLines(const std::string& id) {
    // One lock covers both the lookup and the reading, so two threads asking for the same new id
    // read its file once. The lists are shared read-only through shared_ptr<const>.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const LineList>> cache;
    const std::lock_guard lock(mutex);
    if (const auto found = cache.find(id); found != cache.end()) {
        return found->second;
    }
    // known collects ids only for the error message. On a match it is dropped; after the loop it
    // names every species.
    std::string known;
    for (const SpeciesInfo& s : KnownSpecies()) {
        if (s.Id == id) {
            auto list = std::make_shared<LineList>(
                s.File.empty() ? N2SecondPositive() : ReadLineList(BandDataFolder() / s.File));
            list->Species = s.Id;
            cache[id] = list;
            return list;
        }
        if (!known.empty()) {
            known += ", ";
        }
        known += s.Id;
    }
    std::string message = "неизвестная полоса '";
    message += id;
    throw Error(message + "'; известны: " + known);
}

bool BandChoice::Takes(const Line& line) const {
    // ParseBandChoice sets VUp and VLow together, so VLow is dereferenced only when VUp is
    // present. Both quantum numbers must match.
    if (VUp && (line.VUp != *VUp || line.VLow != *VLow)) {
        return false;
    }
    if (Branches.empty()) {
        return true;
    }
    for (const std::string& b : Branches) {
        // Labels match by prefix: branch "P" takes every label that starts with P, such as "P1" or
        // "P12".
        if (line.Branch.starts_with(b)) {
            return true;
        }
    }
    return false;
}

// Inverse of ParseBandChoice: Species N2CB, VUp 0, VLow 0, Branches {P,R} and Vacuum give
// "N2CB(0-0):P,R@vac".
std::string BandChoice::Text() const {
    std::string text = Species;
    if (VUp) {
        text += '(';
        text += std::to_string(*VUp);
        text += '-';
        text += std::to_string(*VLow);
        text += ')';
    }
    for (std::size_t i = 0; i < Branches.size(); ++i) {
        text += i == 0 ? ':' : ',';
        text += Branches[i];
    }
    return Vacuum ? text + "@vac" : text;
}

BandChoice ParseBandChoice(const std::string& words) {
    // Declared to return BandChoice so each early exit can read "return fail();". It always
    // throws.
    const auto fail = [&]() -> BandChoice {
        std::string message(1, '\'');
        message += words;
        throw Error(message +
                    "': полоса пишется как ВИД[(v'-v'')][:ВЕТВИ][@vac], например N2CB(0-0):P,R");
    };
    BandChoice choice;
    std::string_view rest = words;
    // The suffix is taken off first, so @vac must come last.
    if (rest.ends_with("@vac")) {
        choice.Vacuum = true;
        rest.remove_suffix(4);
    }
    const std::size_t colon = rest.find(':');
    std::string_view head = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
        std::string_view list = rest.substr(colon + 1);
        // Each branch has 1 to 8 name characters. "P,,R" fails on the empty name, "P," fails on
        // the trailing comma below, and a bare colon leaves Branches empty and fails after the
        // loop.
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view b = list.substr(0, comma);
            if (b.size() > 8 || !IsName(b)) {
                return fail();
            }
            choice.Branches.emplace_back(b);
            if (comma == std::string_view::npos) {
                break;
            }
            list = list.substr(comma + 1);
            if (list.empty()) {
                return fail();
            }
        }
        if (choice.Branches.empty()) {
            return fail();
        }
    }
    if (const std::size_t open = head.find('('); open != std::string_view::npos) {
        if (!head.ends_with(')')) {
            return fail();
        }
        // Takes the text between the parentheses. For head "N2CB(10-2)", open is 4 and the size is
        // 10, so band is the 4 characters "10-2".
        const std::string_view band = head.substr(open + 1, head.size() - open - 2);
        const std::size_t dash = band.find('-');
        if (dash == std::string_view::npos) {
            return fail();
        }
        int up = 0;
        int low = 0;
        // Each number must use up its whole part and lie in 0..99. from_chars takes no '+', and a
        // second dash as in "0--1" parses as -1 and fails the range check.
        const auto a = std::from_chars(band.data(), band.data() + dash, up);
        const auto b = std::from_chars(band.data() + dash + 1, band.data() + band.size(), low);
        if (a.ec != std::errc() || a.ptr != band.data() + dash || b.ec != std::errc() ||
            b.ptr != band.data() + band.size() || up < 0 || low < 0 || up > 99 || low > 99) {
            return fail();
        }
        choice.VUp = up;
        choice.VLow = low;
        head = head.substr(0, open);
    }
    // What is left, with any parentheses removed, must be a plain name, so a stray ')' or a space
    // fails here.
    if (!IsName(head)) {
        return fail();
    }
    choice.Species = std::string(head);
    return choice;
}

std::vector<BandChoice> ParseBandChoices(const std::string& words) {
    std::vector<BandChoice> species;
    std::size_t start = 0;
    // The <= lets an empty part after a final '+' reach ParseBandChoice, so "N2CB+" fails instead
    // of being read as "N2CB".
    while (start <= words.size()) {
        const std::size_t plus = words.find('+', start);
        const std::string part =
            words.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        species.push_back(ParseBandChoice(part));
        SpeciesLines(species.back().Species); // an unknown id fails here, by name
        if (plus == std::string::npos) {
            break;
        }
        start = plus + 1;
    }
    return species;
}

} // namespace kestrane::bands
