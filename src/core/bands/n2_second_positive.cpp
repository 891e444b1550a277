// Term values, line strengths and Franck–Condon factors of N2 C–B.
#include "bands/n2_second_positive.h"

#include "physics/constants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrane::bands {

namespace {

// N2 reduced mass, u (14N).
constexpr double kN2ReducedMass = 7.00153700;
// Exact SI values; with the speed of light in cm/s, constants given in cm⁻¹ turn into s⁻¹.
constexpr double kPlanck = 6.62607015e-34; // J s, exact
constexpr double kLightCm = 2.99792458e10; // cm/s, exact

// Eigen-decomposition of a symmetric n × n matrix (n ≤ 3) by cyclic Jacobi rotations.
void SymmetricEigen(int n, std::array<std::array<double, 3>, 3>& a,
                    std::array<std::array<double, 3>, 3>& vectors) {
    // The whole 3×3 matrix starts as the identity, so entries outside the active n×n block stay
    // identity.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            vectors[i][j] = i == j ? 1 : 0;
        }
    }
    // The loop stops once the squared off-diagonal sum of the active block falls below 1e-30, or
    // after 50 sweeps. On return a[k][k] holds the eigenvalues, unsorted, and column k of vectors
    // holds the eigenvector belonging to a[k][k].
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = 0;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                off += a[p][q] * a[p][q];
            }
        }
        if (off < 1e-30) {
            break;
        }
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                // An element that is already zero needs no rotation, and skipping it avoids
                // dividing by zero in theta.
                if (a[p][q] == 0) {
                    continue;
                }
                // t = tan φ is the smaller-magnitude root of t² + 2θt − 1 = 0. This zeroes a[p][q]
                // with |φ| ≤ π/4.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1);
                const double s = t * c;
                // The column pass and then the row pass apply Jᵀ·A·J; vectors accumulates the
                // product of the rotations J.
                for (int k = 0; k < n; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = vectors[k][p];
                    const double vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}

// ⟨J″ Ω; 1 0 | J′ Ω⟩: the parallel transition's amplitude between case (a) functions.
double Clebsch(int jLow, int omega, int jUp) {
    // The case is picked by J′ − J″: +1, 0, or anything else, which is treated as −1. Example: J″
    // = 1, Ω = 1, J′ = 2 gives √(1·3/(3·2)) ≈ 0.707.
    const double j = jLow;
    const double o = omega;
    if (jUp == jLow + 1) {
        return std::sqrt((j - o + 1) * (j + o + 1) / ((2 * j + 1) * (j + 1)));
    }
    if (jUp == jLow) {
        return jLow == 0 ? 0 : o / std::sqrt(j * (j + 1));
    }
    return -std::sqrt((j - o) * (j + o) / (j * (2 * j + 1)));
}

// Normalised Morse vibrational function of level v on the grid r (Å).
std::vector<double> MorseFunction(const TripletPiState& s, int v, const std::vector<double>& r) {
    // The reduced mass is converted to kg. a = √(8π²cμ·ωexe/h) comes out in m⁻¹ and is scaled to
    // Å⁻¹; re follows from Be = h/(8π²cμre²).
    const double mu = kN2ReducedMass * physics::kAtomicMassUnit;
    const double lambda = s.We / (2 * s.WeXe);
    const double a = std::sqrt(8 * physics::kPi * physics::kPi * kLightCm * mu * s.WeXe / kPlanck) *
                     1e-10; // Å⁻¹
    const double re =
        std::sqrt(kPlanck / (8 * physics::kPi * physics::kPi * kLightCm * mu * s.Be)) * 1e10; // Å
    // alpha = 2λ − 2v − 1 is the Laguerre order, and z = 2λ·exp(−a(r − re)) is its argument.
    const double alpha = 2 * lambda - 2 * v - 1;
    std::vector<double> psi(r.size());
    double norm = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const double z = 2 * lambda * std::exp(-a * (r[i] - re));
        // generalised Laguerre L_v^alpha(z) by its recurrence
        double previous = 1;
        // L₀ = 1 and L₁ = 1 + α − z; the recurrence (k+1)L_{k+1} = (2k+1+α−z)L_k − (k+α)L_{k−1},
        // run for k = 1 … v−1, leaves L_v in current.
        double current = 1 + alpha - z;
        if (v == 0) {
            current = 1;
        }
        for (int k = 1; k < v; ++k) {
            const double next =
                ((2 * k + 1 + alpha - z) * current - (k + alpha) * previous) / (k + 1);
            previous = current;
            current = next;
        }
        // The power z^{α/2} and e^{−z/2} are combined in one exponent.
        psi[i] = std::exp(alpha / 2 * std::log(z) - z / 2) * current;
        norm += psi[i] * psi[i];
    }
    // The normalisation is over the plain grid sum without the step; both functions share the
    // grid, so their overlap is a normalised discrete inner product.
    const double scale = 1 / std::sqrt(norm);
    for (double& p : psi) {
        p *= scale;
    }
    return psi;
}

} // namespace

