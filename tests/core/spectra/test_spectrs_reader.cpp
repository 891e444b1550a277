// The spectra container reader: titles, kinds, the comment rule, dates and times, counts,
// the loading into the workspace, and malformed files.
#include "spectra/spectrs_reader.h"

#include "error.h"
#include "peaks/peak_intensity.h"
#include "peaks/spectra_search.h"
#include "spectra/container_stamp.h"
#include "spectra/file_points.h"
#include "spectra/spectrs_writer.h"
#include "workspace/spectrum_loading.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <unistd.h>

namespace kestrane {
namespace {

// Tests the spectra container reader end to end: curves are built in memory, serialized with
// WriteSpectrsContainer, and read back by TSpectrsReader from bytes or from temporary files.
// CurveWith, Read, TitleOf and ErrorOf build a curve, load it, and turn a title or a thrown Error
// into a string that each test compares with an exact expected text. Parameterized suites cover
// attribute kinds, bad date and time stamps, files that read with warnings, and corrupt files.
// Other tests load into a Workspace and check spectrum order, ids, rollback on failure, and that
// samples kept in the file's bytes read exactly as decoded ones. kForms gives every reader a comma
// as decimal separator and the date and time patterns, so titles show "0,5", "29.02.2024" and
// "07:05:09".
const ContainerTextForms kForms{',', {"%d.%m.%Y", "%H:%M:%S"}};

// A curve whose attributes 1..9 are plain bytes, followed by `tail`.
ContainerCurve CurveWith(std::vector<ContainerAttribute> tail, std::size_t leading = 9) {
    // The leading byte attributes fill positions 1..9, so the first element of `tail` lands at
    // attribute 10, where the title text starts.
    ContainerCurve curve;
    for (std::size_t i = 0; i < leading; ++i) {
        curve.Attributes.push_back(ByteAttribute("Байт", static_cast<std::uint8_t>(i)));
    }
    for (auto& a : tail) {
        curve.Attributes.push_back(std::move(a));
    }
    // Two wavelengths and one intensity column give one spectrum per curve unless a test replaces
    // X or Columns.
    curve.X = {500.F, 501.F};
    curve.Columns = {{10.F, 20.F}};
    return curve;
}

// The file name passed here is the prefix of every error message the bad-stamp cases expect.
TSpectrsReader Read(const std::vector<ContainerCurve>& curves, ContainerTextForms forms = kForms) {
    TSpectrsReader reader(std::move(forms));
    reader.LoadFromBytes(WriteSpectrsContainer(curves), "test.spectrs");
    return reader;
}

// Only curve 0 is read; an Error thrown by GetCurveInfo reaches the caller unchanged.
std::string TitleOf(const ContainerCurve& curve) {
    TCurveInfo info;
    Read({curve}).GetCurveInfo(0, info);
    return info.Title;
}

// Only Error is caught, so any other exception fails the test; the "(no error)" text lets a
// missing failure show up as a plain string mismatch.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(SpectrsTitle, TwelveElevenAndNineAttributes) {
    auto twelve = CurveWith({TextAttribute("Название", "Проба"), DateAttribute("Дата", 2024, 2, 29),
                             TimeAttribute("Время", 7, 5, 9)});
    // Attribute 10 gives the text, 11 the date and 12 the time, joined by two spaces with fixed
    // labels; the date and time are zero-padded by the patterns in kForms.
    EXPECT_EQ(TitleOf(twelve), "Проба  Дата:29.02.2024  Время:07:05:09");
    auto eleven =
        CurveWith({TextAttribute("Название", "Проба"), DateAttribute("Дата", 1999, 12, 31)});
    // With eleven attributes the time label is still written, with nothing after it.
    EXPECT_EQ(TitleOf(eleven), "Проба  Дата:31.12.1999  Время:");
    // With only the nine leading bytes there is no attribute 10, and the title is empty, labels
    // included.
    EXPECT_EQ(TitleOf(CurveWith({})), "");
    auto more = CurveWith({TextAttribute("a", "x"), TextAttribute("b", "y"),
                           TextAttribute("c", "z"), TextAttribute("d", "ignored")});
    // The labels follow position, not kind: text attributes at 11 and 12 fill the date and time
    // slots, and attribute 13 is not read for the title.
    EXPECT_EQ(TitleOf(more), "x  Дата:y  Время:z");
}

// One row per attribute kind; `name` becomes the generated test name and `text` is the expected
// rendering of attribute 10.
struct KindCase {
    const char* name;
    ContainerAttribute attribute;
    std::string text;
};

class SpectrsKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(SpectrsKinds, AttributeTenAsTitleText) {
    // With only attribute 10 present, the title is its text followed by the date label alone, with
    // no time label.
    EXPECT_EQ(TitleOf(CurveWith({GetParam().attribute})), GetParam().text + "  Дата:");
}

// Builds an attribute with any kind code and raw data bytes, bypassing the typed helpers; the
// remaining field is zero.
ContainerAttribute Raw(std::int32_t kind, std::string name, std::string data) {
    return {kind, std::move(name), 0, std::move(data)};
}

// Kind 2 is text and ends at its first zero byte or at the end of its data; numbers use the comma
// from kForms, and 0.1F is widened to double, so its float error shows as "0,100000001490116".
// Kind 0x7F00 reads as a byte, so only its low byte decides the kind. Kinds 5 and -1 render as
// empty text. The comment-named record gains a terminating zero but renders the same.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpectrsKinds,
    ::testing::Values(KindCase{"byte", ByteAttribute("b", 200), "200"},
                      KindCase{"number", NumberAttribute("n", 0.5F), "0,5"},
                      KindCase{"number_widened", NumberAttribute("n", 0.1F), "0,100000001490116"},
                      KindCase{"text_cp1251", TextAttribute("t", "Образец №2"), "Образец №2"},
                      KindCase{"text_ends_at_zero", Raw(2, "t", std::string("ab\0cd", 5)), "ab"},
                      KindCase{"text_without_zero_ends_with_data", Raw(2, "t", "abc"), "abc"},
                      KindCase{"text_empty", Raw(2, "t", ""), ""},
                      KindCase{"comment_gets_its_zero",
                               Raw(2, "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9 1", "no zero"),
                               "no zero"},
                      KindCase{"date_leap_day", DateAttribute("d", 2000, 2, 29), "29.02.2000"},
                      KindCase{"time_end_of_day", TimeAttribute("t", 23, 59, 59), "23:59:59"},
                      KindCase{"only_low_kind_byte_counts", Raw(0x7F00, "x", "\x05"), "5"},
                      KindCase{"unknown_kind", Raw(5, "x", "abcd"), ""},
                      KindCase{"negative_kind", Raw(-1, "x", "abcd"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpectrsComment, NameIsMatchedCaseSensitivelyAnywhereInTheName) {
    TSpectrsReader reader =
        Read({CurveWith({Raw(2, "\xcd\xe0\xf8 \xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9", "x"),
                         Raw(2, "\xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9", "y")})});
    // Items are indexed from 0, so items[9] and items[10] are attributes 10 and 11.
    const auto& items = reader.Curve(0).Attribs.Items;
    EXPECT_TRUE(items[9].IsComment);
    EXPECT_EQ(items[9].Name, "Наш Комментарий");
    // A record marked as a comment has a zero byte appended, so "x" is stored as two bytes; the
    // unmarked record on the next line keeps its data as written.
    EXPECT_EQ(items[9].Data, std::string("x\0", 2));
    EXPECT_FALSE(items[10].IsComment); // lower-case first letter
    EXPECT_EQ(items[10].Data, "y");
}

struct BadStampCase {
    const char* name;
    ContainerAttribute attribute;
    const char* message;
};

class SpectrsBadStamps : public ::testing::TestWithParam<BadStampCase> {};

// The conversion error names the file, the curve and the attribute (it named none before).

TEST_P(SpectrsBadStamps, StopWithTheEncodeError) {
    // Loading succeeds; the stamp is converted, and the error thrown, only when GetCurveInfo
    // builds the title.
    TSpectrsReader reader = Read({CurveWith({GetParam().attribute})});
    TCurveInfo info;
    EXPECT_EQ(ErrorOf([&] { reader.GetCurveInfo(0, info); }), GetParam().message);
}

// Each message names the file, the 1-based curve number, the attribute number and the quoted
// attribute name. Rejected dates include day 29 of February 1900 (divisible by 100 but not 400),
// April 31, and years 0 and 10000. Rejected times include hour 24, minute 60 and second 60. A
// kind-3 record with two data bytes is refused by size, and that message carries no attribute
// number.
INSTANTIATE_TEST_SUITE_P(
    Stamps, SpectrsBadStamps,
    ::testing::Values(
        BadStampCase{"month_13", DateAttribute("d", 2020, 13, 1),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"month_0", DateAttribute("d", 2020, 0, 1),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"day_0", DateAttribute("d", 2020, 5, 0),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"april_31", DateAttribute("d", 2021, 4, 31),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"feb_29_1900", DateAttribute("d", 1900, 2, 29),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"year_0", DateAttribute("d", 0, 1, 1),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"year_10000", DateAttribute("d", 10000, 1, 1),
                     "test.spectrs: curve 1: attribute 10 \"d\": Invalid argument to date encode"},
        BadStampCase{"hour_24", TimeAttribute("t", 24, 0, 0),
                     "test.spectrs: curve 1: attribute 10 \"t\": Invalid argument to time encode"},
        BadStampCase{"minute_60", TimeAttribute("t", 1, 60, 0),
                     "test.spectrs: curve 1: attribute 10 \"t\": Invalid argument to time encode"},
        BadStampCase{"second_60", TimeAttribute("t", 1, 0, 60),
                     "test.spectrs: curve 1: attribute 10 \"t\": Invalid argument to time encode"},
        BadStampCase{
            "short_date_data", Raw(3, "d", "\x01\x01"),
            "test.spectrs: curve 1: attribute \"d\" holds 2 data bytes, too few for its kind"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpectrsReader, CountsAndSharedArrays) {
    // A container with no curves reads as zero curves and throws nothing.
    EXPECT_EQ(Read({}).CurveCount(), 0);
    ContainerCurve noColumns = CurveWith({});
    // A curve with wavelengths but no columns is still counted as a curve.
    noColumns.Columns.clear();
    ContainerCurve noPoints;
    // Three empty columns and no wavelengths: the counts are zero, but the column list keeps its
    // length.
    noPoints.Columns = {{}, {}, {}};
    TSpectrsReader reader = Read({noColumns, noPoints});
    ASSERT_EQ(reader.CurveCount(), 2);
    TCurveInfo info;
    reader.GetCurveInfo(1, info);
    // Clear empties the reader, but the arrays already handed to `info` stay alive because the two
    // share them.
    reader.Clear();
    EXPECT_EQ(reader.CurveCount(), 0);
    ASSERT_EQ(info.Samples.Y->size(), 3U); // still held after the reader let go
    EXPECT_TRUE(info.Samples.X->empty());
}

TEST(LoadContainer, ColumnsBecomeSpectraInFileOrder) {
    Workspace ws;
    // A fixed seed makes the workspace's random choices the same on every run.
    ws.SeedRandom(1);
    ContainerCurve a = CurveWith({TextAttribute("t", "A")});
    a.X = {502.F, 501.F, 500.F}; // descending: each intensity stays with its wavelength
    a.Columns = {{3.F, 2.F, 1.F}, {30.F, 20.F, 10.F}};
    ContainerCurve b;
    b.X = {1.F};
    b.Columns = {{5.F}, {6.F}, {7.F}, {8.F}};
    TSpectrsReader reader(kForms);
    reader.LoadFromBytes(WriteSpectrsContainer({a, b}), "x.spectrs");
    // Each intensity column becomes one spectrum, in file order: curve a gives two and curve b
    // gives four, six in all.
    AttachContainerSpectra(ws, reader);
    ASSERT_EQ(ws.Spectra.size(), 6U);
    // Both of a's spectra take the curve's title; b has no attributes, so its spectra have empty
    // titles.
    EXPECT_EQ(ws.Spectra[0].Title, "A  Дата:");
    EXPECT_EQ(ws.Spectra[1].Title, "A  Дата:");
    EXPECT_EQ(ws.Spectra[2].Title, "");
    // Ids are handed out one after another from 0 as the spectra are attached.
    EXPECT_EQ(ws.Spectra[0].Id, 0);
    EXPECT_EQ(ws.Spectra[1].Id, 1);
    const auto& p = ws.Spectra[1].Points;
    ASSERT_EQ(p.size(), 3U);
    // Points are sorted by wavelength with their intensities, so column {30, 20, 10} over X {502,
    // 501, 500} becomes (500, 10) ... (502, 30).
    EXPECT_EQ(p[0].X, 500.0);
    EXPECT_EQ(p[0].Y, 10.0);
    EXPECT_EQ(p[2].X, 502.0);
    EXPECT_EQ(p[2].Y, 30.0);
    // Spectra[5] is b's fourth column, whose only value is 8.
    EXPECT_EQ(ws.Spectra[5].Points[0].Y, 8.0);
    EXPECT_EQ(ws.Spectra[3].Color, 0xFF0000U);
    EXPECT_NE(ws.Spectra[4].Color, kColorBlack); // white turned black equals the trigger
}

// Little-endian pieces for files the writer would not make.
std::string I32(std::int32_t v) {
    // Writes the least significant byte first, so I32(1) is 01 00 00 00; a negative value goes
    // through uint32, so I32(-1) is four 0xFF bytes.
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] =
            static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFFU);
    }
    return out;
}

class ContainerFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name make the directory unique for each test and each run
        // running at the same time.
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrane-container-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // remove_all clears whatever the test wrote, including files still there after a failed check.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path dir_;
};

// A failed "Добавить" adds nothing: the first curve's spectra used to stay.
TEST_F(ContainerFile, ABadDateInALaterCurveAddsNothingAndIsNamed) {
    // Curve 1 is valid; curve 2 holds text at attribute 10 and February 30 at attribute 11, so the
    // failure comes after curve 1 has been read.
    const auto path = Write(
        "bad.spectrs",
        WriteSpectrsContainer({CurveWith({}), CurveWith({TextAttribute("t", "x"),
                                                         DateAttribute("Дата", 2020, 2, 30)})}));
    Workspace ws;
    // A spectrum already in the workspace shows whether the failed load leaves earlier content
    // alone.
    ws.AttachSpectrum(Spectrum{}, kColorRed);
    EXPECT_EQ(ErrorOf([&] { LoadContainerSpectra(ws, path); }),
              path.string() + ": curve 2: attribute 11 \"Дата\": Invalid argument to date encode");
    // The workspace keeps its one earlier spectrum, its next id and its empty stamp list, so
    // nothing from curve 1 is attached.
    EXPECT_EQ(ws.Spectra.size(), 1U);
    EXPECT_EQ(ws.NextSpectrumId, 1);
    EXPECT_TRUE(ws.Stamps.empty());
    // Once the file is removed, loading reports that it cannot be opened and still changes
    // nothing.
    std::filesystem::remove(path);
    EXPECT_EQ(ErrorOf([&] { LoadContainerSpectra(ws, path); }),
              "File not found or not opened, sorry:((");
    EXPECT_EQ(ws.Spectra.size(), 1U);
}

// "Открыть" keeps a container's samples in the bytes it read: every point, every search and
// every measured peak is the one of the decoded spectrum, the bytes are the program's own (a
// file overwritten or removed afterwards changes nothing), and a write to one spectrum's
// points leaves the others and an earlier copy alone. Wavelengths out of order are sorted as
// before, so those spectra are decoded at once.
TEST_F(ContainerFile, OpenedSamplesStayInTheFileBytesAndReadAsDecoded) {
    // Ascending wavelengths with two columns: both spectra can stay in the file's bytes.
    ContainerCurve ascending = CurveWith({});
    ascending.X = {500.F, 500.5F, 501.F, 501.5F, 502.F, 502.5F};
    ascending.Columns = {{1.F, 9.F, 2.F, 3.F, 7.F, 1.F}, {4.F, 1.F, 8.F, 2.F, 2.F, 6.F}};
    ContainerCurve descending = CurveWith({});
    // Descending wavelengths must be sorted, so this spectrum is decoded at once and has no file
    // points.
    descending.X = {3.F, 2.F, 1.F};
    descending.Columns = {{30.F, 20.F, 10.F}};
    const auto path = Write("run.spectrs", WriteSpectrsContainer({ascending, descending}));
    Workspace ws;
    LoadContainerSpectra(ws, path);
    ASSERT_EQ(ws.Spectra.size(), 3U);
    EXPECT_NE(FilePoints(ws.Spectra[0]), nullptr);
    EXPECT_NE(FilePoints(ws.Spectra[1]), nullptr);
    EXPECT_EQ(FilePoints(ws.Spectra[2]), nullptr);

    // The same spectra decoded, as the reader made them before.
    TSpectrsReader reader(kForms);
    // A separate decoding reader reads the file before it is replaced and gives the reference
    // spectra.
    reader.LoadFromFile(path);
    std::vector<Spectrum> decoded = CurveSpectra(reader, 0);
    for (Spectrum& s : CurveSpectra(reader, 1))
        decoded.push_back(std::move(s));
    ASSERT_EQ(decoded.size(), 3U);
    // The file is replaced with other bytes, so any read from disk after loading would show up in
    // the comparisons below.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << "overwritten";

    // The wavelengths include values between samples and one beyond every curve's range.
    const std::vector<double> lambdas = {500.5, 501.0, 502.4, 600.0};
    const PeakIntensitySettings rule{PeakIntensityRule::AboveBaseline, 1};
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(ws.Spectra[i].Points.size(), decoded[i].Points.size());
        for (std::size_t k = 0; k < decoded[i].Points.size(); ++k) {
            // Kept points are read through Point(k) and compared exactly with the decoded ones.
            EXPECT_EQ(ws.Spectra[i].Points.Point(k).X, decoded[i].Points[k].X);
            EXPECT_EQ(ws.Spectra[i].Points.Point(k).Y, decoded[i].Points[k].Y);
        }
        const CurvePeaks kept = MeasuredPeaks(ws.Spectra[i], lambdas, 1, 0.6, rule);
        const CurvePeaks plain = MeasuredPeaks(decoded[i], lambdas, 1, 0.6, rule);
        ASSERT_EQ(kept.Points.size(), plain.Points.size());
        for (std::size_t k = 0; k < kept.Points.size(); ++k) {
            EXPECT_EQ(kept.Points[k].X, plain.Points[k].X);
            EXPECT_EQ(kept.Points[k].Y, plain.Points[k].Y);
        }
    }
    // The search over kept spectra with two threads must mark the same points and rows as the
    // default search over the decoded set.
    const auto keptMarks = SearchSpectra(ws.Spectra, lambdas, 1, 0.6, SearchThreads::Two);
    const auto plainMarks = SearchSpectra(SpectrumSet(decoded), lambdas, 1, 0.6);
    ASSERT_EQ(keptMarks.size(), plainMarks.size());
    for (std::size_t i = 0; i < keptMarks.size(); ++i) {
        EXPECT_EQ(keptMarks[i].MarkedPoints, plainMarks[i].MarkedPoints);
        EXPECT_EQ(keptMarks[i].MarkedRows, plainMarks[i].MarkedRows);
    }

