// Recording dates and times of container curves.
#include "spectra/container_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrane {

namespace {

constexpr std::uint8_t kDateKind = 3;
constexpr std::uint8_t kTimeKind = 4;
constexpr int kDateAttribute = 11; // numbered from 1
constexpr int kTimeAttribute = 12;

// The 1-based attribute number must exist, carry the expected kind and hold at least four bytes.
// The first four bytes are read as a little-endian 32-bit value.
std::optional<std::uint32_t> Packed(const TCurve& curve, int number, std::uint8_t kind) {
    if (curve.Attribs.Count() < number) {
        return std::nullopt;
    }
    const TStringAttribute& a = curve.Attribs.Items[static_cast<std::size_t>(number - 1)];
    if (a.Kind != kind || a.Data.size() < 4) {
        return std::nullopt;
    }
    const auto b = [&](std::size_t i) {
        return std::uint32_t{static_cast<unsigned char>(a.Data[i])};
    };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

bool Leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be in 1…12; CurveStamp checks the month before it calls this.
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}

// Days from 0001-01-01 (proleptic Gregorian).
long long DayNumber(int y, int m, int d) {
    const long long years = y - 1;
    // For example 2000-03-01: years = 1999 gives 729635 + 499 − 19 + 4 = 730119, then 31 + 29 for
    // January and February, so the result is 730179.
    long long days = years * 365 + years / 4 - years / 100 + years / 400;
    for (int k = 1; k < m; ++k) {
        days += DaysInMonth(y, k);
    }
    return days + d - 1;
}

} // namespace

// The buffer of 32 holds the longest form, 19 characters, even for 4-digit years.
std::string RecordingStamp::IsoText() const {
    char text[32];
    if (HasDate && HasTime) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", Year, Month, Day, Hours,
                      Minutes, Seconds);
    } else if (HasDate) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", Year, Month, Day);
    } else if (HasTime) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", Hours, Minutes, Seconds);
    } else {
        text[0] = '\0';
    }
    if (HasTime && SubSecond != 0) {
        char fraction[8];
        // Truncated, not rounded: 0.1256 gives ".125", and a value near 1 stays at ".999".
        std::snprintf(fraction, sizeof fraction, ".%03d",
                      static_cast<int>(std::min(999.0, std::floor(SubSecond * 1000.0))));
        return text + std::string(fraction);
    }
    return text;
}

double RecordingStamp::SecondsOfEpoch() const {
    // For example 0001-01-02 10:00:00 gives 1 × 86400 + 36000 = 122400.
    const double day = HasDate ? static_cast<double>(DayNumber(Year, Month, Day)) : 0.0;
    const double seconds = HasTime ? Hours * 3600.0 + Minutes * 60.0 + Seconds : 0.0;
    return day * 86400.0 + seconds + (HasTime ? SubSecond : 0.0);
}

std::optional<RecordingStamp> CurveStamp(const TCurve& curve) {
    RecordingStamp s;
    if (const auto v = Packed(curve, kDateAttribute, kDateKind)) {
        // The year sits in the high 16 bits, the month in bits 8…15 and the day in the low byte;
        // 2026-12-13 is 0x07EA0C0D.
        const int y = static_cast<int>(*v >> 16);
        const int m = static_cast<int>((*v >> 8) & 0xFFU);
        const int d = static_cast<int>(*v & 0xFFU);
        if (y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m)) {
            s.HasDate = true;
            s.Year = y;
            s.Month = m;
            s.Day = d;
        }
    }
    if (const auto v = Packed(curve, kTimeAttribute, kTimeKind)) {
        const int h = static_cast<int>(*v >> 16);
        const int mi = static_cast<int>((*v >> 8) & 0xFFU);
        const int se = static_cast<int>(*v & 0xFFU);
        // The fields come from unsigned shifts and cannot be negative, so only the upper bounds
        // are checked; an hour field above 23 drops the time.
        if (h <= 23 && mi <= 59 && se <= 59) {
            s.HasTime = true;
            s.Hours = h;
            s.Minutes = mi;
            s.Seconds = se;
        }
    }
    if (!s.HasDate && !s.HasTime) {
        return std::nullopt;
    }
    return s;
}

std::vector<std::optional<RecordingStamp>> ContainerSpectrumStamps(const TSpectrsReader& reader) {
    std::vector<std::optional<RecordingStamp>> stamps;
    for (int c = 0; c < reader.CurveCount(); ++c) {
        const TCurve& curve = reader.Curve(c);
        const auto stamp = CurveStamp(curve);
        // One entry per column: curves of 3 and 2 columns give 5 entries, and the first three
        // carry curve 0's stamp. A curve with a ColumnCount of 0 or less adds no entry.
        for (std::int32_t k = 0; k < curve.Data.ColumnCount; ++k) {
            stamps.push_back(stamp);
        }
    }
    return stamps;
}

} // namespace kestrane
