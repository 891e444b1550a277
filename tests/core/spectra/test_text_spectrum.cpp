// The text spectrum parser and loader, including the mended end-of-file handling.
#include "spectra/text_spectrum.h"

#include "error.h"
#include "support/sanitized_scale.h"
#include "text/file_numbers.h"
#include "workspace/spectrum_loading.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrane {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Flattens parsed points into (X, Y) pairs so they compare directly with the expected tables.
Points Pairs(const std::vector<SpectrumPoint>& points) {
    Points out;
    for (const SpectrumPoint& p : points) {
        out.emplace_back(p.X, p.Y);
    }
    return out;
}

// All complete pairs the file-number reader yields before the end: the loader's contract
// built from the shared reader, one number at a time.
std::optional<Points> ByFileNumberReader(std::string_view text) {
    try {
        text::FileNumberReader reader(text);
        std::vector<double> numbers;
        // Each pass reads one number and then decides whether the bytes it consumed held a real
        // run, so a read that crossed only separators, or stopped at the Ctrl+Z byte (26), adds
        // nothing.
        while (!reader.AtEnd()) {
            const std::size_t before = reader.Position();
            const double value = reader.ReadNumber();
            bool passedRun = false;
            // Scans from the old to the new position and stops at Ctrl+Z; any byte above 32 before
            // it marks a run, so a control byte such as 0x01 or 0x1f never counts but 0x7f does.
            for (std::size_t i = before; i < reader.Position() && i < text.size(); ++i) {
                if (text[i] == 26) {
                    break;
                }
                passedRun = passedRun || static_cast<unsigned char>(text[i]) > 32;
            }
            if (passedRun) {
                numbers.push_back(value);
            }
        }
        Points out;
        // Pairs numbers two at a time and drops an unpaired last one: "1 2 3" gives three numbers,
        // i stops at 2, and only (1, 2) is kept.
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
            out.emplace_back(numbers[i], numbers[i + 1]);
        }
        return out;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Treats parallelMinBytes SIZE_MAX as a threshold no text reaches and 0 as one every text reaches.
// The tests use these as the one-thread and two-thread parses.
std::optional<Points> Parsed(std::string_view text, std::size_t parallelMinBytes) {
    try {
        return Pairs(ParseTextSpectrum(text, parallelMinBytes));
    } catch (const Error& e) {
        // Besides mapping the failure to nullopt, requires the exact bare message, so any other
        // Error kind fails the case.
        EXPECT_STREQ(e.what(), "Invalid numeric input");
        return std::nullopt;
    }
}

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<Points> expected; // nullopt: "Invalid numeric input"
};

