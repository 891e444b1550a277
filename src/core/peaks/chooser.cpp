// The chooser's logic, without its window.
#include "peaks/chooser.h"

#include "text/number_format.h"

namespace kestrane {

void ChooserShow(ChooserControls& controls, int spectrumCount) {
    // Clearing first stops repeated showings from piling up items; a count of 0 or less leaves
    // both lists empty with index −1.
    controls.OneItems.clear();
    controls.TwoItems.clear();
    for (int n = 1; n <= spectrumCount; ++n) {
        controls.OneItems.push_back(std::to_string(n));
        controls.TwoItems.push_back(std::to_string(n));
    }
    controls.OneIndex = controls.OneItems.empty() ? -1 : 0;
    controls.TwoIndex = controls.TwoItems.empty() ? -1 : 0;
}

bool ChooserGroupEnabled(const ChooserControls& controls) {
    return !controls.FunctionChecked;
}

namespace {

const std::string* Selected(const std::vector<std::string>& items, int index) {
    // A negative or too-large index gives nullptr, which makes ChooserDefinition return nullopt.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

} // namespace

std::optional<std::string> ChooserDefinition(const ChooserControls& controls, char separator) {
    if (controls.FunctionChecked)
        return controls.FunctionText;
    const std::string* a = Selected(controls.OneItems, controls.OneIndex);
    const std::string* b = Selected(controls.TwoItems, controls.TwoIndex);
    if (a == nullptr || b == nullptr)
        return std::nullopt;
    // With Coeff 2.5 and items "1" and "3" selected this gives "2.5*[1]/[3]".
    return text::FormatShortest(controls.Coeff, separator) + "*[" + *a + "]/[" + *b + "]";
}

} // namespace kestrane
