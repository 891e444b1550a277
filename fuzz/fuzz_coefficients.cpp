// libFuzzer target: the coefficient file reader, and the writer on whatever it read.
#include "curves/coefficient_table.h"
#include "error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kestrane::CoefficientTable table;
    table.ResetToZeros(kestrane::kDefaultCoefficientCount);
    try {
        kestrane::ParseCoefficients(text, table);
    } catch (const kestrane::Error&) {
    }
    if (table.CoefficientCount() < 0 || table.CoefficientCount() > kestrane::kMaxCoefficientCount) {
        std::abort();
    }
    // Whatever was read must write back and read again to the same count.
    const bool finite = std::all_of(table.Rows.begin(), table.Rows.end(), [](const auto& r) {
        return std::isfinite(r.k) && std::isfinite(r.S) && std::isfinite(r.FK);
    });
    if (finite && table.CoefficientCount() <= 64) {
        kestrane::CoefficientTable reread;
        kestrane::ParseCoefficients(kestrane::FormatCoefficients(table), reread);
        if (reread.CoefficientCount() != table.CoefficientCount()) {
            std::abort();
        }
    }
    return 0;
}
