// Writing spectra containers (".spectrs"): for tests, benchmarks, fuzz seeds and examples.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// One attribute or plug-in record as it is stored: Name and Data are raw bytes
// (Windows-1251 for texts).
struct ContainerAttribute {
    std::int32_t Kind = 2;
    std::string Name;
    std::int32_t Reserved = 0;
    std::string Data;
};

struct ContainerCurve {
    std::vector<ContainerAttribute> Attributes;
    std::vector<ContainerAttribute> Plugins;
    std::int32_t Reserved = 0;
    std::vector<float> X;                    // the wavelength axis
    std::vector<std::vector<float>> Columns; // each as long as X
};

// Record makers; names and texts are given in UTF-8 and stored in Windows-1251.
ContainerAttribute ByteAttribute(std::string_view name, std::uint8_t value);
ContainerAttribute NumberAttribute(std::string_view name, float value);
// The stored text ends with a zero byte.
ContainerAttribute TextAttribute(std::string_view name, std::string_view text);
// No range checks: tests store impossible dates and times on purpose.
ContainerAttribute DateAttribute(std::string_view name, int year, int month, int day);
ContainerAttribute TimeAttribute(std::string_view name, int hours, int minutes, int seconds);

// The file's bytes. Throws kestrane::Error when a column's length differs from X's.
std::string WriteSpectrsContainer(const std::vector<ContainerCurve>& curves);

} // namespace kestrane
