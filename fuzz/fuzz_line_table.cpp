// Fuzzes the reader of "TableValues.txt" and the file written back from what it read.
#include "peaks/line_table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kestrane::LineTable table;
    char separator = ',';
    const kestrane::LineTableLoad result = kestrane::ParseLineTableText(bytes, table, separator);
    if (result.LinesRead != table.RowCount() - 1 && result.LinesRead != 0)
        __builtin_trap();
    // What was read must read back to the same rows.
    kestrane::LineTable again;
    const kestrane::LineTableLoad back =
        kestrane::ParseLineTableText(kestrane::LineTableFileText(table), again, separator);
    if (!back.Ok || again.RowCount() != table.RowCount())
        __builtin_trap();
    for (int r = 1; r < table.RowCount() && result.LinesRead > 0; ++r)
        if (again.Value(r) != table.Value(r))
            __builtin_trap();
    return 0;
}
