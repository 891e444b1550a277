// Line selection, populations and the two evaluations of the band model.
#include "bands/band_model.h"

#include "bands/band_kernels.h"

#include "error.h"
#include "physics/constants.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <tuple>

namespace kestrane::bands {

namespace {

// Turns an energy over a temperature into a Boltzmann exponent, exp(−kC2·E/T), in the populations,
// the Jacobian weights and Direct.
constexpr double kC2 = physics::kSecondRadiationConstant;
// The constructor keeps lines up to this far outside the samples, so the wings of lines just
// beyond either end still reach the model.
constexpr double kReach = 1.0; // nm beyond the range whose lines are kept

// Reach of the profile on each side, beyond which the model leaves it out.
double ProfileReach(const ProfileShape& shape, double lorentzFwhm) {
    // The larger of the two bounds: shape.F = 0.1 and lorentzFwhm = 0.02 give max(0.3, 0.5) = 0.5.
    // The Lorentzian bound wins once lorentzFwhm exceeds 0.12·F.
    return std::max(3 * shape.F, 25 * lorentzFwhm);
}

} // namespace

// Eight fixed parameters in this order, then one intensity per amplitude. FromVector reads them
// back through the index constants, so the two must agree.
std::vector<double> BandParameters::Vector() const {
    std::vector<double> p = {Trot,  Tvib,    GaussFwhm, LorentzFwhm,
                             Shift, Stretch, Baseline0, Baseline1};
    p.insert(p.end(), Intensity.begin(), Intensity.end());
    return p;
}

// at() throws std::out_of_range on a vector too short for a fixed parameter. Every element from
// kFirstIntensity to the end becomes an intensity, so the vector's length sets the amplitude
// count.
BandParameters BandParameters::FromVector(const std::vector<double>& p) {
    BandParameters b;
    b.Trot = p.at(kTrot);
    b.Tvib = p.at(kTvib);
    b.GaussFwhm = p.at(kGaussWidth);
    b.LorentzFwhm = p.at(kLorentzWidth);
    b.Shift = p.at(kShift);
    b.Stretch = p.at(kStretch);
    b.Baseline0 = p.at(kBaseline0);
    b.Baseline1 = p.at(kBaseline1);
    b.Intensity.assign(p.begin() + kFirstIntensity, p.end());
    return b;
}

// Builds the levels species by species: vibrational levels, their rotational levels, the distinct
// upper states of the kept lines, and the lines themselves. With free populations it then drops
// lines of levels without a line inside the samples and numbers the remaining levels as
// amplitudes. Finally it sorts the lines by wavelength into parallel arrays.
BandModel::BandModel(const std::vector<BandChoice>& species, std::vector<double> x,
                     bool freePopulations)
    : species_(species), free_(freePopulations), x_(std::move(x)) {
    // The negated comparison also rejects a NaN at either end; the samples in between are not
    // checked for order.
    if (x_.size() < 2 || !(x_.front() < x_.back())) {
        throw Error("для расчёта полосы нужно не меньше двух отсчётов по возрастанию длины волны");
    }
    const double from = x_.front();
    const double to = x_.back();
    centre_ = (from + to) / 2;
    const double step = (to - from) / static_cast<double>(x_.size() - 1);
    // uniform_ holds when every sample lies within 10⁻⁹ steps of the evenly spaced grid from front
    // to back. Only then may Compute copy node values straight onto the samples.
    uniform_ = true;
    for (std::size_t i = 0; i < x_.size(); ++i) {
        uniform_ =
            uniform_ && std::fabs(x_[i] - (from + static_cast<double>(i) * step)) <= 1e-9 * step;
    }
    for (std::size_t s = 0; s < species_.size(); ++s) {
        const BandChoice& choice = species_[s];
        // Both extremes cover every line of the species, selected or not. Weights are therefore
        // relative to the species' strongest line, and EVib to its lowest vibrational energy.
        const auto list = SpeciesLines(choice.Species);
        double eVibMin = INFINITY;
        double wMax = 0;
        for (const Line& l : list->Lines) {
            eVibMin = std::min(eVibMin, l.EVib);
            wMax = std::max(wMax, l.Wavenumber * l.A * (2 * l.JUp + 1));
        }
        // The rotational levels of every v′ of the species, for the partition sums.
        // A level is its J and its energy to 10⁻³ cm⁻¹; the first line's energy stands for it.
        std::map<int, int> levelOf;
        std::map<int, std::map<std::pair<double, double>, double>> seen;
        for (const Line& l : list->Lines) {
            // Energies are keyed rounded to 10⁻³: 1234.56781 and 1234.56779 both become 1234.568
            // and make one level. try_emplace keeps the unrounded energy of the first line met.
            seen[l.VUp].try_emplace({l.JUp, std::round(l.ERot * 1000) / 1000}, l.ERot);
        }
        // Levels are appended by v′ in map order, each one's energies in order of (J, rounded
        // energy). rotEnergies_ thus runs level by level, the layout LevelPopulations walks with
        // its single running index.
        std::map<std::tuple<int, double, double>, std::size_t> rotIndex; // (v′, J, energy)
        for (const auto& [v, set] : seen) {
            VibLevel level;
            level.Species = static_cast<int>(s);
            level.V = v;
            for (const auto& [key, e] : set) {
                rotIndex[{v, key.first, key.second}] = rotEnergies_.size();
                rotEnergies_.push_back(e);
                level.Energies.push_back(e);
                level.Degeneracy.push_back(2 * key.first + 1);
            }
            // levelOf maps this species' v′ to the global index of its level in levels_.
            levelOf[v] = static_cast<int>(levels_.size());
            levels_.push_back(std::move(level));
        }
        // Every line of a v′ writes its level's EVib, and the last line written stands.
        for (const Line& l : list->Lines) {
            levels_[levelOf[l.VUp]].EVib = l.EVib - eVibMin;
        }
        std::size_t taken = 0;
        std::map<std::tuple<int, double, double>, int> upperOf;
        for (const Line& l : list->Lines) {
            if (!choice.Takes(l)) {
                continue;
            }
            const double lambda = LineWavelength(l, choice.Vacuum);
            if (lambda < from - kReach || lambda > to + kReach) {
                continue;
            }
            // Divided by the species' wMax, so the strongest line of the whole list has weight 1.
            const double w = l.Wavenumber * l.A * (2 * l.JUp + 1) / wMax;
            // Upper states are keyed by the exact energy, while the rotational level is found
            // through the rounded key. Two upper states can therefore share one rotational
            // population.
            const auto [found, fresh] = upperOf.try_emplace(
                {levelOf[l.VUp], l.JUp, l.ERot}, static_cast<int>(upperEnergies_.size()));
            if (fresh) {
                upperEnergies_.push_back(l.ERot);
                upperRot_.push_back(rotIndex.at({l.VUp, l.JUp, std::round(l.ERot * 1000) / 1000}));
                upperLevel_.push_back(levelOf[l.VUp]);
            }
            // Without free populations each species is one amplitude, so the species index serves
            // as the line's group. With free populations the group is replaced below.
            lines_.push_back({lambda, w, l.ERot, levelOf[l.VUp], static_cast<int>(s), found->second,
                              static_cast<int>(s)});
            ++taken;
        }
        // Each species must keep at least one line, or construction fails.
        if (taken == 0) {
            throw Error("в диапазоне " + std::to_string(from) + " … " + std::to_string(to) +
                        " нм нет линий полосы " + choice.Text());
        }
    }
    if (free_) {
        // Amplitudes only for the levels with lines in the range; a level seen only through
        // the wings of lines beyond it would leave its amplitude undetermined.
        std::vector<int> groupOf(levels_.size(), -1);
        // Zero marks a level with a line inside the samples and −1 any other; the next loop
        // numbers the marked levels in level order. With in-range lines on levels 1 and 3 of four,
        // groupOf becomes {−1, 0, −1, 1} and groupLevels_ becomes {1, 3}.
        for (const ModelLine& line : lines_) {
            if (line.Position >= from && line.Position <= to) {
                groupOf[line.Level] = 0;
            }
        }
        for (std::size_t k = 0; k < levels_.size(); ++k) {
            if (groupOf[k] == 0) {
                groupOf[k] = static_cast<int>(groupLevels_.size());
                groupLevels_.push_back(static_cast<int>(k));
            }
        }
        // Lines of unmarked levels are dropped even when they lie within kReach of the range, and
        // their wings go with them.
        std::erase_if(lines_, [&](const ModelLine& line) { return groupOf[line.Level] < 0; });
        for (ModelLine& line : lines_) {
            line.Group = groupOf[line.Level];
        }
    } else {
        // One amplitude per species, tied to no single level, hence −1.
        groupLevels_.assign(species_.size(), -1);
    }
    // Compute relies on this order: it finds the lines near the grid by binary search and trims
    // only at the two ends.
    std::sort(lines_.begin(), lines_.end(),
              [](const ModelLine& a, const ModelLine& b) { return a.Position < b.Position; });
    // One parallel array per input that PlaceLines reads, in sorted order. The lever is measured
    // from centre_, the point Stretch acts about in Compute and Direct.
    for (const ModelLine& line : lines_) {
        linePosition_.push_back(line.Position);
        lineWeight_.push_back(line.Weight);
        lineLever_.push_back(line.Position - centre_);
        lineUpper_.push_back(static_cast<std::uint32_t>(line.Upper));
        lineGroup_.push_back(static_cast<std::uint32_t>(line.Group));
    }
}

// Counts levels whose in-range lines give more than 1% of the brightest level's summed light, at
// unit intensity. With sums {5, 0.04, 0.2} the bar is 0.05 and the answer is 2.
int BandModel::VibrationalLevels(const BandParameters& p) const {
    const Populations pop = LevelPopulations(p.Trot, p.Tvib);
    std::vector<double> light(levels_.size(), 0.0);
    for (const ModelLine& line : lines_) {
        if (line.Position >= x_.front() && line.Position <= x_.back()) {
            // The level's own factor, not one exp per line: a fit asks this once, over
            // thousands of lines.
            light[line.Level] += line.Weight *
                                 pop.Rot[upperRot_[static_cast<std::size_t>(line.Upper)]] *
                                 pop.Factor[line.Level];
        }
    }
    const double strongest = *std::max_element(light.begin(), light.end());
    return static_cast<int>(
        std::count_if(light.begin(), light.end(), [&](double l) { return l > 0.01 * strongest; }));
}

// For each level, Factor turns a rotational Boltzmann factor into a population, and DlnRot and
// DlnVib are the logarithmic derivatives of the partition sums. With fixed populations Factor is
// e^(−kC2·EVib/Tvib)/qv/q. With free ones it is only 1/q, the amplitude carrying the vibrational
// part, and DlnVib is zero.
BandModel::Populations BandModel::LevelPopulations(double trot, double tvib) const {
    Populations out;
    const std::size_t n = levels_.size();
    out.Factor.resize(n);
    out.DlnRot.resize(n);
    out.DlnVib.resize(n);
    std::vector<double> qVib(species_.size(), 0.0);
    std::vector<double> meanVib(species_.size(), 0.0);
    for (const VibLevel& level : levels_) {
        const double b = std::exp(-kC2 * level.EVib / tvib);
        qVib[level.Species] += b;
        // Summed over the species' levels and divided by qv below, this gives ∂ ln qv/∂Tvib.
        meanVib[level.Species] += b * kC2 * level.EVib / (tvib * tvib);
    }
    out.Rot.resize(rotEnergies_.size());
    // Thousands of levels per call: multiplications, not two divisions each.
    const double rate = -kC2 / trot;
    // One exp per rotational energy, for all levels in a single call. Rot holds the bare factor,
    // without the degeneracy.
    ScaledExp(rotEnergies_.data(), rate, rotEnergies_.size(), out.Rot.data());
    // r walks rotEnergies_ in the order the constructor appended them, level after level, so level
    // i's k-th energy sits at out.Rot[r].
    std::size_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const VibLevel& level = levels_[i];
        double q = 0;
        double dq = 0;
        for (std::size_t k = 0; k < level.Energies.size(); ++k, ++r) {
            const double b = level.Degeneracy[k] * out.Rot[r];
            q += b;
            dq += b * level.Energies[k];
        }
        const double qv = qVib[level.Species];
        out.Factor[i] = free_ ? 1 / q : std::exp(-kC2 * level.EVib / tvib) / qv / q;
        // dq/q is the mean rotational energy, so this is ∂ ln q/∂Trot.
        out.DlnRot[i] = dq * kC2 / (trot * trot) / q;
        out.DlnVib[i] = free_ ? 0 : meanVib[level.Species] / qv;
    }
    return out;
}

