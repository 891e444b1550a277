// Line lists: the computed N2 C–B system against published band heads and its own sum rules,
// the converted databases, Edlén's air index, and the reader on malformed text.
#include "bands/band_catalog.h"
#include "bands/n2_second_positive.h"
#include "error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kestrane::bands {
namespace {

struct Head {
    const char* Species;
    int VUp;
    int VLow;
    double Air; // nm
};

// The longest wavelength among the band's strong lines: the head of a band degraded to the
// violet.
double ComputedHead(const LineList& list, int vUp, int vLow, bool vacuum) {
    double strongest = 0;
    for (const Line& l : list.Lines) {
        if (l.VUp == vUp && l.VLow == vLow) {
            strongest = std::max(strongest, l.A * (2 * l.JUp + 1));
        }
    }
    double head = 0;
    for (const Line& l : list.Lines) {
        if (l.VUp == vUp && l.VLow == vLow && l.A * (2 * l.JUp + 1) > 0.05 * strongest) {
            head = std::max(head, LineWavelength(l, vacuum));
        }
    }
    return head;
}

class BandHeads : public testing::TestWithParam<Head> {};

// Pearse & Gaydon's heads of the strong N2 C–B bands, and of N2+ (0,0) and (0,1).
TEST_P(BandHeads, LieWithin005NmOfThePublishedHeadInAir) {
    const Head h = GetParam();
    const auto list = SpeciesLines(h.Species);
    const double air = ComputedHead(*list, h.VUp, h.VLow, false);
    EXPECT_NEAR(air, h.Air, 0.05) << h.Species << " (" << h.VUp << "," << h.VLow << ")";
    // In vacuum the same line lies (n − 1) λ further to the red.
    const double vacuum = ComputedHead(*list, h.VUp, h.VLow, true);
    EXPECT_NEAR(vacuum - air, air * (AirIndex(1e7 / vacuum) - 1), 1e-6);
    EXPECT_GT(vacuum - air, 0.09);
}

INSTANTIATE_TEST_SUITE_P(Published, BandHeads,
                         testing::Values(Head{"N2CB", 1, 0, 315.93}, Head{"N2CB", 0, 0, 337.13},
                                         Head{"N2CB", 1, 2, 353.67}, Head{"N2CB", 0, 1, 357.69},
                                         Head{"N2CB", 1, 3, 375.54}, Head{"N2CB", 0, 2, 380.49},
                                         Head{"N2CB", 1, 4, 399.84}, Head{"N2CB", 0, 3, 405.94},
                                         Head{"N2PBX", 0, 0, 391.44}, Head{"N2PBX", 0, 1, 427.81}));

TEST(EdlenAirIndex, MatchesTheFormulaAtAKnownPoint) {
    // σ = 2 µm⁻¹ (500 nm): 1e-8 · (8342.13 + 2406030/126 + 15997/34.9) = 2.7896e-4.
    EXPECT_NEAR(AirIndex(20000) - 1, 1e-8 * (8342.13 + 2406030.0 / 126 + 15997 / 34.9), 1e-12);
    EXPECT_NEAR(AirIndex(20000) - 1, 2.7896e-4, 1e-8);
    EXPECT_DOUBLE_EQ(VacuumWavelength(20000), 500);
}

TEST(TripletLevels, EnergiesFollowBudosClosedForms) {
    // Budó: F1,3 = B[J(J+1) ∓ √Z1 − 2Z2], F2 = B[J(J+1) + 4Z2] (no distortion), Z1 = Y(Y − 4)
    // + 4/3 + 4J(J+1), Z2 = [Y(Y − 1) − 4/9 − 2J(J+1)] / (3 Z1). Budó drops terms of higher
    // order, worth a few hundredths of cm⁻¹ at low J; a wrong sign in the Hamiltonian's
    // coupling would move the splittings by B√(2J(J+1)).
    TripletPiState s = N2StateB();
    s.De = 0;
    for (int J : {2, 5, 10, 30}) {
        const double b = s.Rotational(0);
        const double y = s.SpinOrbit / b;
        const double x = static_cast<double>(J) * (J + 1);
        const double z1 = y * (y - 4) + 4.0 / 3 + 4 * x;
        const double z2 = (y * (y - 1) - 4.0 / 9 - 2 * x) / (3 * z1);
        const double f1 = b * (x - std::sqrt(z1) - 2 * z2);
        const double f2 = b * (x + 4 * z2);
        const double f3 = b * (x + std::sqrt(z1) - 2 * z2);
        const auto levels = TripletLevels(s, 0, J);
        ASSERT_EQ(levels.size(), 3U);
        EXPECT_NEAR(levels[1].Energy - levels[0].Energy, f2 - f1, 0.1) << J;
        EXPECT_NEAR(levels[2].Energy - levels[1].Energy, f3 - f2, 0.1) << J;
    }
}

TEST(TripletLineStrengths, SumOverFinalLevelsIsTwoJPlusOneAndSatellitesAreWeak) {
    const TripletPiState c = N2StateC();
    const TripletPiState b = N2StateB();
    for (int ju : {3, 10, 25}) {
        for (const TripletLevel& u : TripletLevels(c, 0, ju)) {
            double sum = 0;
            double satellites = 0;
            for (int jl = ju - 1; jl <= ju + 1; ++jl) {
                for (const TripletLevel& l : TripletLevels(b, 0, jl)) {
                    const double s = TripletLineStrength(ju, u, jl, l);
                    sum += s;
                    if (l.F != u.F) {
                        satellites += s;
                    }
                }
            }
            EXPECT_NEAR(sum, 2 * ju + 1, 1e-9) << ju;
            // Q branches of a ³Π–³Π band are weak away from the lowest J; satellites weaker.
            EXPECT_LT(satellites, 0.05 * (2 * ju + 1)) << ju << " F" << u.F;
        }
    }
}

TEST(MorseFranckCondon, ProgressionSumsToOneAndMatchesTheStrongBands) {
    const TripletPiState c = N2StateC();
    const TripletPiState b = N2StateB();
    double sum = 0;
    for (int vl = 0; vl < 20; ++vl) {
        sum += MorseFranckCondon(c, 0, b, vl);
    }
    EXPECT_NEAR(sum, 1, 1e-3);
    // Published RKR values: q00 ≈ 0.45, q01 ≈ 0.33, q10 ≈ 0.39.
    EXPECT_NEAR(MorseFranckCondon(c, 0, b, 0), 0.45, 0.03);
    EXPECT_NEAR(MorseFranckCondon(c, 0, b, 1), 0.33, 0.03);
    EXPECT_NEAR(MorseFranckCondon(c, 1, b, 0), 0.39, 0.03);
}

TEST(ConvertedLineLists, ReadWithTheirLineCounts) {
    EXPECT_EQ(SpeciesLines("N2PBX")->Lines.size(), 23921U);
    EXPECT_EQ(SpeciesLines("OHAX")->Lines.size(), 2160U);
    EXPECT_EQ(SpeciesLines("NHAX")->Lines.size(), 3641U);
    EXPECT_EQ(SpeciesLines("NOBX")->Lines.size(), 7568U);
    EXPECT_THROW(SpeciesLines("CO4P"), Error);
}

TEST(ConvertedLineLists, N2PlusLevelsAgreeWithTheLinesCombinationDifferences) {
    // R1(N) and P1(N + 2) of one band leave the same lower level: their wavenumbers differ by
    // the difference of their upper levels, whatever labels the database gave. The energies
    // are B·N(N+1) − D·[N(N+1)]² with B fitted per v: good to 0.2 %. A label off by one would
    // miss by 4B ≈ 8 cm⁻¹.
    const auto list = SpeciesLines("N2PBX");
    int checked = 0;
    for (const Line& r : list->Lines) {
        if (r.Branch != "R1" || r.JUp > 30) {
            continue;
        }
        for (const Line& p : list->Lines) {
            if (p.Branch == "P1" && p.VUp == r.VUp && p.VLow == r.VLow && p.JLow == r.JLow) {
                EXPECT_NEAR(r.Wavenumber - p.Wavenumber, r.ERot - p.ERot,
                            0.05 + 2e-3 * (r.ERot - p.ERot))
                    << r.VUp << "-" << r.VLow << " J " << r.JUp;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 500);
}

struct BadText {
    const char* Text;
    const char* Message;
};

class LineListReader : public testing::TestWithParam<BadText> {};

TEST_P(LineListReader, RefusesMalformedTextWithTheLine) {
    try {
        ParseLineList(GetParam().Text);
        FAIL() << "read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineListReader,
    testing::Values(
        BadText{"", "файл пуст"}, BadText{"v J\n", "не список линий полос"},
        BadText{"# kestrane band lines 1\n0 0 1.5 2.5 P1 25000\n", "не хватает чисел, строка 2"},
        BadText{"# kestrane band lines 1\n0 0 1.5 2.5 P1 2,5e4 1 0 0\n",
                "'2,5e4' не число, строка 2"},
        BadText{"# kestrane band lines 1\n#c\n0 0 1.5 2.5 P1 25000 -1 0 0\n",
                "вне допустимых пределов, строка 3"},
        BadText{"# kestrane band lines 1\n0 0 1.5 2.5 P1 nan 1 0 0\n", "не число"},
        BadText{"# kestrane band lines 1\n-1 0 1.5 2.5 P1 25000 1 0 0\n", "не колебательное число"},
        BadText{"# kestrane band lines 1\n0 0 1.5 2.5 P1 25000 1 0 0 7\n", "лишние числа"}));

TEST(LineListReader, ReadsLinesCommentsAndCrLf) {
    const LineList l = ParseLineList("# kestrane band lines 1\r\n# species X\r\n# name X A-B\r\n"
                                     "\r\n1 2 3.5 4.5 P12 25000.5 1.5e6 100 20.25\r\n");
    EXPECT_EQ(l.Species, "X");
    EXPECT_EQ(l.Name, "X A-B");
    ASSERT_EQ(l.Lines.size(), 1U);
    EXPECT_EQ(l.Lines[0].Branch, "P12");
    EXPECT_EQ(l.Lines[0].VLow, 2);
    EXPECT_DOUBLE_EQ(l.Lines[0].ERot, 20.25);
}

struct ChoiceCase {
    const char* Words;
    const char* Text; // nullptr: refused
};

class BandChoices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(BandChoices, ReadBackToTheirOwnText) {
    if (GetParam().Text == nullptr) {
        EXPECT_THROW(ParseBandChoice(GetParam().Words), Error);
    } else {
        EXPECT_EQ(ParseBandChoice(GetParam().Words).Text(), GetParam().Text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandChoices,
    testing::Values(ChoiceCase{"N2CB", "N2CB"}, ChoiceCase{"N2CB(0-1)", "N2CB(0-1)"},
                    ChoiceCase{"N2CB(0-0):P,R@vac", "N2CB(0-0):P,R@vac"},
                    ChoiceCase{"OHAX:P1", "OHAX:P1"}, ChoiceCase{"N2CB(0)", nullptr},
                    ChoiceCase{"N2CB(a-1)", nullptr}, ChoiceCase{"N2CB:", nullptr},
                    ChoiceCase{"(0-0)", nullptr}, ChoiceCase{"N2CB(0-0", nullptr},
                    // found by fuzzing: a trailing comma, and a species or branch of other
                    // characters, did not read back to the same choice
                    ChoiceCase{"N2CB:P,", nullptr}, ChoiceCase{"@x,P:vac,@vac,", nullptr},
                    ChoiceCase{"N2 CB", nullptr}, ChoiceCase{"N2CB:P@,R", nullptr}));

} // namespace
} // namespace kestrane::bands
