// Temperatures along a run, with the recording times a container carries.
#include "curves/temperature_series.h"

#include "spectra/container_stamp.h"
#include "spectra/spectrs_reader.h"
#include "spectra/spectrs_writer.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// Attributes 1 … 9 filler, 10 the name, then whatever `stamp` adds as 11 and 12.
ContainerCurve Curve(std::vector<ContainerAttribute> stamp, int columns) {
    // Each column becomes its own spectrum, which is why a curve with two columns yields two
    // stamps below.
    ContainerCurve c;
    for (int i = 1; i <= 9; ++i) {
        c.Attributes.push_back(
            NumberAttribute(std::string(1, static_cast<char>('a' + i)), static_cast<float>(i)));
    }
    c.Attributes.push_back(TextAttribute("Имя", "run"));
    for (auto& a : stamp) {
        c.Attributes.push_back(std::move(a));
    }
    c.X = {1, 2, 3};
    for (int k = 0; k < columns; ++k) {
        c.Columns.push_back({1, 2, static_cast<float>(k)});
    }
    return c;
}

// The test goes through the container writer and reader, so stamps come from the bytes as a file
// would give them.
TSpectrsReader Read(const std::vector<ContainerCurve>& curves) {
    TSpectrsReader reader;
    reader.LoadFromBytes(WriteSpectrsContainer(curves), "run.spectrs");
    return reader;
}

TEST(ContainerStamp, DateAndTimeOfEveryColumn) {
    const TSpectrsReader reader = Read({
        Curve({DateAttribute("Дата", 2026, 12, 31), TimeAttribute("Время", 23, 59, 30)}, 2),
        Curve({DateAttribute("Дата", 2027, 1, 1), TimeAttribute("Время", 0, 0, 15)}, 1),
        Curve({TextAttribute("Дата", "вчера")}, 1),                                      // no date
        Curve({DateAttribute("Дата", 2026, 2, 30), TimeAttribute("Время", 1, 2, 3)}, 1), // bad date
    });
    // There is one stamp per column, 2 + 1 + 1 + 1 = 5, and both columns of the first curve share
    // its date and time.
    const auto stamps = ContainerSpectrumStamps(reader);
    ASSERT_EQ(stamps.size(), 5U);
    ASSERT_TRUE(stamps[0] && stamps[1] && stamps[2]);
    EXPECT_EQ(stamps[0]->IsoText(), "2026-12-31T23:59:30");
    EXPECT_EQ(stamps[1]->IsoText(), "2026-12-31T23:59:30");
    EXPECT_EQ(stamps[2]->IsoText(), "2027-01-01T00:00:15");
    // From 23:59:30 on the last day of 2026 to 00:00:15 the next day is 30 + 15 = 45 s, across the
    // year boundary.
    EXPECT_DOUBLE_EQ(stamps[2]->SecondsOfEpoch() - stamps[0]->SecondsOfEpoch(), 45);
    // A date stored as text yields no stamp at all.
    EXPECT_FALSE(stamps[3].has_value());
    ASSERT_TRUE(stamps[4].has_value());
    // 30 February is dropped as a date while its time is kept, so the stamp prints the time alone.
    EXPECT_FALSE(stamps[4]->HasDate);
    EXPECT_EQ(stamps[4]->IsoText(), "01:02:03");
}

TEST(ContainerStamp, DayCountAcrossLeapYears) {
    RecordingStamp a{true, false, 2024, 2, 28, 0, 0, 0};
    RecordingStamp b{true, false, 2024, 3, 1, 0, 0, 0};
    // 2024 is a leap year, so 28 February to 1 March spans the 29th: two days.
    EXPECT_DOUBLE_EQ(b.SecondsOfEpoch() - a.SecondsOfEpoch(), 2 * 86400);
    RecordingStamp c{true, false, 1900, 2, 28, 0, 0, 0};
    RecordingStamp d{true, false, 1900, 3, 1, 0, 0, 0};
    // 1900 is divisible by 100 but not by 400, so it has no 29 February and the span is one day.
    EXPECT_DOUBLE_EQ(d.SecondsOfEpoch() - c.SecondsOfEpoch(), 86400);
}

SpectrumTemperatures Row(const std::string& title, float slope) {
    SpectrumTemperatures s;
    s.Title = title;
    // The cold points 0, s and 2s + 0.25 miss a straight line, so cold gets a spread; for s = −1
    // the fitted slope is (y₂ − y₀)/2 = −0.875. The hot group has two points on an exact slope of
    // s/4.
    s.Cold = FitTemperature({{0, 0}, {1, slope}, {2, 2 * slope + 0.25F}});
    s.Hot = FitTemperature({{0, 0}, {1, slope / 4}});
    return s;
}

