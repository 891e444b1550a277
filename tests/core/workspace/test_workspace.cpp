// Workspace start-up values, the spectrum colour rules, ids and status texts.
#include "text/locale_forms.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// Colours keep red in the low byte and blue in the third byte, as the masks below read them;
// yellow is red plus green.
constexpr Color kGreen = 0x008000;
constexpr Color kYellow = 0x00FFFF;
constexpr Color kBlue = 0xFF0000;

// ColorsOf lists the colours in Spectra order.
std::vector<Color> ColorsOf(const Workspace& ws) {
    std::vector<Color> colors;
    for (const Spectrum& s : ws.Spectra) {
        colors.push_back(s.Color);
    }
    return colors;
}

TEST(Workspace, StartsWithTheDefaults) {
    const Workspace ws;
    // EXPECT_DOUBLE_EQ, because the tolerance is a double.
    EXPECT_DOUBLE_EQ(ws.PeakTolerance, 0.075);
    EXPECT_EQ(ws.NextSpectrumId, 0);
    EXPECT_TRUE(ws.Spectra.empty());
    EXPECT_EQ(ws.LineRange.FirstLineRow, 1);
    EXPECT_EQ(ws.LineRange.LastLineRow, 1);
    EXPECT_EQ(ws.SpectrumCountStatusText(), "Спектров загружено: 0");
}

TEST(Workspace, StatusTextsUseTheWorkspaceSeparator) {
    // The tolerance text uses WorkspaceDecimalSeparator, switched here between ',' and '.'.
    Workspace ws;
    ws.WorkspaceDecimalSeparator = ',';
    EXPECT_EQ(ws.ToleranceStatusText(), "Погрешность: 0,075");
    ws.WorkspaceDecimalSeparator = '.';
    EXPECT_EQ(ws.ToleranceStatusText(), "Погрешность: 0.075");
    ws.AttachSpectrum({}, kColorRed);
    ws.AttachSpectrum({}, kColorRed);
    EXPECT_EQ(ws.SpectrumCountStatusText(), "Спектров загружено: 2");
    // The count text follows the size of Spectra, so after one is erased it says 1.
    ws.Spectra.erase(ws.Spectra.begin());
    EXPECT_EQ(ws.SpectrumCountStatusText(), "Спектров загружено: 1");
}

TEST(Workspace, SixTextSpectraAreRedGreenYellowBlueBlackBlack) {
    Workspace ws;
    // Six text spectra asking for red get the four fixed colours, then black twice, with Ids 0 to
    // 5.
    for (int i = 0; i < 6; ++i) {
        ws.AttachSpectrum({}, kColorRed);
    }
    EXPECT_EQ(ColorsOf(ws),
              (std::vector<Color>{kColorRed, kGreen, kYellow, kBlue, kColorBlack, kColorBlack}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ws.Spectra[static_cast<std::size_t>(i)].Id, i);
    }
}

TEST(Workspace, SixContainerColumnsEndWithTwoRandomColours) {
    Workspace ws;
    // The twin, seeded the same, makes the two random draws that ws makes for its fifth and sixth
    // spectra.
    Workspace twin; // draws the same random numbers
    ws.SeedRandom(7);
    twin.SeedRandom(7);
    for (int i = 0; i < 6; ++i) {
        // Asking for black: the first four take the fixed colours, then come two random colours
        // drawn from black.
        ws.AttachSpectrum({}, kColorBlack);
    }
    const Color fifth = twin.RandomSeriesColor(kColorBlack);
    const Color sixth = twin.RandomSeriesColor(kColorBlack);
    EXPECT_EQ(ColorsOf(ws), (std::vector<Color>{kColorRed, kGreen, kYellow, kBlue, fifth, sixth}));
    EXPECT_NE(fifth, sixth);
}