double TripletPiState::Vibrational(int v) const {
    // The series in v + ½; v = 0 gives the zero-point term.
    const double h = v + 0.5;
    return We * h - WeXe * h * h + WeYe * h * h * h + WeZe * h * h * h * h;
}

// The initializer order follows the struct: Te, ωe, ωexe, ωeye, ωeze, Be, αe, De, A.
TripletPiState N2StateB() {
    // Spradian07 (CFCFD-NG, N2_B.lua); Te of Huber & Herzberg (1979).
    return {59619.35, 1734.025, 14.412, -3.3e-3, -7.9e-4, 1.63772, 0.01793, 5.9e-6, 42.24};
}

TripletPiState N2StateC() {
    // Vibrational constants and Te of Huber & Herzberg (1979); Be, αe and A as Spradian07;
    // De from Kratzer's relation 4Be³/ωe².
    TripletPiState c{89136.88, 2047.17, 28.445, 2.0883, -0.535, 1.82473, 0.01868, 0, 39.20};
    // This replaces the 0 in the initializer: 4·1.82473³/2047.17² ≈ 5.80e-6 cm⁻¹.
    c.De = 4 * c.Be * c.Be * c.Be / (c.We * c.We);
    return c;
}

std::vector<TripletLevel> TripletLevels(const TripletPiState& state, int v, int J) {
    const double b = state.Rotational(v);
    const double A = state.SpinOrbit;
    const double x = static_cast<double>(J) * (J + 1);
    // Ω cannot exceed J, so J = 0 keeps only Ω = 0, and J = 1 keeps Ω = 0 and 1.
    const int n = std::min(J + 1, 3);
    // Case (a) basis Ω = 0, 1, 2.
    std::array<std::array<double, 3>, 3> h{};
    h[0][0] = b * (x + 1) - A;
    h[1][1] = b * (x + 1);
    h[2][2] = b * (x - 3) + A;
    h[0][1] = h[1][0] = -b * std::sqrt(2 * x);
    // The clamp keeps the square root real for J = 0, where x = 0; only the 1×1 block is used
    // there anyway.
    h[1][2] = h[2][1] = -b * std::sqrt(std::max(2 * (x - 2), 0.0));
    std::array<std::array<double, 3>, 3> vectors{};
    SymmetricEigen(n, h, vectors);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    // Indices are sorted by eigenvalue, because the Jacobi sweeps leave the diagonal unordered.
    std::sort(order.begin(), order.end(), [&](int p, int q) { return h[p][p] < h[q][q]; });
    std::vector<TripletLevel> levels;
    for (int k = 0; k < n; ++k) {
        TripletLevel level;
        // With n = 3, k = 0, 1, 2 gives F1, F2, F3; with n = 2 it gives F2, F3; with n = 1 only
        // F3.
        level.F = 3 - n + k + 1;
        // N is J − 1, J and J + 1 for F1, F2 and F3; the centrifugal term −De·N²(N+1)² is
        // subtracted from the eigenvalue.
        const double N = J - 2 + level.F;
        level.Energy = h[order[k]][order[k]] - state.De * N * N * (N + 1) * (N + 1);
        for (int o = 0; o < n; ++o) {
            level.Omega[o] = vectors[o][order[k]];
        }
        levels.push_back(level);
    }
    return levels;
}

double TripletLineStrength(int jUp, const TripletLevel& up, int jLow, const TripletLevel& low) {
    double amplitude = 0;
    for (int o = 0; o < 3; ++o) {
        // Ω components above either J lie outside that level's basis and are left out; they would
        // also make the Clebsch radicands negative.
        if (o <= jUp && o <= jLow) {
            amplitude += up.Omega[o] * low.Omega[o] * Clebsch(jLow, o, jUp);
        }
    }
    return (2 * jLow + 1) * amplitude * amplitude;
}