// The full model and, if asked, its Jacobian, with node sums built afresh and padded only as far
// as the profile reaches.
void BandModel::Evaluate(const BandParameters& p, std::vector<double>& model,
                         std::vector<std::vector<double>>* jacobian) const {
    Compute(p, model, jacobian, nullptr, 0, false);
}

// Fills the unit-intensity shape of each amplitude. Compute also fills a model, here into
// per-thread scratch, so p must still hold one intensity per amplitude.
void BandModel::UnitShapes(const BandParameters& p,
                           std::vector<std::vector<double>>& shapes) const {
    thread_local std::vector<double> model;
    shapes.resize(AmplitudeCount());
    Compute(p, model, nullptr, &shapes, 0, false);
}

void BandModel::UnitShapes(const std::vector<BandParameters>& trials,
                           std::vector<std::vector<std::vector<double>>>& shapes) const {
    thread_local std::vector<double> model;
    shapes.resize(trials.size());
    // The node sums do not depend on the widths, only on the grid: trials on one grid share
    // them, padded for the widest profile.
    bool shared = !trials.empty();
    std::size_t pad = 0;
    // Trials share sums when each matches the first in oversampling (hence in nodes and step),
    // temperatures, shift and stretch. Padding all to the largest Half keeps every trial's taps
    // within the same sums. Halfs 40, 60 and 50 give pad 60, and the trial with half 40 starts its
    // convolution 20 nodes in.
    for (const BandParameters& t : trials) {
        const Grid grid = GridFor(t);
        const BandParameters& a = trials.front();
        shared = shared && grid.Over == GridFor(a).Over && t.Trot == a.Trot && t.Tvib == a.Tvib &&
                 t.Shift == a.Shift && t.Stretch == a.Stretch;
        pad = std::max(pad, grid.Half);
    }
    for (std::size_t k = 0; k < trials.size(); ++k) {
        shapes[k].resize(AmplitudeCount());
        // Only the first trial places lines; later trials reuse this thread's sums as that call
        // left them. No other Compute may run on this thread in between.
        Compute(trials[k], model, nullptr, &shapes[k], shared ? pad : 0, shared && k > 0);
    }
}

