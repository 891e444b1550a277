// The noise of a probe current, from its second differences.
#include "iv/current_noise.h"

#include "fit/straight_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane::iv {

double WhiteNoiseSigma(const std::vector<double>& y) {
    if (y.size() < 3) {
        return 0;
    }
    std::vector<double> d(y.size() - 2);
    for (std::size_t k = 0; k + 2 < y.size(); ++k) {
        d[k] = std::fabs(y[k] - 2 * y[k + 1] + y[k + 2]);
    }
    auto mid = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
    std::nth_element(d.begin(), mid, d.end());
    // The median absolute value of a normal variable is 0.6745 sigma; a second difference of
    // white noise has sigma sqrt(6) times the noise.
    return *mid / 0.674489750196082 / std::sqrt(6.0);
}

std::vector<double> LocalNoiseSigma(const std::vector<double>& y, std::size_t block) {
    const std::size_t n = y.size();
    std::vector<double> sigma(n, 0.0);
    if (n < 3) {
        return sigma;
    }
    block = std::max<std::size_t>(block, 8);
    double quantum = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double d = std::fabs(y[k + 1] - y[k]);
        if (d > 0) {
            quantum = std::min(quantum, d);
        }
    }
    const double floor = std::isfinite(quantum) ? quantum / std::sqrt(12.0) : 0.0;
    const std::size_t m = n - 2;
    struct Block {
        std::size_t Start, End;
        double Sigma, MeanAbs;
    };
    std::vector<Block> blocks;
    std::vector<double> work;
    for (std::size_t start = 0; start < m;) {
        std::size_t end = std::min(m, start + block);
        if (m - end < block / 2) {
            end = m; // a short rest joins the last block
        }
        work.clear();
        std::size_t zeros = 0;
        double squares = 0, level = 0;
        for (std::size_t k = start; k < end; ++k) {
            const double d = std::fabs(y[k] - 2 * y[k + 1] + y[k + 2]);
            zeros += d == 0 ? 1 : 0;
            squares += d * d;
            level += std::fabs(y[k + 1]);
            work.push_back(d);
        }
        double s;
        if (4 * zeros > work.size()) {
            // Quantised: the median is zero, the rms still sees the noise.
            s = std::sqrt(squares / static_cast<double>(work.size())) / std::sqrt(6.0);
        } else {
            auto mid = work.begin() + static_cast<std::ptrdiff_t>(work.size() / 2);
            std::nth_element(work.begin(), mid, work.end());
            s = *mid / 0.674489750196082 / std::sqrt(6.0);
        }
        blocks.push_back({start, end, s, level / static_cast<double>(work.size())});
        start = end;
    }
    // Noise that grows with the current (a shunt's or an amplifier's gain noise): when the
    // blocks follow sigma = s0 + r |I| much better than a constant, each sample gets its own.
    double s0 = 0, r = 0;
    bool proportional = false;
    if (blocks.size() >= 4) {
        // Weighted by 1 / sigma^2, so that the quiet blocks set s0 as well as the loud set r.
        double top = 0;
        for (const Block& bl : blocks) {
            top = std::max(top, bl.Sigma);
        }
        const auto weight = [&](const Block& bl) {
            const double s = std::max(bl.Sigma, 1e-9 * top);
            return s > 0 ? 1 / (s * s) : 0.0;
        };
        const fit::CentredSums sums = fit::SumsAboutMeans(
            blocks.size(), [&](std::size_t k) { return blocks[k].MeanAbs; },
            [&](std::size_t k) { return blocks[k].Sigma; },
            [&](std::size_t k) { return weight(blocks[k]); });
        if (sums.Weight > 0 && sums.Sxx > 0 && sums.Sxy > 0) {
            r = sums.Slope();
            s0 = std::max(sums.Intercept(), 0.0);
            // the line takes most of the spread
            proportional = sums.Sxy * sums.Sxy / sums.Sxx > 0.5 * sums.Syy;
            // A floor the blocks do not need (no worse a fit without it) is left out, so
            // the quiet samples at Vf keep their own small noise.
            double smm = 0, smy = 0;
            for (const Block& bl : blocks) {
                smm += weight(bl) * bl.MeanAbs * bl.MeanAbs;
                smy += weight(bl) * bl.MeanAbs * bl.Sigma;
            }
            const double through = smm > 0 ? smy / smm : 0.0;
            double ssrFull = 0, ssrThrough = 0;
            for (const Block& bl : blocks) {
                const double a = bl.Sigma - s0 - r * bl.MeanAbs;
                const double b = bl.Sigma - through * bl.MeanAbs;
                ssrFull += weight(bl) * a * a;
                ssrThrough += weight(bl) * b * b;
            }
            if (through > 0 && ssrThrough <= 1.5 * ssrFull) {
                s0 = 0;
                r = through;
            }
        }
    }
    for (const Block& bl : blocks) {
        const std::size_t from = bl.Start == 0 ? 0 : bl.Start + 1;
        const std::size_t to = bl.End == m ? n - 1 : bl.End;
        for (std::size_t j = from; j <= to; ++j) {
            sigma[j] = std::max(proportional ? s0 + r * std::fabs(y[j]) : bl.Sigma, floor);
        }
    }
    return sigma;
}

} // namespace kestrane::iv
