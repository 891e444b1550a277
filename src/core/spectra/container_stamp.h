// The date and time a container curve was recorded, as numbers: attribute 11 (a date) and
// attribute 12 (a time), the ones its title shows after "Дата:" and "Время:".
#pragma once

#include "spectra/spectrs_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrane {

struct RecordingStamp {
    bool HasDate = false;
    bool HasTime = false;
    int Year = 0, Month = 0, Day = 0;
    int Hours = 0, Minutes = 0, Seconds = 0;
    // Spectrometer frames come faster than a second apart; containers keep whole seconds (0).
    double SubSecond = 0;

    // ISO 8601: "2026-12-13T10:20:30", "2026-12-13" or "10:20:30"; milliseconds
    // (".125") follow the seconds only when SubSecond is not 0.
    std::string IsoText() const;
    // Seconds from 0001-01-01 00:00:00 (the date counts as that day's midnight; without a
    // date, from midnight).
    double SecondsOfEpoch() const;
};

// Nothing when the curve holds neither a valid date in attribute 11 nor a valid time in
// attribute 12 (an impossible date or time counts as none).
std::optional<RecordingStamp> CurveStamp(const TCurve& curve);

// One entry per spectrum the container becomes (every intensity column of every curve, in
// file order): the stamp of the column's curve.
std::vector<std::optional<RecordingStamp>> ContainerSpectrumStamps(const TSpectrsReader& reader);

} // namespace kestrane
