// Which lines stand free, and their coefficients.
#include "bands/free_lines.h"

#include "error.h"
#include "physics/constants.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace kestrane::bands {

namespace {

constexpr double kC2 = physics::kSecondRadiationConstant;

// Relative emitted power of every line at (trot, tvib): w · exp(−c₂E_r/Trot)/Q_rot(v′) ·
// exp(−c₂E_v/Tvib).
std::vector<double> LinePowers(const LineList& list, double trot, double tvib) {
    // Levels are keyed by v′ and by (J′, E_r rounded to 0.001 cm⁻¹), so several lines from one
    // upper level add that level to Q_rot only once.
    std::map<int, std::set<std::pair<double, double>>> levels;
    // Vibrational energies are taken above the list's lowest E_v. No Q_vib is divided out: it is
    // common to every line at one Tvib, so the ratios the callers form do not change.
    double eVibMin = INFINITY;
    for (const Line& l : list.Lines) {
        levels[l.VUp].insert({l.JUp, std::round(l.ERot * 1000) / 1000});
        eVibMin = std::min(eVibMin, l.EVib);
    }
    std::map<int, double> q;
    for (const auto& [v, set] : levels) {
        double sum = 0;
        for (const auto& [j, e] : set) {
            sum += (2 * j + 1) * std::exp(-kC2 * e / trot);
        }
        q[v] = sum;
    }
    std::vector<double> power(list.Lines.size());
    for (std::size_t i = 0; i < list.Lines.size(); ++i) {
        const Line& l = list.Lines[i];
        // Q_rot is looked up by the line's v′, which the loop above always filled.
        power[i] = l.Wavenumber * l.A * (2 * l.JUp + 1) * std::exp(-kC2 * l.ERot / trot) /
                   q[l.VUp] * std::exp(-kC2 * (l.EVib - eVibMin) / tvib);
    }
    return power;
}

// ∫ over [a, b] of a unit-area Gaussian of full width f centred at c.
double GaussianShare(double a, double b, double c, double f) {
    // This is σ√2, with σ = f/(2√(2 ln 2)), as the erf form of the Gaussian integral needs; f =
    // 0.1 nm gives σ ≈ 0.0425 and s ≈ 0.0601.
    const double s = f / (2 * std::sqrt(2 * std::log(2.0))) * std::sqrt(2.0);
    return 0.5 * (std::erf((b - c) / s) - std::erf((a - c) / s));
}

} // namespace

