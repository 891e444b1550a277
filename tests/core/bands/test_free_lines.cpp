// Line sets for the Boltzmann plot: which lines stand free, and a set chosen by band-lines
// giving the temperature of a simulated N2 C–B spectrum through the ordinary peak search and
// Boltzmann chain.
#include "bands/band_model.h"
#include "bands/free_lines.h"
#include "curves/temperature_results.h"
#include "error.h"
#include "workspace/command_table.h"
#include "workspace/session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrane::bands {
namespace {

Line MakeLine(double wavelength, double a, double eRot, int vUp = 0) {
    Line l;
    l.VUp = vUp;
    l.JUp = 5;
    l.JLow = 6;
    l.Branch = "P1";
    l.Wavenumber = 1e7 / wavelength; // taken as vacuum
    l.A = a;
    l.ERot = eRot;
    return l;
}

struct FreeCase {
    const char* Name;
    double Neighbour;  // nm from the line at 500
    double NeighbourA; // relative to the line's
    double NeighbourE; // its level, cm⁻¹ (the line's: 100)
    double Fwhm;
    bool Free;
};

class FreeLineRule : public testing::TestWithParam<FreeCase> {};

TEST_P(FreeLineRule, ForeignLightInTheWindowDecides) {
    const FreeCase c = GetParam();
    LineList list;
    list.Lines = {MakeLine(500, 1, 100), MakeLine(500 + c.Neighbour, c.NeighbourA, c.NeighbourE),
                  MakeLine(520, 1, 100)};
    BandChoice choice;
    choice.Species = "X";
    choice.Vacuum = true;
    const auto free = SelectFreeLines(list, choice, 499.9, 500.01, c.Fwhm);
    ASSERT_EQ(free.empty(), !c.Free) << c.Name;
    if (c.Free) {
        EXPECT_NEAR(free[0].Wavelength, 500, c.Fwhm / 10) << c.Name;
        EXPECT_LT(free[0].ShareCold, kFreeShareLimit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeLineRule,
    testing::Values(
        // a neighbour of equal strength 3 widths away leaves ~0.1 % in the window
        FreeCase{"far", 0.3, 1, 100, 0.1, true},
        // at 1.5 widths a quarter of its light falls into ±F
        FreeCase{"near", 0.15, 1, 100, 0.1, false},
        // a weak one nearer: a third of a line at 1.2 F falls into ±F; 5 % of the line's
        // strength is too much, 2 % is not
        FreeCase{"weak near", 0.12, 0.05, 100, 0.1, false},
        FreeCase{"weaker near", 0.12, 0.02, 100, 0.1, true},
        FreeCase{"very weak near", 0.12, 0.001, 100, 0.1, true},
        // closer than F/10 and the same level: one line, a doublet
        FreeCase{"doublet", 0.005, 1, 100.2, 0.1, true},
        // as close, but another level: a blend
        FreeCase{"blend", 0.005, 1, 400, 0.1, false},
        // a narrower instrument separates the near pair
        FreeCase{"resolved", 0.15, 1, 100, 0.02, true}),
    [](const testing::TestParamInfo<FreeCase>& info) {
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(FreeLineRule, RefusesAWidthThatIsNotPositive) {
    LineList list;
    list.Lines = {MakeLine(500, 1, 100)};
    EXPECT_THROW(SelectFreeLines(list, BandChoice{"X", {}, {}, {}, true}, 499, 501, 0), Error);
}

TEST(FreeLineCoefficients, MakeZEqualToIntensityOverS) {
    std::vector<FreeLine> lines(3);
    lines[0].S = 2;
    lines[1].S = 4;
    lines[2].S = 1;
    lines[1].ERot = 250.5;
    const CoefficientTable t = FreeLineCoefficients(lines, 1.5F);
    ASSERT_EQ(t.CoefficientCount(), 3);
    // k is the divisor 2K the curves take for the row: 3, 5, 7.
    EXPECT_EQ(t.Rows[0].k, 3);
    EXPECT_EQ(t.Rows[2].k, 7);
    EXPECT_EQ(t.Rows[1].S, 1000);
    EXPECT_EQ(t.Rows[0].S, 500);
    EXPECT_EQ(t.Rows[1].FK, 250.5);
}

class QuietOut : public CommandOutput {
public:
    std::vector<std::string> Results;
    void Status(const std::string&) override {}
    void Result(const std::string& text) override { Results.push_back(text); }
    void Note(const std::string&) override {}
};

TEST(BandLineSet, GivesTheTemperatureOfA400KSpectrumThroughTheBoltzmannChain) {
    // Every N2 C–B band (Tvib 5000 K) at Trot = 400 K through a 0.01 nm Gaussian, sampled
    // every 1 pm, with 0.2 % noise. At this width the R lines of J = 18 … 28 stand free.
    std::vector<double> x;
    for (int i = 0; i <= 4100; ++i) {
        x.push_back(333.5 + 0.001 * i);
    }
    const BandModel model({ParseBandChoice("N2CB")}, x);
    BandParameters p;
    p.Trot = 400;
    p.Tvib = 5000;
    p.GaussFwhm = 0.01;
    p.Intensity = {1};
    std::vector<double> y = model.Direct(p);
    const double peak = *std::max_element(y.begin(), y.end());
    Spectrum spectrum;
    spectrum.Title = "N2 C-B 400 K";
    std::vector<SpectrumPoint> points;
    unsigned state = 12345;
    for (std::size_t i = 0; i < x.size(); ++i) {
        state = state * 1103515245U + 12345U;
        const double u = static_cast<double>((state >> 8) & 0xFFFF) / 65536.0 - 0.5;
        points.push_back({x[i], 10000 * y[i] / peak * (1 + 0.004 * u)});
    }
    spectrum.SetPointsInReadingOrder(points);
    Session session;
    session.Main.AttachSpectrum(spectrum, kColorRed);
    QuietOut out;
    RunCommand(session, MakeCall("band-lines", {"N2CB(0-0)", "333.6", "337.2", "0.01"}), out);
    const int lines = session.Main.Lines.RowCount() - 1;
    ASSERT_GE(lines, 5);
    EXPECT_EQ(static_cast<int>(out.Results.size()), lines);
    EXPECT_EQ(session.Coefficients.Table().CoefficientCount(), lines);
    EXPECT_EQ(session.Main.LineRange.FirstLineRow, 1);
    EXPECT_DOUBLE_EQ(session.Main.PeakTolerance, 0.005);
    RunCommand(session, MakeCall("search", {}), out);
    ASSERT_EQ(session.Main.PeakTable.size(), 1U);
    TemperatureSettings settings;
    settings.ColdGroup = {1, lines};
    settings.HotGroup = {1, lines};
    const auto t = ComputeTemperatures(session.Main.PeakTable.Get(), session.Coefficients.Table(),
                                       session.Main.FirstK, settings);
    ASSERT_EQ(t.size(), 1U);
    ASSERT_TRUE(t[0].Cold.Valid) << t[0].Cold.Problem;
    EXPECT_NEAR(t[0].Cold.Value, 400, 8) << lines << " lines";
}

} // namespace
} // namespace kestrane::bands
