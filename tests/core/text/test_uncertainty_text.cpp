// Values shown with their uncertainty: two significant digits of sigma, the value to match.
#include "text/uncertainty_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrane::text {
namespace {

struct Case {
    double Value, Sigma;
    const char* Shown;
    const char* SigmaShown;
};

class RoundToUncertaintyTest : public ::testing::TestWithParam<Case> {};

TEST_P(RoundToUncertaintyTest, TwoDigitsOfSigmaAndTheValueToMatch) {
    const Case& c = GetParam();
    const auto shown = RoundToUncertainty(c.Value, c.Sigma);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->Value, c.Shown);
    EXPECT_EQ(shown->Sigma, c.SigmaShown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToUncertaintyTest,
    ::testing::Values(Case{5234.56, 123.4, "5230", "120"}, Case{1.0, 0.2357, "1.00", "0.24"},
                      Case{310456, 89.7998, "310456", "90"},
                      Case{2.3456e-4, 8.97998e-5, "0.000235", "0.000090"},
                      Case{12.04, 0.996, "12.0", "1.0"}, Case{-0.004, 0.0123, "-0.004", "0.012"},
                      Case{0.0004, 0.0123, "0.000", "0.012"}, Case{10.5, 15, "11", "15"}));

TEST(RoundToUncertainty, NoSigmaNoRounding) {
    for (const double sigma : std::initializer_list<double>{0.0, -1.0, NAN, INFINITY}) {
        EXPECT_FALSE(RoundToUncertainty(1.5, sigma).has_value()) << sigma;
    }
    EXPECT_FALSE(RoundToUncertainty(NAN, 0.1).has_value());
    EXPECT_FALSE(RoundToUncertainty(1e20, 1e3).has_value());
}

// Densities and small currents: both in exponent form, sigma with two digits, the value to the
// same place; values a fixed form shows well stay fixed.
TEST(RoundToUncertaintyAnyScale, ExponentFormWhereFixedRunsLong) {
    const struct {
        double value, sigma;
        const char* shownValue;
        const char* shownSigma;
    } cases[] = {
        {2.37417e17, 1.11143e16, "2.37e+17", "1.1e+16"},
        {4.94955e-10, 4.07204e-11, "4.95e-10", "4.1e-11"},
        {1.99835, 0.0104213, "1.998", "0.010"},
        {5.00786, 0.0151365, "5.008", "0.015"},
    };
    for (const auto& c : cases) {
        const auto shown = RoundToUncertaintyAnyScale(c.value, c.sigma);
        ASSERT_TRUE(shown.has_value()) << c.value;
        EXPECT_EQ(shown->Value, c.shownValue);
        EXPECT_EQ(shown->Sigma, c.shownSigma);
    }
    EXPECT_FALSE(RoundToUncertaintyAnyScale(1.0, 0.0).has_value());
}

} // namespace
} // namespace kestrane::text
