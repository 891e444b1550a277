// The probe analysis on arbitrary sweeps and settings, through the path of `iv-params`: the
// chart's curves analysed into rows, rendered as the table. The first eight bytes pick the
// settings, the rest are (V, I) pairs of 32-bit floats.
#include "error.h"
#include "iv/probe_analysis.h"
#include "iv/probe_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    using namespace kestrane::iv;
    ProbeSettings s;
    s.Smoothing.Window = 1 + (data[0] | (data[1] << 8)) % 700;
    s.Smoothing.PolynomialOrder = 1 + data[2] % 6;
    s.IonFitMargin = data[3] / 32.0;
    s.Ion = static_cast<IonModel>(data[4] % 5);
    s.Systematics = (data[5] & 1) != 0;
    s.CurrentPerUnit = (data[5] & 2) != 0 ? 1.0 : 1e-3;
    if ((data[5] & 4) != 0) {
        s.TeFitRange = VoltageRange{static_cast<double>(static_cast<std::int8_t>(data[6])),
                                    static_cast<double>(static_cast<std::int8_t>(data[7]))};
    }
    IVCurve curve;
    curve.Title = "fuzz";
    for (std::size_t at = 8; at + 8 <= size; at += 8) {
        float v = 0, i = 0;
        std::memcpy(&v, data + at, 4);
        std::memcpy(&i, data + at + 4, 4);
        curve.Points.push_back({v, i});
    }
    kestrane::fit::SeriesModel chart;
    chart.AppendAutoColor(curve);
    const std::vector<ProbeRow> rows = AnalyseCurves(chart, s);
    const std::string text = ProbeTableText(rows, TableFormat::Csv);
    if (text.empty()) {
        __builtin_trap();
    }
    for (const ProbeRow& row : rows) {
        if (row.Parameters) {
            try {
                (void)EepfTwoSlopes(*row.Parameters);
            } catch (const kestrane::Error&) {
            }
        }
    }
    return 0;
}
