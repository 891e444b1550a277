// Workspace start-up values and the spectrum colour rules.
#include "workspace/workspace.h"

#include "text/locale_forms.h"
#include "text/number_format.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kestrane {

namespace {

// The chart's automatic series palette, 0x00BBGGRR.
constexpr std::array<Color, 20> kPalette = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF,
                                            0x808080, 0xFF00FF, 0x808000, 0x800000, 0x000080,
                                            0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00,
                                            0x000000, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};

constexpr Color kBackWallColor = 0xC0C0C0; // silver
// The chart panel's own colour is the button-face grey, which no palette entry equals. White
// must stay eligible: it is found free for every spectrum after the fourth and turned black.
constexpr Color kChartPanelColor = 0xF0F0F0;

// The palette entries worn by the spectra before `newIndex`, added to `use`. Only the spectra
// not yet counted are read: a container's thousands of spectra cost one pass in all.
Color FreePaletteColor(const SpectrumSet& set, std::size_t newIndex, Workspace::PaletteUse& use) {
    if (use.Counted > newIndex) {
        use = {};
    }
    for (std::size_t s = use.Counted; s < newIndex; ++s) {
        const auto* entry = std::find(kPalette.begin(), kPalette.end(), set[s].Color);
        if (entry != kPalette.end()) {
            use.Used |= 1U << (entry - kPalette.begin());
        }
    }
    use.Counted = newIndex;
    const std::uint32_t used = use.Used;
    for (std::size_t i = 0; i + 1 < kPalette.size(); ++i) {
        const Color c = kPalette[i];
        if (c != kBackWallColor && c != kChartPanelColor && (used & (1U << i)) == 0) {
            return c;
        }
    }
    return kPalette.back();
}

} // namespace

Workspace::Workspace()
    : WorkspaceDecimalSeparator(LocaleDecimalSeparator()), DateTime(LocaleDateTimeForms()) {
    std::random_device device;
    random_.seed(device());
}

Spectrum& Workspace::AttachSpectrum(Spectrum S, Color ColorTrigger) {
    PaletteUse use;
    return AttachSpectrum(std::move(S), ColorTrigger, use);
}

Spectrum& Workspace::AttachSpectrum(Spectrum S, Color ColorTrigger, PaletteUse& use) {
    S.Id = NextSpectrumId++;
    Spectra.push_back(std::move(S));
    Spectrum& added = Spectra.back();
    added.Color = FreePaletteColor(Spectra, Spectra.size() - 1, use);
    if (added.Color == kColorWhite) {
        added.Color = kColorBlack;
    }
    if (added.Color == ColorTrigger && added.Id > 0) {
        added.Color = RandomSeriesColor(added.Color);
    }
    return added;
}

Color Workspace::RandomSeriesColor(Color c) {
    std::uniform_int_distribution<int> shift(0, 509);
    Color result = 0;
    for (int byte = 0; byte < 3; ++byte) {
        const int value = static_cast<int>((c >> (8 * byte)) & 0xFFU);
        const int moved = ((value + shift(random_) - 255) % 256 + 256) % 256;
        result |= static_cast<Color>(moved) << (8 * byte);
    }
    return result;
}

std::string Workspace::ToleranceStatusText() const {
    return "Погрешность: " + text::FormatShortest(PeakTolerance, WorkspaceDecimalSeparator);
}

std::string Workspace::SpectrumCountStatusText() const {
    return "Спектров загружено: " + std::to_string(Spectra.size());
}

} // namespace kestrane
