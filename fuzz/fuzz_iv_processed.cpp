// Processed I-V files: the reader, then the commands the window runs on what it read (fit,
// derivatives, mirror, comparison, trim). The first byte picks the separator and the commands.
#include "error.h"
#include "iv/iv_processing.h"
#include "iv/iv_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const char separator = (mode & 1) != 0 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    using namespace kestrane::iv;
    try {
        kestrane::fit::SeriesModel chart;
        chart.AppendAutoColor(ParseProcessedText(text, separator));
        ProcessingState state;
        state.ShowCutoffs = true;
        if ((mode & 2) != 0) {
            FitAllCurves(chart, state, separator);
        }
        if ((mode & 4) != 0) {
            DifferentiateAll(chart, state, (mode & 8) != 0 ? 2 : 1);
        }
        state.ProcessingStage = kStageSecondDerivative;
        MirrorAll(chart, state);
        CompareWithTheory(chart, state);
        if ((mode & 16) != 0) {
            TrimAll(chart, state, 9.5, 40);
        }
        for (const IVCurve& c : chart.Items) {
            for (std::size_t i = 1; i < c.Points.size(); ++i) {
                if (c.Points[i].X < c.Points[i - 1].X) {
                    __builtin_trap();
                }
            }
        }
    } catch (const kestrane::Error&) {
    }
    return 0;
}