    // Copying the workspace shares the point storage instead of decoding it again.
    const Workspace step = ws;
    // Edit gives spectrum 0 its own storage, so it stops reading from the file bytes; Y at index 1
    // was 9.
    ws.Spectra[0].Points.Edit()[1].Y = -5;
    EXPECT_EQ(FilePoints(ws.Spectra[0]), nullptr);
    EXPECT_EQ(ws.Spectra[0].Points[1].Y, -5);
    // The earlier copy still sees 9, and the untouched spectrum 1 still shares its storage with
    // that copy.
    EXPECT_EQ(step.Spectra[0].Points[1].Y, 9);
    EXPECT_EQ(ws.Spectra[1].Points[1].Y, 1);
    EXPECT_TRUE(ws.Spectra[1].Points.SharesWith(step.Spectra[1].Points));
    for (std::size_t k = 0; k < decoded[0].Points.size(); ++k) {
        EXPECT_EQ(step.Spectra[0].Points[k].X, decoded[0].Points[k].X);
        EXPECT_EQ(step.Spectra[0].Points[k].Y, decoded[0].Points[k].Y);
    }
}

struct OddContainerCase {
    const char* name;
    std::string bytes;
    std::size_t spectra;
    // Warnings are listed without the path; the test prepends it, as LoadContainerSpectra does.
    std::vector<std::string> warnings; // after "<path>: "
};