double MorseFranckCondon(const TripletPiState& upper, int vUp, const TripletPiState& lower,
                         int vLow) {
    // The grid runs from 0.6 to 2.5 Å in 6000 points, a step of about 3.17e-4 Å.
    std::vector<double> r(6000);
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = 0.6 + 1.9 * static_cast<double>(i) / static_cast<double>(r.size() - 1);
    }
    const std::vector<double> a = MorseFunction(upper, vUp, r);
    const std::vector<double> b = MorseFunction(lower, vLow, r);
    double overlap = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        overlap += a[i] * b[i];
    }
    // Squaring removes the arbitrary signs of the two functions. Both are normalised on the same
    // grid, so the result never exceeds 1.
    return overlap * overlap;
}

// Level tables are built once per state, v and J; each band pair (v′, v″) then computes one
// Franck–Condon factor and walks J′ and J″ = J′ − 1 … J′ + 1 over every pair of levels.
LineList N2SecondPositive(int maxVUp, int maxVLow, int maxJ) {
    const TripletPiState c = N2StateC();
    const TripletPiState b = N2StateB();
    LineList list;
    list.Species = "N2CB";
    list.Name = "N2 C3Pu -> B3Pg (second positive)";
    // Levels of both states, by v and J.
    auto table = [&](const TripletPiState& s, int maxV, int jMax) {
        std::vector<std::vector<std::vector<TripletLevel>>> t(maxV + 1);
        for (int v = 0; v <= maxV; ++v) {
            for (int J = 0; J <= jMax; ++J) {
                t[v].push_back(TripletLevels(s, v, J));
            }
        }
        return t;
    };
    const auto upper = table(c, maxVUp, maxJ);
    // The lower table reaches maxJ + 1, because a line with J′ = maxJ can end on J″ = maxJ + 1.
    const auto lower = table(b, maxVLow, maxJ + 1);
    constexpr const char* kBranch = "PQR";
    for (int vu = 0; vu <= maxVUp; ++vu) {
        // J = 0 has a single level (F3), and ERot of every line from this v′ is measured from it.
        const double eMin = upper[vu][0].front().Energy;
        for (int vl = 0; vl <= maxVLow; ++vl) {
            const double q = MorseFranckCondon(c, vu, b, vl);
            const double origin = c.Te + c.Vibrational(vu) - b.Te - b.Vibrational(vl);
            for (int ju = 0; ju <= maxJ; ++ju) {
                for (int jl = std::max(ju - 1, 0); jl <= ju + 1; ++jl) {
                    for (const TripletLevel& u : upper[vu][ju]) {
                        for (const TripletLevel& l : lower[vl][jl]) {
                            const double s = TripletLineStrength(ju, u, jl, l);
                            // The cut scales with J′: for J′ = 10, strengths below 0.021 are
                            // dropped.
                            if (s < 1e-3 * (2 * ju + 1)) {
                                continue;
                            }
                            Line line;
                            line.VUp = vu;
                            line.VLow = vl;
                            line.JUp = ju;
                            line.JLow = jl;
                            // J′ − J″ = −1, 0, +1 selects P, Q, R. The upper F follows, then the
                            // lower F only when it differs: F2→F2 in Q is "Q2", F1→F2 is "Q12".
                            line.Branch.assign(1, kBranch[ju - jl + 1]);
                            line.Branch += static_cast<char>('0' + u.F);
                            if (u.F != l.F) {
                                line.Branch += static_cast<char>('0' + l.F);
                            }
                            line.Wavenumber = origin + u.Energy - l.Energy;
                            const double nu = line.Wavenumber * 1e-4;
                            // ν is in units of 1e4 cm⁻¹, so 30000 cm⁻¹ gives 3. The 1e-4 and 1e7
                            // factors are shared by every line, so only ratios of A carry meaning.
                            line.A = nu * nu * nu * q * s / (2 * ju + 1) * 1e7;
                            line.EVib = c.Vibrational(vu);
                            line.ERot = u.Energy - eMin;
                            list.Lines.push_back(std::move(line));
                        }
                    }
                }
            }
        }
    }
    // The lines end up in rising wavenumber, that is, in falling wavelength.
    std::sort(list.Lines.begin(), list.Lines.end(),
              [](const Line& x, const Line& y) { return x.Wavenumber < y.Wavenumber; });
    return list;
}

} // namespace kestrane::bands