// A container's spectra attached with one palette count carried between them get the colours
// that a scan of the whole set for each would give, after text spectra and a removal too.
TEST(Workspace, AttachingInARowGivesTheColoursOfAttachingOneByOne) {
    Workspace ws;
    Workspace twin;
    // Both are built alike: three spectra asking for red, then the second, green, removed.
    for (Workspace* w : {&ws, &twin}) {
        w->SeedRandom(5);
        for (int i = 0; i < 3; ++i) {
            w->AttachSpectrum({}, kColorRed);
        }
        w->Spectra.erase(w->Spectra.begin() + 1); // green is free again
    }
    // ws carries one PaletteUse through all 40 calls while twin scans the set on each call; the
    // colours must match. The first of the 40, at index 2, asks for red, which is taken, and gets
    // the freed green.
    Workspace::PaletteUse use;
    for (int i = 0; i < 40; ++i) {
        ws.AttachSpectrum({}, i % 3 == 0 ? kColorRed : kColorBlack, use);
        twin.AttachSpectrum({}, i % 3 == 0 ? kColorRed : kColorBlack);
    }
    EXPECT_EQ(ColorsOf(ws), ColorsOf(twin));
    EXPECT_EQ(ws.Spectra[2].Color, kGreen);
}

TEST(Workspace, RemovingRedGivesTheNextTextSpectrumARandomColour) {
    Workspace ws;
    Workspace twin;
    ws.SeedRandom(11);
    twin.SeedRandom(11);
    for (int i = 0; i < 4; ++i) {
        ws.AttachSpectrum({}, kColorRed);
    }
    // Ids keep counting after the removal, so the new one is 4; its colour is the twin's first
    // random draw from red, not red again.
    ws.Spectra.erase(ws.Spectra.begin()); // the red one, Id 0
    const Spectrum& added = ws.AttachSpectrum({}, kColorRed);
    EXPECT_EQ(added.Id, 4);
    EXPECT_EQ(added.Color, twin.RandomSeriesColor(kColorRed));
    EXPECT_NE(added.Color, kColorRed);
}

TEST(Workspace, AFirstSpectrumAfterClearIsRedWithIdZero) {
    Workspace ws;
    ws.AttachSpectrum({}, kColorRed);
    ws.AttachSpectrum({}, kColorRed);
    // Clearing Spectra alone leaves NextSpectrumId, so the test resets it to get Id 0 again.
    ws.Spectra.clear();
    ws.NextSpectrumId = 0;
    const Spectrum& s = ws.AttachSpectrum({}, kColorRed);
    EXPECT_EQ(s.Id, 0);
    EXPECT_EQ(s.Color, kColorRed);
}

TEST(Workspace, RandomSeriesColorShiftsEachByteByMinus255To254) {
    Workspace ws;
    ws.SeedRandom(3);
    // From 0x80 every result byte is reachable; from 0 too, through the wrap-around.
    std::set<unsigned> reds;
    std::set<unsigned> blues;
    for (int i = 0; i < 20000; ++i) {
        const Color c = ws.RandomSeriesColor(0x800000);
        reds.insert(c & 0xFFU);
        blues.insert((c >> 16) & 0xFFU);
        EXPECT_EQ(c >> 24, 0U);
    }
    EXPECT_EQ(reds.size(), 256U);
    EXPECT_EQ(blues.size(), 256U);
}

TEST(Workspace, PointsEndUpAscendingWithEqualWavelengthsInReadingOrder) {
    Spectrum s;
    // The sort keeps reading order among equal wavelengths: the three points at 502 stay in the
    // order 2, 3, 5.
    s.SetPointsInReadingOrder({{503, 1}, {502, 2}, {502, 3}, {501, 4}, {502, 5}});
    const std::vector<std::pair<double, double>> expected = {
        {501, 4}, {502, 2}, {502, 3}, {502, 5}, {503, 1}};
    ASSERT_EQ(s.Points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.Points[i].X, expected[i].first);
        EXPECT_EQ(s.Points[i].Y, expected[i].second);
    }
}

TEST(Workspace, LocaleFormsFallBackForTheCLocaleAndUnknownNames) {
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may overwrite the storage that getenv pointed to.
    const std::string previous = saved != nullptr ? saved : "";
    // Both the C locale and an unknown name give '.' and the fallback date and time forms.
    for (const char* name : {"C", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(name);
        ::setenv("LC_ALL", name, 1);
        EXPECT_EQ(LocaleDecimalSeparator(), '.');
        const DateTimeForms forms = LocaleDateTimeForms();
        EXPECT_EQ(forms.ShortDate, "%m/%d/%y");
        EXPECT_EQ(forms.LongTime, "%H:%M:%S");
    }
    // LC_ALL is put back as it was, or unset if it was unset, so later tests see the same
    // environment.
    if (saved != nullptr) {
        ::setenv("LC_ALL", previous.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
}

} // namespace
} // namespace kestrane
