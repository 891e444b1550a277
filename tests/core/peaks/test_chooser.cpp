// The statistics chooser's logic.
#include "error.h"
#include "peaks/chooser.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

// ChooserShow(c, n) fills both lists with "1".."n" and resets both indices to 0, replacing the
// OneIndex of 2 set before. With n = 0 the lists are empty and the index becomes -1.
TEST(Chooser, ShowOffersTheSpectrumNumbersWithTheFirstSelected) {
    ChooserControls c;
    c.OneIndex = 2;
    ChooserShow(c, 3);
    EXPECT_EQ(c.OneItems, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(c.TwoItems, c.OneItems);
    EXPECT_EQ(c.OneIndex, 0);
    EXPECT_EQ(c.TwoIndex, 0);
    ChooserShow(c, 0);
    EXPECT_TRUE(c.OneItems.empty());
    EXPECT_EQ(c.OneIndex, -1);
}

// The group's enabled state is the negation of FunctionChecked.
TEST(Chooser, GroupIsEnabledExactlyWhenTheRatioIsChosen) {
    ChooserControls c;
    EXPECT_TRUE(ChooserGroupEnabled(c));
    c.FunctionChecked = true;
    EXPECT_FALSE(ChooserGroupEnabled(c));
    c.FunctionChecked = false;
    EXPECT_TRUE(ChooserGroupEnabled(c));
}

// One row of the definition table: the coefficient, zero-based indices into the list "1".."3", the
// function check, the decimal separator, and the expected text or none.
struct DefinitionCase {
    double Coeff;
    int One, Two;
    bool Function;
    char Separator;
    std::optional<std::string> Expected;
};

class ChooserDefinitionTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(ChooserDefinitionTest, WritesTheResult) {
    const DefinitionCase& d = GetParam();
    ChooserControls c;
    // ChooserShow runs first so that the indices set below point into a three-item list.
    ChooserShow(c, 3);
    c.Coeff = d.Coeff;
    c.OneIndex = d.One;
    c.TwoIndex = d.Two;
    c.FunctionChecked = d.Function;
    EXPECT_EQ(ChooserDefinition(c, d.Separator), d.Expected);
}

// Traced cases: 1.5 with ',' gives "1,5"; indices 2 and 0 give "[3]/[1]"; 2.0 drops its decimals
// to "2"; 0.00001 becomes "1E-5". Index -1 gives no definition unless the function box is checked,
// which gives "Average".
INSTANTIATE_TEST_SUITE_P(Results, ChooserDefinitionTest,
                         ::testing::Values(DefinitionCase{1.0, 0, 1, false, '.', "1*[1]/[2]"},
                                           DefinitionCase{1.5, 0, 1, false, '.', "1.5*[1]/[2]"},
                                           DefinitionCase{1.5, 0, 1, false, ',', "1,5*[1]/[2]"},
                                           DefinitionCase{0.5, 2, 0, false, '.', "0.5*[3]/[1]"},
                                           DefinitionCase{2.0, 1, 1, false, '.', "2*[2]/[2]"},
                                           DefinitionCase{0.00001, 0, 0, false, '.',
                                                          "1E-5*[1]/[1]"},
                                           DefinitionCase{1.0, -1, 0, false, '.', std::nullopt},
                                           DefinitionCase{1.0, -1, 0, true, '.', "Average"}));

} // namespace
} // namespace kestrane