// Over rises one step at a time until the node step is at most shape.F / 2, or until Over reaches
// 16. From Over = 1, with a sample step of 0.1 and F = 0.08, steps 0.1 and 0.05 exceed 0.04, so
// Over stops at 3. Nodes = (n − 1)·Over + 1 puts each uniform sample on a node.
BandModel::Grid BandModel::GridFor(const BandParameters& p) const {
    const std::size_t n = x_.size();
    const double x0 = x_.front();
    const double x1 = x_.back();
    Grid grid;
    grid.Lorentz = std::max(p.LorentzFwhm, 0.0);
    // The Gaussian width is floored at 10⁻⁹ and the Lorentzian at zero, so parameters past zero
    // still give a profile.
    grid.Shape = PseudoVoigtShape(std::max(p.GaussFwhm, 1e-9), grid.Lorentz);
    const double sampleStep = (x1 - x0) / static_cast<double>(n - 1);
    while (sampleStep / static_cast<double>(grid.Over) > grid.Shape.F / 2 && grid.Over < 16) {
        ++grid.Over;
    }
    grid.Nodes = (n - 1) * grid.Over + 1;
    grid.H = (x1 - x0) / static_cast<double>(grid.Nodes - 1);
    grid.Half = static_cast<std::size_t>(
        std::min(std::ceil(ProfileReach(grid.Shape, grid.Lorentz) / grid.H),
                 static_cast<double>(grid.Nodes)));
    return grid;
}

