// The energy zero of the mirrored second derivative.
#include "iv/energy_zero.h"

#include "iv/probe_analysis.h"

#include <vector>

namespace kestrane::iv {

std::optional<double> PlasmaPotentialOfSecondDerivative(const IVCurve& secondDerivative) {
    const auto& pts = secondDerivative.Points;
    if (pts.size() < 2) {
        return std::nullopt;
    }
    std::vector<double> v(pts.size()), d1(pts.size(), 0.0), d2(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        v[i] = pts[i].X;
        d2[i] = pts[i].Y;
        if (i > 0) {
            // The running trapezoidal integral of d2 from 0 at the first point gives dI/dV up to a
            // constant, which is enough to locate its maximum.
            d1[i] = d1[i - 1] + 0.5 * (d2[i] + d2[i - 1]) * (v[i] - v[i - 1]);
        }
    }
    bool crossing = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        // A downward crossing is a positive sample followed by a non-positive one.
        crossing |= d2[i] > 0 && d2[i + 1] <= 0;
    }
    if (!crossing) {
        return std::nullopt;
    }
    return PlasmaPotential(v, d1, d2, 0, pts.size() - 1).Value;
}

IVCurve MirrorAtEnergyZero(const IVCurve& secondDerivative, double zero) {
    IVCurve mirrored;
    mirrored.Title = secondDerivative.Title;
    const auto& pts = secondDerivative.Points;
    std::size_t end = 0;
    // Counts the points from the start while X <= zero, stopping at the first one above it.
    while (end < pts.size() && pts[end].X <= zero) {
        ++end;
    }
    mirrored.Points.reserve(end);
    // Walking backwards makes the mirrored X ascend from the point nearest to zero.
    for (std::size_t k = end; k-- > 0;) {
        mirrored.Points.push_back({zero - pts[k].X, pts[k].Y});
    }
    return mirrored;
}

bool MirrorAll(fit::SeriesModel& chart, ProcessingState& state, EnergyZero zero) {
    if (zero == EnergyZero::LastNonNegative) {
        return MirrorAll(chart, state);
    }
    if (chart.Empty() || state.ProcessingStage != kStageSecondDerivative) {
        return false;
    }
    // The new curves are collected first because the loop reads chart.Items, and the chart is
    // cleared only afterwards.
    std::vector<IVCurve> built;
    built.reserve(chart.Count());
    for (const IVCurve& curve : chart.Items) {
        const std::optional<double> vp = PlasmaPotentialOfSecondDerivative(curve);
        if (vp) {
            built.push_back(MirrorAtEnergyZero(curve, *vp));
        } else {
            // The fallback runs the menu's MirrorAll on this one curve in a scratch model and
            // state, so the chart and its state are left untouched.
            fit::SeriesModel one;
            one.Items.push_back(curve);
            ProcessingState scratch;
            scratch.ProcessingStage = kStageSecondDerivative;
            MirrorAll(one, scratch);
            built.push_back(std::move(one.Items.front()));
        }
    }
    chart.Clear();
    for (IVCurve& curve : built) {
        chart.AppendAutoColor(std::move(curve));
    }
    // The stage is set only after every curve has been rebuilt and appended with its automatic
    // colour.
    state.ProcessingStage = kStageMirrored;
    return true;
}

} // namespace kestrane::iv