const std::vector<ParseCase>& ParseCases() {
    // Bytes 1 to 31 act as separators, while 0x7f ends the first control case with a run that is
    // no number. That case expects failure, and the next one parses as the single pair (1, 2).
    static const std::vector<ParseCase> cases = {
        {"three lines with final break", "500 10\n501 20\n502 30\n",
         Points{{500, 10}, {501, 20}, {502, 30}}},
        {"three lines without final break", "500 10\n501 20\n502 30",
         Points{{500, 10}, {501, 20}, {502, 30}}},
        {"CR LF and trailing blank lines", "500 10\r\n501 20\r\n\r\n  \r\n",
         Points{{500, 10}, {501, 20}}},
        {"pair across a line break, three on a line", "1\n2 3 4\t5\n6",
         Points{{1, 2}, {3, 4}, {5, 6}}},
        {"odd count, separator at end", "1 2 3\n", Points{{1, 2}}},
        {"odd count, no separator at end", "1 2 3", Points{{1, 2}}},
        {"signs, exponents, bare points", "+1.5 -2e3 .5 5. 1E-2 -.25",
         Points{{1.5, -2000}, {0.5, 5}, {0.01, -0.25}}},
        {"every control character separates", std::string("1\x01 2\x1f\x7f", 6), std::nullopt},
        {"control characters", std::string("1\x01\x02 2\x1f\x0b", 7), Points{{1, 2}}},
        {"Ctrl+Z ends the text", "1 2\n\x1a 3 4\n", Points{{1, 2}}},
        {"Ctrl+Z right after a number", "1 2\x1a 3 4", Points{{1, 2}}},
        {"Ctrl+Z late in the text", "1 2 3 4 5 6 7 8\n9 10\x1a 11 12",
         Points{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
        {"bad run after Ctrl+Z is never read", "1 2\x1a x", Points{{1, 2}}},
        {"long mantissas go the exact slow way", "3.14159265358979323846 12345678901234567\n",
         Points{{3.14159265358979323846, 12345678901234567.0}}},
        {"underflow reads as zero", "1e-400 -1e-400", Points{{0.0, -0.0}}},
        {"overflow", "1e400 1\n", std::nullopt},
        {"empty", "", Points{}},
        {"separators only", " \r\n\t \n", Points{}},
        {"decimal comma", "500 10\n50,1 2\n", std::nullopt},
        {"header word", "wavelength intensity\n500 10\n", std::nullopt},
        {"infinity", "500 inf\n", std::nullopt},
        {"nan", "nan 1\n", std::nullopt},
        {"plus then minus", "+-1 2", std::nullopt},
        {"lone sign", "1 -\n", std::nullopt},
        {"exponent without digits", "1e 2", std::nullopt},
        {"trailing junk in a run", "1 2x\n", std::nullopt},
        {"hexadecimal", "0x10 2", std::nullopt},
        {"bad run after a dangling number", "1 2 3 ?", std::nullopt},
        // Runs too long for the short path: the separator after the number is checked there too.
        {"long number runs into a sign", "12345678901234567890-5 1", std::nullopt},
        {"long number runs into a letter", "1 1.23456789012345678x\n", std::nullopt},
        {"long number runs into a second point", "1.2345678901234567.5 1", std::nullopt},
    };
    return cases;
}

class ParseTextSpectrumTable : public ::testing::TestWithParam<ParseCase> {};

// The two thresholds and the independent file-number reader must all reach the same result,
// whether that is points or a failure.
TEST_P(ParseTextSpectrumTable, OneThreadTwoThreadsAndTheFileNumberReaderAgree) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(Parsed(c.text, SIZE_MAX), c.expected);
    EXPECT_EQ(Parsed(c.text, 0), c.expected);
    EXPECT_EQ(ByFileNumberReader(c.text), c.expected);
}

// gtest parameter names allow only letters, digits and underscores, so "Ctrl+Z ends the text"
// becomes "Ctrl_Z_ends_the_text".
INSTANTIATE_TEST_SUITE_P(Cases, ParseTextSpectrumTable, ::testing::ValuesIn(ParseCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(ParseTextSpectrum, TwoThreadsKeepPairParityWhereverTheCutFalls) {
    // An odd number of numbers per line moves the pair boundary through the text, so some
    // cut lands inside a pair whatever the split point.
    std::mt19937 random(5);
    std::string text;
    std::vector<double> numbers;
    for (int line = 0; line < kestrane::testing::SanitizedScale(4000, 1000); ++line) {
        for (int i = 0; i < 3; ++i) {
            // Values are whole hundredths written by std::to_string with six decimals, for example
            // 1234.56 as "1234.560000". The text therefore parses back to the same double.
            const double v = std::uniform_int_distribution<int>(0, 999999)(random) / 100.0;
            numbers.push_back(v);
            text += std::to_string(v) + (i == 2 ? "\r\n" : " ");
        }
    }
    const auto single = Parsed(text, SIZE_MAX);
    // Prefixes of cut + 64 bytes, stepping by 997, end at many offsets inside numbers and pairs.
    // Each prefix must parse the same way with two threads as with one.
    for (std::size_t cut = 0; cut < text.size(); cut += 997) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Parsed(std::string_view(text).substr(0, cut + 64), 0),
                  Parsed(std::string_view(text).substr(0, cut + 64), SIZE_MAX));
    }
    ASSERT_TRUE(single.has_value());
    ASSERT_EQ(single->size(), numbers.size() / 2);
    // The last pair's Y is the last number when the count is even and the one before it when odd;
    // three numbers per line gives an even count for an even line total.
    EXPECT_EQ(single->back().second, numbers[numbers.size() - 1 - numbers.size() % 2]);
    EXPECT_EQ(Parsed(text, 0), single);
    // A loaded spectrum holds 16 bytes per point and no slack, whichever way it was parsed.
    for (std::size_t threshold : {std::size_t{0}, SIZE_MAX}) {
        const auto points = ParseTextSpectrum(text, threshold);
        // Checked for both thresholds, so neither parse leaves spare capacity in the returned
        // vector.
        EXPECT_EQ(points.capacity(), points.size());
    }
}

TEST(ParseTextSpectrum, ARunThatIsNoNumberIsPlacedInTheWholeText) {
    std::string text;
    for (int line = 1; line < 1500; ++line) {
        text += "500.25 10\r\n";
    }
    text += "501 50,1\r\n502 3\r\n";
    for (const std::size_t threshold : {std::size_t{0}, SIZE_MAX}) {
        try {
            ParseTextSpectrum(text, threshold);
            FAIL() << "no error";
        } catch (const text::NumberInputError& e) {
            EXPECT_EQ(text.substr(e.Offset, 4), "50,1");
            EXPECT_EQ(text::NumberInputMessage(e, text, "s.txt"),
                      "Invalid numeric input (файл \"s.txt\", строка 1500: \"50,1\")");
        }
    }
}

class TextSpectrumFiles : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so concurrent test processes and
    // tests never share files. TearDown deletes it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrane-text-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // Binary mode keeps CR LF and NUL bytes as written. The temporary stream is flushed and
        // closed at the end of this statement, before the path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
    Workspace ws_;
};