std::vector<FreeLine> SelectFreeLines(const LineList& list, const BandChoice& choice, double from,
                                      double to, double fwhm) {
    // The negated test also rejects NaN.
    if (!(fwhm > 0)) {
        throw Error("ширина аппаратной функции должна быть больше нуля");
    }
    if (from > to) {
        std::swap(from, to);
    }
    // A line has to stand free both at a cold and at a hot rotational temperature, with Tvib held
    // at one value.
    const std::vector<double> cold = LinePowers(list, kFreeColdK, kFreeTvibK);
    const std::vector<double> hot = LinePowers(list, kFreeHotK, kFreeTvibK);
    std::vector<double> wavelength(list.Lines.size());
    std::vector<std::size_t> order(list.Lines.size());
    for (std::size_t i = 0; i < list.Lines.size(); ++i) {
        wavelength[i] = LineWavelength(list.Lines[i], choice.Vacuum);
        order[i] = i;
    }
    // Sorting by wavelength lets lower_bound find neighbours below and keeps candidates in rising
    // wavelength.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return wavelength[a] < wavelength[b]; });

    std::vector<std::size_t> candidates;
    std::map<int, double> lightOfLevel;
    for (std::size_t i : order) {
        const Line& l = list.Lines[i];
        if (choice.Takes(l) && wavelength[i] >= from && wavelength[i] <= to) {
            candidates.push_back(i);
            // Each v′ is credited with its hot light inside [from, to].
            lightOfLevel[l.VUp] += hot[i];
        }
    }
    // When the choice fixes no v′, only lines of the brightest v′ stay; with v′ = 0 at 3.0 and v′
    // = 1 at 1.2, only v′ = 0 lines go on.
    if (!choice.VUp && !lightOfLevel.empty()) {
        const int level =
            std::max_element(lightOfLevel.begin(), lightOfLevel.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        std::erase_if(candidates, [&](std::size_t i) { return list.Lines[i].VUp != level; });
    }
    double strongestCold = 0;
    double strongestHot = 0;
    for (std::size_t i : candidates) {
        strongestCold = std::max(strongestCold, cold[i]);
        strongestHot = std::max(strongestHot, hot[i]);
    }

    std::vector<FreeLine> free;
    // Neighbours beyond 4 F add nothing measurable to a window of ±F.
    const double reach = 4 * fwhm;
    std::vector<bool> absorbed(list.Lines.size(), false);
    for (std::size_t i : candidates) {
        // A line is skipped when an earlier group already took it, or when it is below 1 % of the
        // strongest candidate at both temperatures.
        if (absorbed[i] || (cold[i] < 0.01 * strongestCold && hot[i] < 0.01 * strongestHot)) {
            continue;
        }
        const double a = wavelength[i] - fwhm;
        const double b = wavelength[i] + fwhm;
        // Neighbours come from the whole list, so lines of other levels, and lines the choice does
        // not take, count as foreign light.
        const auto first =
            std::lower_bound(order.begin(), order.end(), a - reach,
                             [&](std::size_t j, double w) { return wavelength[j] < w; });
        // Components no instrument separates (a spin doublet of one N: same v′, nearly the
        // same level) count as one line, their light summed.
        const Line& li = list.Lines[i];
        std::vector<std::size_t> group;
        for (auto it = first; it != order.end() && wavelength[*it] <= b + reach; ++it) {
            const Line& lj = list.Lines[*it];
            // Components match when they lie within F/10 and share v′, with E_r within 1 % + 1
            // cm⁻¹; for E_r = 500 cm⁻¹ that tolerance is 6 cm⁻¹.
            if (std::fabs(wavelength[*it] - wavelength[i]) < fwhm / 10 && lj.VUp == li.VUp &&
                std::fabs(lj.ERot - li.ERot) < 0.01 * li.ERot + 1) {
                group.push_back(*it);
            }
        }
        double ownCold = 0;
        double ownHot = 0;
        double foreignCold = 0;
        double foreignHot = 0;
        for (auto it = first; it != order.end() && wavelength[*it] <= b + reach; ++it) {
            // Each neighbour adds the part of its Gaussian that falls inside the ±F window of line
            // i.
            const double share = GaussianShare(a, b, wavelength[*it], fwhm);
            const bool own = std::find(group.begin(), group.end(), *it) != group.end();
            (own ? ownCold : foreignCold) += cold[*it] * share;
            (own ? ownHot : foreignHot) += hot[*it] * share;
        }
        FreeLine line;
        line.ShareCold = foreignCold / ownCold;
        line.ShareHot = foreignHot / ownHot;
        // The line is kept only if foreign light stays below kFreeShareLimit of its own light at
        // both temperatures.
        if (line.ShareCold < kFreeShareLimit && line.ShareHot < kFreeShareLimit) {
            double strongest = 0;
            for (std::size_t k : group) {
                const Line& l = list.Lines[k];
                // The temperature-free strength ν A (2J′ + 1) weights the group's wavelength and
                // E_r. Source is the strongest component, and absorbed stops group members being
                // tested again.
                const double s = l.Wavenumber * l.A * (2 * l.JUp + 1);
                line.S += s;
                line.Wavelength += s * wavelength[k];
                line.ERot += s * l.ERot;
                if (s > strongest) {
                    strongest = s;
                    line.Source = &l;
                }
                absorbed[k] = true;
            }
            line.Wavelength /= line.S;
            line.ERot /= line.S;
            line.Components = static_cast<int>(group.size());
            free.push_back(line);
        }
    }
    // Groups are sorted by their weighted wavelength, which can differ from the order of their
    // first members.
    std::sort(free.begin(), free.end(),
              [](const FreeLine& x, const FreeLine& y) { return x.Wavelength < y.Wavelength; });
    return free;
}

CoefficientTable FreeLineCoefficients(const std::vector<FreeLine>& lines, float firstK) {
    CoefficientTable table;
    table.ResetToZeros(static_cast<int>(lines.size()));
    double strongest = 0;
    for (const FreeLine& l : lines) {
        strongest = std::max(strongest, l.S);
    }
    for (std::size_t r = 0; r < lines.size(); ++r) {
        CoefficientRow row;
        // The divisor the curves take for this row, computed as they do.
        row.k = (static_cast<double>(r) + static_cast<double>(firstK) - 0.5) * 2 + 1;
        // S is scaled so that the strongest free line gets 1000, and FK takes the group's weighted
        // E_r.
        row.S = 1000 * lines[r].S / strongest;
        row.FK = lines[r].ERot;
        table.Rows.Set(r, row);
    }
    return table;
}

} // namespace kestrane::bands