TEST(TemperatureSeries, RowsWithTimesSinceTheFirst) {
    std::vector<std::optional<RecordingStamp>> stamps = {
        RecordingStamp{true, true, 2026, 12, 13, 10, 0, 0},
        RecordingStamp{true, true, 2026, 12, 13, 10, 1, 30}};
    // The title "b, 2" holds a comma, so its CSV field must be quoted.
    const TemperatureSeries series = MakeTemperatureSeries({Row("a", -1), Row("b, 2", -2)}, stamps);
    ASSERT_EQ(series.Rows.size(), 2U);
    EXPECT_TRUE(series.HasStamps);
    EXPECT_EQ(series.Rows[1].Number, 2);
    // 10:01:30 minus 10:00:00 is 90 s, measured from the first row's stamp.
    EXPECT_EQ(series.Rows[1].ElapsedSeconds, 90);
    const std::string csv = FormatTemperatureSeriesCsv(series);
    const std::string header = "number,spectrum,date_time,elapsed_s,T_cold_K,sigma_cold_K,"
                               "R2_cold,points_cold,T_hot_K,sigma_hot_K,R2_hot,points_hot\r\n";
    ASSERT_EQ(csv.rfind(header, 0), 0U);
    const std::string second = csv.substr(csv.find("\r\n2,") + 2);
    EXPECT_EQ(second.rfind("2,\"b, 2\",2026-12-13T10:01:30,90,", 0), 0U) << second;
    // Two hot points: a temperature, but no spread: σ is an empty field.
    const std::string first = csv.substr(header.size(), csv.find("\r\n2,") - header.size());
    std::vector<std::string> fields;
    // It splits on commas, and the last field is taken when find returns npos, which also ends the
    // loop.
    for (std::size_t at = 0, comma = 0; comma != std::string::npos; at = comma + 1) {
        comma = first.find(',', at);
        fields.push_back(first.substr(at, comma == std::string::npos ? comma : comma - at));
    }
    ASSERT_EQ(fields.size(), 12U) << first;
    EXPECT_EQ(fields[1], "a");
    EXPECT_EQ(std::stod(fields[8]), series.Rows[0].Hot.Value);
    // sigma_hot is blank because two points give a temperature but no spread.
    EXPECT_EQ(fields[9], "");
    EXPECT_EQ(fields[11], "2");
    const double tCold = std::stod(second.substr(second.find(",90,") + 4));
    EXPECT_EQ(tCold, series.Rows[1].Cold.Value);
}

TEST(TemperatureSeries, WithoutStampsTheNumberIsTheAxis) {
    // There are two rows but only one stamp, and it is date-only. The series then has no stamps:
    // row 1's elapsed time is 0 and row 2's is NaN.
    const TemperatureSeries series = MakeTemperatureSeries(
        {Row("a", -1), Row("b", -2)}, {RecordingStamp{true, false, 2026, 1, 1}});
    EXPECT_FALSE(series.HasStamps);
    EXPECT_EQ(series.Rows[0].ElapsedSeconds, 0);
    EXPECT_TRUE(std::isnan(series.Rows[1].ElapsedSeconds));
    const std::string csv = FormatTemperatureSeriesCsv(series);
    // Row 2's date_time and elapsed_s are empty fields.
    EXPECT_NE(csv.find("\r\n2,b,,,"), std::string::npos) << csv;
    // With no stamp list at all, the series has no stamps either.
    EXPECT_FALSE(MakeTemperatureSeries({}).HasStamps);

    const auto dir = std::filesystem::temp_directory_path() / "kestrane_series_csv";
    std::filesystem::create_directories(dir);
    // The saved file holds exactly the formatted CSV.
    SaveTemperatureSeriesCsv(dir / "series.csv", series);
    EXPECT_EQ(text::ReadWholeFile(dir / "series.csv"), csv);
    std::filesystem::remove_all(dir);
}

// Columns of one curve share a title and a time, and the CSV makes each text once: a row that
// differs from the one before must still get its own.
TEST(TemperatureSeries, EveryRowKeepsItsOwnTitleAndTime) {
    const RecordingStamp ten{true, true, 2026, 12, 13, 10, 0, 0};
    const RecordingStamp eleven{true, true, 2026, 12, 13, 11, 0, 0};
    const RecordingStamp dayOnly{true, false, 2026, 12, 14, 0, 0, 0};
    const TemperatureSeries series =
        MakeTemperatureSeries({Row("a", -1), Row("a", -1), Row("a", -1), Row("b", -1), Row("a", -1),
                               Row("a", -1), Row("a\"1", -1)},
                              {ten, ten, std::nullopt, ten, eleven, dayOnly, dayOnly});
    const std::string csv = FormatTemperatureSeriesCsv(series);
    std::vector<std::string> starts;
    // For each data row this keeps the number, title and date_time, cut at the third comma.
    for (std::size_t at = csv.find("\r\n") + 2; at < csv.size(); at = csv.find("\r\n", at) + 2) {
        const std::size_t third = csv.find(',', csv.find(',', csv.find(',', at) + 1) + 1);
        starts.push_back(csv.substr(at, third - at));
    }
    // Row 3, with no stamp, has an empty date, and rows 6 and 7 show a date with no time. Rows 4
    // and 5 follow a changed title or time and print their own. Row 7's quote is doubled inside a
    // quoted field.
    EXPECT_EQ(starts, (std::vector<std::string>{
                          "1,a,2026-12-13T10:00:00", "2,a,2026-12-13T10:00:00", "3,a,",
                          "4,b,2026-12-13T10:00:00", "5,a,2026-12-13T11:00:00", "6,a,2026-12-14",
                          "7,\"a\"\"1\",2026-12-14"}));
}

} // namespace
} // namespace kestrane