TEST_F(TextSpectrumFiles, WorkedExampleKeepsAllThreePointsWithOrWithoutFinalBreak) {
    // Both loads write to the same file name, so back() checks the spectrum the latest load
    // appended.
    for (const char* text : {"500 10\r\n501 20\r\n502 30\r\n", "500 10\r\n501 20\r\n502 30"}) {
        ASSERT_TRUE(LoadTextSpectrum(ws_, Write("s.txt", text)));
        EXPECT_EQ(Pairs(ws_.Spectra.back().Points), (Points{{500, 10}, {501, 20}, {502, 30}}));
    }
}

TEST_F(TextSpectrumFiles, AttachesTitledSortedRedSpectra) {
    // The file is unordered and has two points at X 501. The loaded points come out by ascending
    // X, with 20 before 21 as in the file.
    const auto path = Write("Проба 1.txt", "502 30\n501 20\n501 21\n500 10\n");
    ASSERT_TRUE(LoadTextSpectrum(ws_, path));
    // Loading the same path twice attaches a second spectrum with the same title and the next id,
    // 1.
    ASSERT_TRUE(LoadTextSpectrum(ws_, path));
    ASSERT_EQ(ws_.Spectra.size(), 2U);
    const Spectrum& first = ws_.Spectra[0];
    EXPECT_EQ(first.Title, "Проба 1.txt");
    EXPECT_EQ(first.Color, kColorRed);
    EXPECT_EQ(Pairs(first.Points), (Points{{500, 10}, {501, 20}, {501, 21}, {502, 30}}));
    EXPECT_EQ(ws_.Spectra[1].Title, "Проба 1.txt");
    EXPECT_EQ(ws_.Spectra[1].Id, 1);
}

