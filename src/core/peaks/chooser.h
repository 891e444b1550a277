// The statistics chooser's logic: the values of its controls, what it offers on show, which
// controls are enabled, and the definition its OK button leaves in ChooserResult.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// The controls keep their values between showings, as the dialog does.
struct ChooserControls {
    std::vector<std::string> OneItems; // cbOne: spectrum numbers 1 … S
    std::vector<std::string> TwoItems; // cbTwo
    int OneIndex = -1;                 // selected item, -1 for none
    int TwoIndex = -1;
    double Coeff = 1.0;           // fseCoeff, increment 0.5
    bool FunctionChecked = false; // rbF checked (rbST otherwise)
    std::string FunctionText = "Average";
};

inline constexpr double kChooserCoeffIncrement = 0.5;

// When the dialog opens: both lists become 1 … spectrumCount with the first item selected.
void ChooserShow(ChooserControls& controls, int spectrumCount);

// Whenever the function or the ratio is chosen: the labels, cbOne, cbTwo and fseCoeff of
// "Между столбцами" are enabled exactly when the function is not chosen.
bool ChooserGroupEnabled(const ChooserControls& controls);

// On OK: the function name, or "K*[a]/[b]" with K in the shortest general form. nullopt
// when the ratio is chosen but a list has no selected item (the dialog then stays open).
std::optional<std::string> ChooserDefinition(const ChooserControls& controls, char separator);

} // namespace kestrane
