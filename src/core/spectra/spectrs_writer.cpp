// The container writer: little-endian fields, no padding.
#include "spectra/spectrs_writer.h"

#include "error.h"
#include "text/cp1251.h"

#include <cstring>

namespace kestrane {

namespace {

// Writes the low byte first: 0x01020304 becomes 04 03 02 01. Signed fields are cast to uint32_t,
// so their two's-complement bits are stored.
void AppendInt32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
    }
}

// The float's bit pattern is stored in the same little-endian order: 1.0f (0x3F800000) becomes 00
// 00 80 3F.
void AppendFloat(std::string& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendInt32(out, bits);
}

std::string Uint32Bytes(std::uint32_t v) {
    std::string out;
    AppendInt32(out, v);
    return out;
}

// The name is stored in Windows-1251 with Reserved set to 0.
ContainerAttribute Make(std::int32_t kind, std::string_view name, std::string data) {
    return {kind, text::Utf8ToCp1251(name), 0, std::move(data)};
}

// Writes the record count, then for each record its kind, name length, name bytes, Reserved, data
// length and data. The lengths count bytes after conversion.
void AppendRecords(std::string& out, const std::vector<ContainerAttribute>& records) {
    AppendInt32(out, static_cast<std::uint32_t>(records.size()));
    for (const ContainerAttribute& r : records) {
        AppendInt32(out, static_cast<std::uint32_t>(r.Kind));
        AppendInt32(out, static_cast<std::uint32_t>(r.Name.size()));
        out += r.Name;
        AppendInt32(out, static_cast<std::uint32_t>(r.Reserved));
        AppendInt32(out, static_cast<std::uint32_t>(r.Data.size()));
        out += r.Data;
    }
}

} // namespace

// The makers use kinds 0 to 4 for byte, number, text, date and time.
ContainerAttribute ByteAttribute(std::string_view name, std::uint8_t value) {
    return Make(0, name, std::string(1, static_cast<char>(value)));
}

ContainerAttribute NumberAttribute(std::string_view name, float value) {
    std::string data;
    AppendFloat(data, value);
    return Make(1, name, data);
}

ContainerAttribute TextAttribute(std::string_view name, std::string_view text) {
    std::string data = text::Utf8ToCp1251(text);
    data.push_back('\0');
    return Make(2, name, data);
}

ContainerAttribute DateAttribute(std::string_view name, int year, int month, int day) {
    // Packs the year into the high 16 bits, the month into bits 8–15 and the day into the low
    // byte. Year 1, month 2, day 3 gives 0x00010203, stored as 03 02 01 00. Only month and day are
    // masked.
    const auto v = static_cast<std::uint32_t>(year) << 16 |
                   (static_cast<std::uint32_t>(month) & 0xFFU) << 8 |
                   (static_cast<std::uint32_t>(day) & 0xFFU);
    return Make(3, name, Uint32Bytes(v));
}

ContainerAttribute TimeAttribute(std::string_view name, int hours, int minutes, int seconds) {
    const auto v = static_cast<std::uint32_t>(hours) << 16 |
                   (static_cast<std::uint32_t>(minutes) & 0xFFU) << 8 |
                   (static_cast<std::uint32_t>(seconds) & 0xFFU);
    return Make(4, name, Uint32Bytes(v));
}

// After "SPCS" and the curve count, each curve writes its attributes, plug-ins, point count,
// Reserved, column count, the X floats and then every column in turn.
std::string WriteSpectrsContainer(const std::vector<ContainerCurve>& curves) {
    std::string out = "SPCS";
    AppendInt32(out, static_cast<std::uint32_t>(curves.size()));
    for (const ContainerCurve& curve : curves) {
        AppendRecords(out, curve.Attributes);
        AppendRecords(out, curve.Plugins);
        AppendInt32(out, static_cast<std::uint32_t>(curve.X.size()));
        AppendInt32(out, static_cast<std::uint32_t>(curve.Reserved));
        AppendInt32(out, static_cast<std::uint32_t>(curve.Columns.size()));
        for (float x : curve.X) {
            AppendFloat(out, x);
        }
        for (const std::vector<float>& column : curve.Columns) {
            // The length check runs after the curve's header is written. A throw discards the
            // whole local buffer, so no partial container is returned.
            if (column.size() != curve.X.size()) {
                throw Error("A container column must be as long as its wavelength axis");
            }
            for (float y : column) {
                AppendFloat(out, y);
            }
        }
    }
    return out;
}

} // namespace kestrane
