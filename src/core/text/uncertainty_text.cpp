/*
 * Rounds a measured value and its uncertainty to the uncertainty's second significant digit and
 * writes both as text with the same number of decimals. RoundToUncertainty finds the rounding step
 * and writes fixed form. RoundToUncertaintyAnyScale first tries that and keeps it when both texts
 * fit 12 characters; otherwise it repeats the same step search and writes both numbers in exponent
 * form.
 */
#include "text/uncertainty_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrane::text {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    // Adding 0.0 turns a rounded −0 into 0.
    std::snprintf(text, sizeof text, "%.*f", decimals, value + 0.0);
    return text;
}

} // namespace

std::optional<RoundedMeasure> RoundToUncertainty(double value, double sigma) {
    // Values or sigmas of 1e15 and above are left to the exponent form.
    if (!(sigma > 0) || !std::isfinite(sigma) || !std::isfinite(value) || std::abs(value) >= 1e15 ||
        sigma >= 1e15) {
        return std::nullopt;
    }
    // The place of the second significant digit; 9.96 rounds up to 10, one place further.
    int place = static_cast<int>(std::floor(std::log10(sigma))) - 1;
    double step = std::pow(10.0, place);
    // Sigma 9.96 at step 0.1 rounds to 100, three digits, so the step grows to 1 and sigma shows
    // "10".
    if (std::round(sigma / step) >= 100) {
        ++place;
        step *= 10;
    }
    if (place < -15) {
        return std::nullopt;
    }
    // Steps of 1 or more need no decimals; the rounded value then carries zeros in its place.
    const int decimals = place < 0 ? -place : 0;
    return RoundedMeasure{Fixed(std::round(value / step) * step, decimals),
                          Fixed(std::round(sigma / step) * step, decimals)};
}

std::optional<RoundedMeasure> RoundToUncertaintyAnyScale(double value, double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma) || !std::isfinite(value)) {
        return std::nullopt;
    }
    if (auto fixed = RoundToUncertainty(value, sigma)) {
        if (fixed->Value.size() <= 12 && fixed->Sigma.size() <= 12) {
            return fixed;
        }
    }
    int place = static_cast<int>(std::floor(std::log10(sigma))) - 1;
    double step = std::pow(10.0, place);
    if (std::round(sigma / step) >= 100) {
        ++place;
        step *= 10;
    }
    // Adding 0.0 turns a rounded -0 into 0.
    const double v = std::round(value / step) * step + 0.0;
    const double s = std::round(sigma / step) * step;
    const auto scientific = [&](double x) {
        // Precision is the number of places from the leading digit down to the step: 2.37e17 with
        // step 1e15 gets 2, giving "2.37e+17", and sigma 1.1e16 gets 1. A zero gets precision 0.
        const int lead = x != 0 ? static_cast<int>(std::floor(std::log10(std::fabs(x)))) : place;
        char text[64];
        const auto [end, ec] = std::to_chars(
            text, text + sizeof text, x, std::chars_format::scientific, std::max(lead - place, 0));
        // A failed conversion yields an empty text.
        return ec == std::errc{} ? std::string(text, end) : std::string{};
    };
    return RoundedMeasure{scientific(v), scientific(s)};
}

} // namespace kestrane::text