class OddContainer : public ContainerFile,
                     public ::testing::WithParamInterface<OddContainerCase> {};

// What the format reads is kept; what it leaves unread, or a file without spectra, is told.
TEST_P(OddContainer, IsReadAsTheFormatSaysAndWarned) {
    const OddContainerCase& c = GetParam();
    const auto path = Write("odd.spectrs", c.bytes);
    Workspace ws;
    // LoadContainerSpectra returns its warnings instead of throwing for these files.
    const std::vector<std::string> warnings = LoadContainerSpectra(ws, path);
    EXPECT_EQ(ws.Spectra.size(), c.spectra);
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) {
        expected.push_back(path.string() + ": " + w);
    }
    EXPECT_EQ(warnings, expected);
}

const std::string kOneCurve = WriteSpectrsContainer({CurveWith({})});

// Four bytes after a whole file give a warning with the valid length as offset and 4 as count. A
// curve with 5 points and 0 columns reads, but gives no spectra. When both apply, the unread-bytes
// warning comes first.
INSTANTIATE_TEST_SUITE_P(
    Files, OddContainer,
    ::testing::Values(
        OddContainerCase{"Whole", kOneCurve, 1, {}},
        // A point count one too small leaves the last column's tail after the last record.
        OddContainerCase{"BytesAfterTheLastCurve",
                         kOneCurve + "tail",
                         1,
                         {"после последней кривой остались непрочитанные байты: смещение " +
                          std::to_string(kOneCurve.size()) + ", байт: 4"}},
        OddContainerCase{"NoCurves", "SPCS" + I32(0), 0, {"в файле нет спектров"}},
        OddContainerCase{"CurvesWithoutColumns",
                         "SPCS" + I32(1) + I32(0) + I32(0) + I32(5) + I32(0) + I32(0) +
                             std::string(20, '\0'),
                         0,
                         {"в файле нет спектров"}},
        OddContainerCase{"NoCurvesAndBytesLeft",
                         "SPCS" + I32(0) + "x",
                         0,
                         {"после последней кривой остались непрочитанные байты: смещение 8, "
                          "байт: 1",
                          "в файле нет спектров"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a kind-2 record: name length, that many 'n' bytes (none when negative), a zero field, the
// data size, then `tail` as data.
std::string Record(std::int32_t nameLength, std::int32_t dataSize, const std::string& tail) {
    return I32(2) + I32(nameLength) +
           std::string(static_cast<std::size_t>(std::max(nameLength, 0)), 'n') + I32(0) +
           I32(dataSize) + tail;
}

struct CorruptCase {
    const char* name;
    std::string bytes;
    std::string message;
};

class SpectrsCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(SpectrsCorrupt, IsRefusedWithAClearMessageAndNoCurves) {
    // Both sample modes must refuse the same bytes with the same message and keep no curve.
    for (const ContainerSamples samples :
         {ContainerSamples::Decoded, ContainerSamples::KeptInFile}) {
        TSpectrsReader reader(kForms, samples);
        EXPECT_EQ(ErrorOf([&] { reader.LoadFromBytes(GetParam().bytes, "f.spectrs"); }),
                  GetParam().message);
        EXPECT_EQ(reader.CurveCount(), 0);
    }
}

// The magic and a count of one curve.
const std::string kHead = "SPCS" + I32(1);
// Zero attributes followed by zero plug-in records.
const std::string kNoAttributes = I32(0) + I32(0);

// Limits shown here: the magic must be exactly "SPCS", at most 255 attributes and 10 plug-in
// records, names of 0 to 70 bytes, no negative data size, at most 10000 columns per curve and
// across the file (6000 + 6000 fails on curve 2), and at most 100000 curves. A negative point or
// column count is a range error. 9999 columns pass the bound, so the huge point count fails on
// length instead. Curves and records are numbered from 1.
INSTANTIATE_TEST_SUITE_P(
    Files, SpectrsCorrupt,
    ::testing::Values(
        CorruptCase{"empty", "", "Wrong file format"},
        CorruptCase{"magic_with_zero", std::string("SPC\0", 4) + I32(0), "Wrong file format"},
        CorruptCase{"lower_case_magic", "spcs" + I32(0), "Wrong file format"},
        CorruptCase{"no_curve_count", "SPCS", "f.spectrs: file ends inside the curve count"},
        CorruptCase{"missing_curve", kHead, "f.spectrs: curve 1: file ends inside attribute count"},
        CorruptCase{"attributes_256", kHead + I32(256),
                    "f.spectrs: curve 1: attribute count 256 is above 255"},
        CorruptCase{"plugins_11", kHead + I32(0) + I32(11),
                    "f.spectrs: curve 1: plug-in record count 11 is above 10"},
        CorruptCase{"name_71", kHead + I32(1) + Record(71, 0, ""),
                    "f.spectrs: curve 1: attribute 1: name length 71 is outside 0 to 70"},
        CorruptCase{"name_negative", kHead + I32(1) + Record(-1, 0, ""),
                    "f.spectrs: curve 1: attribute 1: name length -1 is outside 0 to 70"},
        CorruptCase{"data_negative", kHead + I32(0) + I32(1) + Record(3, -5, ""),
                    "f.spectrs: curve 1: plug-in record 1: negative data size -5"},
        CorruptCase{"data_past_end", kHead + I32(1) + Record(3, 1000, "abc"),
                    "f.spectrs: curve 1: attribute 1: file ends inside a record's data"},
        CorruptCase{"name_past_end", kHead + I32(1) + I32(2) + I32(70) + "ab",
                    "f.spectrs: curve 1: attribute 1: file ends inside a record's name"},
        CorruptCase{"no_sample_block", kHead + kNoAttributes + I32(2),
                    "f.spectrs: curve 1: file ends inside the sample block"},
        CorruptCase{"samples_past_end",
                    kHead + kNoAttributes + I32(3) + I32(0) + I32(1) + std::string(20, 'x'),
                    "f.spectrs: curve 1: file ends inside the sample block"},
        CorruptCase{"huge_counts",
                    kHead + kNoAttributes + I32(0x7FFFFFFF) + I32(0) + I32(0x7FFFFFFF),
                    "f.spectrs: curve 1: column count 2147483647 is above 10000"},
        CorruptCase{"huge_points", kHead + kNoAttributes + I32(0x7FFFFFFF) + I32(0) + I32(9999),
                    "f.spectrs: curve 1: file ends inside the sample block"},
        CorruptCase{"negative_points", kHead + kNoAttributes + I32(-1) + I32(0) + I32(1),
                    "f.spectrs: curve 1: Range check error: point count -1"},
        CorruptCase{"negative_columns", kHead + kNoAttributes + I32(0) + I32(0) + I32(-1),
                    "f.spectrs: curve 1: Range check error: column count -1"},
        CorruptCase{"second_curve_missing",
                    "SPCS" + I32(2) + kNoAttributes + I32(0) + I32(0) + I32(0),
                    "f.spectrs: curve 2: file ends inside attribute count"},
        CorruptCase{"too_many_columns_in_file",
                    "SPCS" + I32(2) + kNoAttributes + I32(0) + I32(0) + I32(6000) + kNoAttributes +
                        I32(0) + I32(0) + I32(6000),
                    "f.spectrs: curve 2: the file holds more than 10000 intensity columns"},
        // Three million column-less curves fit in 57 MB of file but took 895 MB of memory.
        CorruptCase{"curve_count_above_bound", "SPCS" + I32(3000000) + kNoAttributes,
                    "f.spectrs: the curve count 3000000 is above 100000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lists' own limits are accepted; one more is refused (see SpectrsCorrupt).
TEST(SpectrsReader, ExactlyTheRecordLimitsAreRead) {
    // A byte-kind record named "b" with one data byte.
    const std::string byteRecord = I32(0) + I32(1) + "b" + I32(0) + I32(1) + "x";
    // Exactly 255 attributes, the highest count allowed.
    std::string bytes = kHead + I32(255);
    for (int i = 0; i < 255; ++i) {
        bytes += byteRecord;
    }
    // Exactly 10 plug-in records, the highest count allowed.
    bytes += I32(10);
    for (int i = 0; i < 10; ++i) {
        bytes += byteRecord;
    }
    // Sample block: 1 point, the zero field, 1 column, then one wavelength and one intensity, both
    // 0.
    bytes += I32(1) + I32(0) + I32(1) + I32(0) + I32(0);
    TSpectrsReader reader(kForms);
    reader.LoadFromBytes(bytes, "f.spectrs");
    ASSERT_EQ(reader.CurveCount(), 1);
    EXPECT_EQ(reader.Curve(0).Attribs.Count(), 255);
    EXPECT_EQ(reader.Curve(0).Plugins.Count(), 10);
    // No warnings, so the sample block ends exactly at the end of the file.
    EXPECT_TRUE(reader.Warnings().empty());
}

TEST(SpectrsReader, NegativeCountsReadAsNoRecord) {
    TSpectrsReader reader(kForms);
    // A negative curve count reads as no curves, not as an error, unlike a negative name length.
    reader.LoadFromBytes("SPCS" + I32(-3), "f.spectrs");
    EXPECT_EQ(reader.CurveCount(), 0);
    // Negative attribute and plug-in counts read as empty lists; this second load replaces the
    // reader's curves with one curve of two empty columns.
    reader.LoadFromBytes(kHead + I32(-1) + I32(-7) + I32(0) + I32(0) + I32(2), "f.spectrs");
    ASSERT_EQ(reader.CurveCount(), 1);
    EXPECT_EQ(reader.Curve(0).Attribs.Count(), 0);
    EXPECT_EQ(reader.Curve(0).Data.Columns->size(), 2U);
}

TEST(SpectrsReader, EveryTruncationOfAValidFileIsRefusedCleanly) {
    const std::string full = WriteSpectrsContainer(
        {CurveWith({TextAttribute("t", "x"), DateAttribute("d", 2020, 1, 2)}), CurveWith({})});
    for (const ContainerSamples samples :
         {ContainerSamples::Decoded, ContainerSamples::KeptInFile}) {
        TSpectrsReader reader(kForms, samples);
        // Loading the whole file first gives the reader curves that each failed load must then
        // discard.
        reader.LoadFromBytes(full, "f");
        ASSERT_EQ(reader.CurveCount(), 2);
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            const std::string message =
                ErrorOf([&] { reader.LoadFromBytes(full.substr(0, n), "f"); });
            // Prefixes shorter than the magic are a format error; every longer cut ends inside
            // some field.
            EXPECT_TRUE(message == "Wrong file format" ||
                        message.find("file ends inside") != std::string::npos)
                << message;
            // A failed load leaves no curves, even right after a successful one.
            EXPECT_EQ(reader.CurveCount(), 0);
        }
    }
}

// Samples kept in the file's bytes decode on request to exactly the arrays the decoding reader
// makes, from a file or from bytes the caller then drops, and stay valid in a copy of the
// reader once the reader is gone.
// Equal to the bit, NaNs included; empty columns have no storage to compare.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    // memcmp compares bits, so NaNs match and negative zero differs from positive zero; an empty
    // vector skips memcmp, since it may have no data pointer.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST(SpectrsReader, SamplesKeptInFileDecodeOnRequest) {
    ContainerCurve first = CurveWith({TextAttribute("t", "x")});
    ContainerCurve second = CurveWith({});
    first.X.clear();
    second.X.clear();
    for (int i = 0; i < 50; ++i) {
        first.X.push_back(300.F + 0.5F * static_cast<float>(i));
        second.X.push_back(400.F - static_cast<float>(i));
    }
    // Column 0 is all negative zero; column 1 holds a NaN and an infinity among 1.5 values.
    first.Columns = {std::vector<float>(50, -0.0F), std::vector<float>(50, 1.5F)};
    first.Columns[1][7] = std::numeric_limits<float>::quiet_NaN();
    first.Columns[1][8] = std::numeric_limits<float>::infinity();
    second.Columns = {std::vector<float>(50, 7.F)};
    // A curve with no wavelengths and no columns sits between the other two.
    ContainerCurve empty = CurveWith({});
    empty.X.clear();
    empty.Columns.clear();
    TSpectrsReader decoded(kForms);
    // Declared outside the block so that it outlives both `bytes` and `kept`.
    TSpectrsReader copy(kForms, ContainerSamples::KeptInFile);
    {
        std::string bytes = WriteSpectrsContainer({first, empty, second});
        decoded.LoadFromBytes(bytes, "f");
        TSpectrsReader kept(kForms, ContainerSamples::KeptInFile);
        kept.LoadFromBytes(bytes, "f");
        // Zeroing the caller's buffer after loading shows whether the kept reader holds its own
        // bytes.
        bytes.assign(bytes.size(), '\0');
        copy = kept;
    }
    ASSERT_TRUE(copy.SamplesKeptInFile());
    ASSERT_EQ(copy.CurveCount(), 3);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // In kept mode no columns are decoded up front, yet the column count matches the decoding
        // reader.
        EXPECT_TRUE(copy.Curve(c).Data.Columns->empty());
        EXPECT_EQ(copy.Curve(c).Data.ColumnCount, decoded.Curve(c).Data.ColumnCount);
        TCurveInfo want, got;
        decoded.GetCurveInfo(c, want);
        copy.GetCurveInfo(c, got);
        EXPECT_EQ(got.Title, want.Title);
        ASSERT_EQ(got.Samples.X->size(), want.Samples.X->size());
        EXPECT_TRUE(SameBits(*got.Samples.X, *want.Samples.X));
        ASSERT_EQ(got.Samples.Y->size(), want.Samples.Y->size());
        for (std::size_t k = 0; k < want.Samples.Y->size(); ++k) {
            ASSERT_EQ((*got.Samples.Y)[k].size(), (*want.Samples.Y)[k].size());
            EXPECT_TRUE(SameBits((*got.Samples.Y)[k], (*want.Samples.Y)[k])) << k;
        }
        const auto spectra = CurveSpectra(copy, c);
        const auto expected = CurveSpectra(decoded, c);
        ASSERT_EQ(spectra.size(), expected.size());
        for (std::size_t k = 0; k < spectra.size(); ++k) {
            EXPECT_EQ(spectra[k].Points.size(), expected[k].Points.size());
        }
    }
    // Three curves give three stamps, the empty curve included.
    EXPECT_EQ(ContainerSpectrumStamps(copy).size(), 3U);
}

// A file of several megabytes takes the reader's large-file way (pages mapped for it, the
// columns' storage made present at once): every sample comes back bit for bit, NaN and
// negative zero included, and the same file cut short is still refused.
TEST(SpectrsReader, LargeFileReadsEverySampleExactly) {
    ContainerCurve curve = CurveWith({});
    // 3000 points times 400 columns times 4 bytes is 4.8 MB per curve, so two curves pass the 8
    // MiB checked below.
    constexpr std::size_t kPoints = 3000;
    curve.X.resize(kPoints);
    curve.Columns.assign(400, std::vector<float>(kPoints));
    std::uint32_t random = 7;
    for (std::size_t i = 0; i < kPoints; ++i) {
        curve.X[i] = 200.F + 0.01F * static_cast<float>(i);
    }
    for (auto& column : curve.Columns) {
        for (float& y : column) {
            // A linear congruential step; bit_cast turns each state into a float bit pattern,
            // which can be any float value.
            random = random * 1664525U + 1013904223U;
            y = std::bit_cast<float>(random);
        }
    }
    // Negative zero and NaN are set explicitly, so they are present whatever the generator
    // produces.
    curve.Columns[3][5] = -0.0F;
    curve.Columns[4][6] = std::numeric_limits<float>::quiet_NaN();
    const std::string bytes = WriteSpectrsContainer({curve, curve});
    ASSERT_GT(bytes.size(), std::size_t{8} << 20);
    const auto path = std::filesystem::temp_directory_path() /
                      ("kestrane-large-" + std::to_string(::getpid()) + ".spectrs");
    std::ofstream(path, std::ios::binary) << bytes;
    // Kept in the file's bytes, the same samples come from the file read once.
    TSpectrsReader kept(kForms, ContainerSamples::KeptInFile);
    kept.LoadFromFile(path);
    ASSERT_EQ(kept.CurveCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const TCurveData& data = kept.Curve(c).Data;
        // XBytes holds 4 bytes per point, and ColumnBytes holds all columns one after another:
        // 3000 * 4 * 400 = 4,800,000 bytes.
        ASSERT_EQ(data.XBytes.size(), kPoints * 4);
        ASSERT_EQ(data.ColumnBytes.size(), kPoints * 4 * curve.Columns.size());
        TCurveInfo info;
        kept.GetCurveInfo(c, info);
        for (std::size_t k = 0; k < curve.Columns.size(); ++k) {
            ASSERT_EQ(std::memcmp((*info.Samples.Y)[k].data(), curve.Columns[k].data(),
                                  kPoints * sizeof(float)),
                      0)
                << c << " " << k;
        }
    }
    TSpectrsReader reader(kForms);
    reader.LoadFromFile(path);
    ASSERT_EQ(reader.CurveCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const TCurveData& data = reader.Curve(c).Data;
        EXPECT_EQ(std::memcmp(data.XValues->data(), curve.X.data(), kPoints * sizeof(float)), 0);
        ASSERT_EQ(data.Columns->size(), curve.Columns.size());
        for (std::size_t k = 0; k < curve.Columns.size(); ++k) {
            ASSERT_EQ((*data.Columns)[k].size(), kPoints);
            ASSERT_EQ(std::memcmp((*data.Columns)[k].data(), curve.Columns[k].data(),
                                  kPoints * sizeof(float)),
                      0)
                << c << " " << k;
        }
    }
    // Cutting one byte off the end must still be refused, and the failed load leaves the reader
    // with no curves.
    std::filesystem::resize_file(path, bytes.size() - 1);
    EXPECT_NE(ErrorOf([&] { reader.LoadFromFile(path); }).find("file ends inside"),
              std::string::npos);
    EXPECT_EQ(reader.CurveCount(), 0);
    std::filesystem::remove(path);
}

} // namespace
} // namespace kestrane