// Builds the model by convolution on the node grid. Each line's weights go, as four Taylor moments
// about its nearest node, into per-set node sums. These are convolved with the sampled profile and
// its derivatives, then interpolated onto the samples. With placed set, this thread's previous
// sums are used as they stand.
void BandModel::Compute(const BandParameters& p, std::vector<double>& model,
                        std::vector<std::vector<double>>* jacobian,
                        std::vector<std::vector<double>>* shapes, std::size_t minPad,
                        bool placed) const {
    const std::size_t n = x_.size();
    const std::size_t ns = AmplitudeCount();
    const double x0 = x_.front();
    const double x1 = x_.back();
    const Grid layout = GridFor(p);
    const ProfileShape& shape = layout.Shape;
    const std::size_t over = layout.Over;
    const std::size_t nodes = layout.Nodes;
    const double h = layout.H;
    const std::size_t half = layout.Half;
    // Taps run from half nodes before each output node to half nodes after it.
    const std::size_t taps = 2 * half + 1;
    // The sums reach `pad` nodes beyond the range; the profile reads `half` of them.
    const std::size_t pad = std::max(half, minPad);
    const std::size_t padded = nodes + 2 * pad;
    // Doubles to step over when pad exceeds half: pad 60 and half 40 skip 20 nodes. Tap t of
    // output k then reads slot k + pad − half + t, and tap half reads node k's own slot.
    const std::size_t skip = (pad - half) * kMoments;

    // Sampled profile derivatives, reversed for the convolution: R[t] = K(x = (half − t) h).
    // Buffers kept between calls, as the sums below.
    thread_local std::vector<ProfileValues> profile;
    profile.resize(taps);
    for (std::size_t t = 0; t < taps; ++t) {
        // A line at node j adds to node k with the profile at x_k − x_j: tap t reads node k + t −
        // half, and R[t] is taken at (half − t)·h.
        profile[t] = PseudoVoigtAt(shape, (static_cast<double>(half) - static_cast<double>(t)) * h);
    }
    // Lays out taps blocks of four, moment m of tap t taken by pick, and returns the reused buffer
    // itself.
    auto kernel = [&](std::vector<double>& k, auto pick) -> const std::vector<double>& {
        k.resize(taps * kMoments);
        for (std::size_t t = 0; t < taps; ++t) {
            for (std::size_t m = 0; m < kMoments; ++m) {
                k[t * kMoments + m] = pick(profile[t], static_cast<int>(m));
            }
        }
        return k;
    };

    // Node sums: per amplitude the unit-intensity shape; for the Jacobian the Trot and Tvib
    // derivatives and the stretch's lever, all amplitudes together. Four moments per node.
    const std::size_t sets = ns + (jacobian != nullptr ? 3 : 0);
    // Kept between calls: a fit evaluates the model some twenty times, and buffers of this
    // size would go back to the system each time.
    thread_local std::vector<double> sums;
    auto at = [&](std::size_t set) { return sums.data() + set * padded * kMoments; };
    if (!placed) {
        // Zeroed because AddMoments only adds.
        sums.assign(sets * padded * kMoments, 0.0);
        const Populations pop = LevelPopulations(p.Trot, p.Tvib);
        // Per upper level: the population per unit weight, and for the Jacobian the logarithmic
        // derivatives by Trot and Tvib.
        const std::size_t uppers = upperEnergies_.size();
        thread_local std::vector<double> upperTables;
        upperTables.resize(3 * uppers);
        double* upperUnit = upperTables.data();
        double* upperTrot = upperUnit + uppers;
        double* upperTvib = upperTrot + uppers;
        const double invTrot2 = kC2 / (p.Trot * p.Trot);
        const double invTvib2 = kC2 / (p.Tvib * p.Tvib);
        for (std::size_t u = 0; u < uppers; ++u) {
            const auto level = static_cast<std::size_t>(upperLevel_[u]);
            upperUnit[u] = pop.Rot[upperRot_[u]] * pop.Factor[level];
            // ∂ ln of the upper state's population by Trot: its own energy term less the partition
            // sum's. The same holds by Tvib, which is zero with free populations.
            upperTrot[u] = upperEnergies_[u] * invTrot2 - pop.DlnRot[level];
            upperTvib[u] = free_ ? 0.0 : levels_[level].EVib * invTvib2 - pop.DlnVib[level];
        }
        // A node beyond the reach: a line is kept by its nearest node, so trials padded
        // alike keep the same lines at every node they read.
        const double reach = static_cast<double>(pad + 1) * h;
        // First each line's node, offset and weights, then their moments' sums node by node. The
        // lines are in order of wavelength, and so are their shifted and stretched positions.
        const double scale = 1 + p.Stretch;
        // The moved position is position·scale + offset = position + Shift + Stretch·(position −
        // centre_). A scale at or below zero would reverse or collapse the order the binary
        // searches below need.
        const double offset = p.Shift - p.Stretch * centre_;
        if (scale <= 0) {
            throw Error("растяжение шкалы длин волн должно быть больше −1");
        }
        // first is the first line at or right of x0 − reach; last is the first line right of x1 +
        // reach. Both are found by binary search on the sorted positions.
        const auto first = static_cast<std::size_t>(
            std::partition_point(linePosition_.begin(), linePosition_.end(),
                                 [&](double at) { return at * scale + offset < x0 - reach; }) -
            linePosition_.begin());
        const auto last = static_cast<std::size_t>(
            std::partition_point(linePosition_.begin() + static_cast<std::ptrdiff_t>(first),
                                 linePosition_.end(),
                                 [&](double at) { return at * scale + offset <= x1 + reach; }) -
            linePosition_.begin());
        thread_local std::vector<std::size_t> groupOffset;
        thread_local std::vector<std::size_t> slotOffset;
        thread_local std::vector<double> deltas;
        thread_local std::vector<double> weights; // unit, then ∂/∂Trot, ∂/∂Tvib and the lever
        LinePlacing in;
        in.Scale = scale;
        in.Offset = offset;
        in.X0 = x0;
        in.InvH = 1 / h;
        in.H = h;
        in.Pad = static_cast<std::ptrdiff_t>(pad);
        // A line is kept by its nearest node; the nodes rise with the lines, so those whose
        // node is off the sums are a few at either end.
        std::size_t begin = first;
        std::size_t end = last;
        // Rounding can still put an edge line one node out. With reach (pad + 1)·h, a line at x0 −
        // (pad + 0.7)·h has t = −pad − 0.7, nearest node −pad − 1, slot −1, and is dropped here.
        while (begin < end && NearestSlot(in, linePosition_[begin]) < 0) {
            ++begin;
        }
        while (end > begin &&
               NearestSlot(in, linePosition_[end - 1]) >= static_cast<std::ptrdiff_t>(padded)) {
            --end;
        }
        const std::size_t taken = end - begin;
        groupOffset.resize(taken);
        slotOffset.resize(taken);
        deltas.resize(taken);
        // Four arrays of taken values back to back: unit, Trot, Tvib and lever weights.
        weights.resize(4 * taken);
        in.Position = linePosition_.data() + begin;
        in.Weight = lineWeight_.data() + begin;
        in.Lever = lineLever_.data() + begin;
        in.Upper = lineUpper_.data() + begin;
        in.Group = lineGroup_.data() + begin;
        // One set's length, so a group offset reaches set g's sums from sums.data() directly.
        in.GroupStride = padded * kMoments;
        in.UpperUnit = upperUnit;
        in.UpperTrot = upperTrot;
        in.UpperTvib = upperTvib;
        // Null without a Jacobian: PlaceLines then writes only the unit weights, and AddMoments
        // below fills one set.
        in.Intensity = jacobian != nullptr ? p.Intensity.data() : nullptr;
        in.SlotOffset = slotOffset.data();
        in.GroupOffset = groupOffset.data();
        in.Delta = deltas.data();
        in.Unit = weights.data();
        in.Trot = in.Unit + taken;
        in.Tvib = in.Trot + taken;
        in.Stretch = in.Tvib + taken;
        PlaceLines(in, taken);
        const double* unitOf = in.Unit;
        const double* trotOf = in.Trot;
        const double* tvibOf = in.Tvib;
        const double* leverOf = in.Stretch;
        {
            // With one amplitude its sums' offsets are the nodes': the kernel then tests the
            // node once for all four sets.
            const std::size_t* offsets[4] = {ns == 1 ? slotOffset.data() : groupOffset.data(),
                                             slotOffset.data(), slotOffset.data(),
                                             slotOffset.data()};
            // Set 0 takes group offsets from the start of all sums, so each line lands in its
            // amplitude's set. The derivative sets take node offsets within their own set, which
            // all amplitudes share.
            const double* coefs[4] = {unitOf, trotOf, tvibOf, leverOf};
            double* into[4] = {sums.data(), at(ns), at(ns + 1), at(ns + 2)};
            AddMoments(offsets, deltas.data(), coefs, jacobian != nullptr ? 4 : 1, taken, into);
        }
    }

    thread_local std::vector<double> valuesBuffer;
    thread_local std::vector<double> slopesBuffer;
    thread_local std::vector<double> gaussBuffer;
    thread_local std::vector<double> lorentzBuffer;
    const std::vector<double>& values =
        kernel(valuesBuffer, [](const ProfileValues& v, int m) { return v.V[m]; });
    // Linear interpolation from the nodes: exact where the samples are the nodes (uniform
    // samples, no oversampling).
    const bool onNodes = uniform_ && over == 1;
    thread_local std::vector<std::size_t> below;
    thread_local std::vector<double> fraction;
    if (!onNodes) {
        below.resize(n);
        fraction.resize(n);
        // below is clamped to [0, nodes − 2] so below + 1 stays a node; the last sample gets below
        // = nodes − 2 and fraction 1.
        for (std::size_t i = 0; i < n; ++i) {
            const double t = (x_[i] - x0) / h;
            below[i] = std::min(static_cast<std::size_t>(std::max(t, 0.0)), nodes - 2);
            fraction[i] = t - static_cast<double>(below[i]);
        }
    }
    auto onSamples = [&](const std::vector<double>& grid, std::vector<double>& out) {
        out.resize(n);
        if (onNodes) {
            std::copy(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double f = fraction[i];
            out[i] = (1 - f) * grid[below[i]] + f * grid[below[i] + 1];
        }
    };
    thread_local std::vector<double> grid;
    thread_local std::vector<double> grid2;
    thread_local std::vector<double> grid3;
    grid.resize(nodes);
    grid2.resize(nodes);
    grid3.resize(nodes);
    // Up to three kernels over the same sums in one pass; the kernels listed fill grid, grid2 and
    // grid3 in turn. from + skip aligns the taps with this call's half.
    auto convolve = [&](const double* from,
                        std::initializer_list<const std::vector<double>*> with) {
        const double* k[3] = {};
        double* out[3] = {grid.data(), grid2.data(), grid3.data()};
        std::size_t count = 0;
        for (const std::vector<double>* w : with) {
            k[count++] = w->data();
        }
        ConvolveMoments(from + skip, k, count, taps, nodes, out);
    };

    thread_local std::vector<double> shape1;
    model.assign(n, 0.0);
    if (jacobian != nullptr) {
        jacobian->resize(ParameterCount());
    }
    // Each amplitude's unit shape enters the model at its intensity. Unscaled, it also becomes its
    // shape and its intensity column.
    for (std::size_t s = 0; s < ns; ++s) {
        convolve(at(s), {&values});
        onSamples(grid, shape1);
        for (std::size_t i = 0; i < n; ++i) {
            model[i] += p.Intensity[s] * shape1[i];
        }
        if (shapes != nullptr) {
            (*shapes)[s] = shape1;
        }
        if (jacobian != nullptr) {
            (*jacobian)[kFirstIntensity + s] = shape1;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        model[i] += p.Baseline0 + p.Baseline1 * (x_[i] - centre_);
    }
    if (jacobian == nullptr) {
        return;
    }
    auto& jac = *jacobian;
    // All species together, at their intensities, for the shape parameters.
    thread_local std::vector<double> all;
    // The shape parameters move every line alike and the convolution is linear. One sum weighted
    // by the intensities therefore needs one convolution per parameter, not one per amplitude.
    all.assign(padded * kMoments, 0.0);
    for (std::size_t s = 0; s < ns; ++s) {
        const double* src = at(s);
        const double intensity = p.Intensity[s];
        for (std::size_t k = 0; k < padded * kMoments; ++k) {
            all[k] += intensity * src[k];
        }
    }
    // These sets already carry the intensities from placement, so they are convolved as they are.
    convolve(at(ns), {&values});
    onSamples(grid, jac[kTrot]);
    convolve(at(ns + 1), {&values});
    onSamples(grid, jac[kTvib]);
    // ∂V(x − p)/∂p = −V′(x − p)
    const auto& slopes =
        kernel(slopesBuffer, [](const ProfileValues& v, int m) { return -v.V[m + 1]; });
    const auto& gauss = kernel(gaussBuffer, [](const ProfileValues& v, int m) { return v.DG[m]; });
    const auto& lorentzian =
        kernel(lorentzBuffer, [](const ProfileValues& v, int m) { return v.DL[m]; });
    // Shift, Gaussian width and Lorentzian width in one pass; the order of the list decides which
    // grid holds which.
    convolve(all.data(), {&slopes, &gauss, &lorentzian});
    onSamples(grid, jac[kShift]);
    onSamples(grid2, jac[kGaussWidth]);
    onSamples(grid3, jac[kLorentzWidth]);
    // The lever set with the slope kernel gives ∂/∂Stretch, since stretching moves each line by
    // its lever per unit of Stretch.
    convolve(at(ns + 2), {&slopes});
    onSamples(grid, jac[kStretch]);
    jac[kBaseline0].assign(n, 1.0);
    jac[kBaseline1].resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        jac[kBaseline1][i] = x_[i] - centre_;
    }
}

// A reference evaluation line by line on the samples, without nodes or moments. It uses each
// line's own exp(−kC2·ERot/Trot) rather than its rotational level's shared factor, and ten times
// the profile reach.
std::vector<double> BandModel::Direct(const BandParameters& p) const {
    const ProfileShape shape = PseudoVoigtShape(p.GaussFwhm, std::max(p.LorentzFwhm, 0.0));
    const double reach = 10 * ProfileReach(shape, std::max(p.LorentzFwhm, 0.0));
    const Populations pop = LevelPopulations(p.Trot, p.Tvib);
    std::vector<double> out(x_.size(), 0.0);
    for (const ModelLine& line : lines_) {
        const double position = line.Position + p.Shift + p.Stretch * (line.Position - centre_);
        const double c = p.Intensity[line.Group] * line.Weight *
                         std::exp(-kC2 * line.ERot / p.Trot) * pop.Factor[line.Level];
        // The first sample at or above position − reach, found on the ascending samples; the loop
        // stops past position + reach.
        const auto first = std::lower_bound(x_.begin(), x_.end(), position - reach);
        for (auto it = first; it != x_.end() && *it <= position + reach; ++it) {
            out[static_cast<std::size_t>(it - x_.begin())] +=
                c * PseudoVoigt(shape, *it - position);
        }
    }
    for (std::size_t i = 0; i < x_.size(); ++i) {
        out[i] += p.Baseline0 + p.Baseline1 * (x_[i] - centre_);
    }
    return out;
}

} // namespace kestrane::bands