TEST_F(TextSpectrumFiles, SeparatorOnlyAndEmptyFilesGiveAttachedEmptySpectra) {
    ASSERT_TRUE(LoadTextSpectrum(ws_, Write("blank.txt", " \r\n\r\n")));
    ASSERT_TRUE(LoadTextSpectrum(ws_, Write("empty.txt", "")));
    ASSERT_EQ(ws_.Spectra.size(), 2U);
    EXPECT_TRUE(ws_.Spectra[0].Points.empty());
    EXPECT_TRUE(ws_.Spectra[1].Points.empty());
}

// An absent file returns false instead of throwing, and leaves both the list and the id counter
// untouched.
TEST_F(TextSpectrumFiles, MissingFileChangesNothingSilently) {
    EXPECT_FALSE(LoadTextSpectrum(ws_, dir_ / "absent.txt"));
    EXPECT_TRUE(ws_.Spectra.empty());
    EXPECT_EQ(ws_.NextSpectrumId, 0);
}

TEST_F(TextSpectrumFiles, FailuresAttachNothingAndKeepEarlierSpectra) {
    ASSERT_TRUE(LoadTextSpectrum(ws_, Write("good.txt", "1 2\n")));
    try {
        LoadTextSpectrum(ws_, Write("comma.txt", "500 10\r\n501 20\r\n50,1 2\r\n"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid numeric input (файл \"comma.txt\", строка 3: \"50,1\")");
    }
    try {
        // A path that exists but is a directory throws an error naming that path.
        LoadTextSpectrum(ws_, dir_); // a folder exists but cannot be read as a file
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(dir_.string()), std::string::npos) << e.what();
    }
    ASSERT_EQ(ws_.Spectra.size(), 1U);
    EXPECT_EQ(ws_.Spectra[0].Title, "good.txt");
    // Only the successful load advanced the id counter; the two failed loads left it at 1.
    EXPECT_EQ(ws_.NextSpectrumId, 1);
}

} // namespace
TEST_F(TextSpectrumFiles, NulBytesAreNoTextSpectrum) {
    // "500 10" and CR LF in UTF-16LE: every character followed by a NUL.
    std::string utf16;
    for (const char c : std::string("500 10\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // The explicit length of 8 keeps the embedded zero bytes, which would otherwise end the
    // literal early.
    const std::string binary = std::string("SPCS\x01\x00\x00\x00", 8) + "500 10\n";
    // A lone NUL wherever the scan that counts the numbers meets it: deep in a text long
    // enough for two threads, in the last bytes, after the Ctrl+Z that ends the text, and
    // after a run that is no number.
    std::string longText;
    // Grows the text until it holds at least 3 << 20 bytes (3145728), which is long enough for the
    // two-thread path.
    for (int i = 0; longText.size() < (std::size_t{3} << 20); ++i) {
        longText += std::to_string(200 + i) + ".25 " + std::to_string(i % 977) + "\r\n";
    }
    std::string deep = longText;
    deep[deep.size() / 3 + 5] = '\0';
    std::string last = longText;
    // size - 3 lands on the last digit of the final number, just before its CR LF.
    last[last.size() - 3] = '\0';
    // The NUL comes after Ctrl+Z and 40 spaces, so it must still be rejected even though parsing
    // ends before it.
    const std::string afterEnd = "500 10\r\n\x1a" + std::string(40, ' ') + '\0';
    // std::string(1, '\0') is needed here because a "\0" inside a literal would end it.
    const std::string afterBadRun = "500 10\r\nabc 1\r\n" + std::string(1, '\0') + "\r\n";
    for (const auto& [name, bytes] :
         {std::pair{"utf16.txt", utf16}, std::pair{"bin.txt", binary}, std::pair{"deep.txt", deep},
          std::pair{"last.txt", last}, std::pair{"after_end.txt", afterEnd},
          std::pair{"after_bad_run.txt", afterBadRun}}) {
        try {
            LoadTextSpectrum(ws_, Write(name, bytes));
            FAIL() << name;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("не является текстовым спектром"),
                      std::string::npos)
                << e.what();
        }
    }
    // None of the six rejected files attached a spectrum.
    EXPECT_TRUE(ws_.Spectra.empty());
}

} // namespace kestrane
