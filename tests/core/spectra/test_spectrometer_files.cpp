// Spectrometer files: the three real files pinned (shape, wavelength range, sums, frame
// times), the choice by content, the refusals that say where and why, and the formats without
// a real sample here on small fixtures written from their published descriptions.
#include "error.h"
#include "spectra/formats/avantes.h"
#include "spectra/formats/delimited_text.h"
#include "spectra/formats/jcamp_dx.h"
#include "spectra/formats/princeton_spe.h"
#include "spectra/formats/spectrum_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kestrane;
using namespace kestrane::spectra;

const fs::path kData = fs::path(KESTRANE_TEST_DATA) / "spectrometer";

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

SpectrumFileRead ReadByContent(const std::string& bytes, const std::string& name) {
    const SpectrumFileFormat* format = RecognizeSpectrumFile(bytes.substr(0, kSniffBytes));
    if (format == nullptr) {
        throw Error(name + ": not recognised");
    }
    SpectrumFileRead read = format->Read(bytes, name, {});
    read.Format = format->Name();
    return read;
}

// What the message of a refusal must hold.
void ExpectRefused(const std::function<void()>& read, const std::vector<std::string>& parts) {
    try {
        read();
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        for (const std::string& part : parts) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                << e.what() << "\n  lacks: " << part;
        }
    }
}

struct RealFile {
    const char* Name;
    const char* Format;
    std::size_t Spectra;
    std::size_t Points;
    double MinX, MaxX;
    double Sum;      // of every intensity of every spectrum
    double FirstSum; // of the first spectrum
    const char* FirstStamp;
};

class RealFiles : public ::testing::TestWithParam<RealFile> {};

// Sums are of float32 samples (SIF, RAW8) or integers (Horiba): exact in double.
TEST_P(RealFiles, ShapeRangeAndSumsArePinned) {
    const RealFile& f = GetParam();
    const std::string bytes = FileText(kData / f.Name);
    const SpectrumFileRead read = ReadByContent(bytes, f.Name);
    EXPECT_EQ(read.Format, f.Format);
    ASSERT_EQ(read.Spectra.size(), f.Spectra);
    double sum = 0;
    for (const FileSpectrum& s : read.Spectra) {
        ASSERT_EQ(s.Points.size(), f.Points);
        for (const SpectrumPoint& p : s.Points) {
            sum += p.Y;
        }
    }
    EXPECT_NEAR(sum, f.Sum, 1e-6 * std::fabs(f.Sum));
    double first = 0;
    double lo = INFINITY, hi = -INFINITY;
    for (const SpectrumPoint& p : read.Spectra[0].Points) {
        first += p.Y;
        lo = std::min(lo, p.X);
        hi = std::max(hi, p.X);
    }
    EXPECT_NEAR(first, f.FirstSum, 1e-6 * std::fabs(f.FirstSum));
    EXPECT_NEAR(lo, f.MinX, 1e-4);
    EXPECT_NEAR(hi, f.MaxX, 1e-4);
    ASSERT_TRUE(read.Spectra[0].Stamp.has_value());
    EXPECT_EQ(read.Spectra[0].Stamp->IsoText(), f.FirstStamp);
}

// The figures agree with those the source repository's own tests pin for these files
// (wavelength min/max, and for the SIF the mean 19029.64 of all samples).
INSTANTIATE_TEST_SUITE_P(
    Spectrometer, RealFiles,
    ::testing::Values(RealFile{"Andor_kinetic.sif", "Andor SIF", 100, 1024, 452.4057104,
                               521.4877118, 1948635144.0, 35581098.0, "2020-06-10T10:00:21"},
                      RealFile{"Horiba.txt", "Horiba text", 300, 2048, 190.037, 884.273,
                               2889938911.0, 135913351.0, "2025-07-02T10:33:54.100"},
                      RealFile{"avasoft8_demo.RAW8", "Avantes RAW8", 1, 1615, 174.029, 1100.3231,
                               2866995.331932068, 2866995.331932068, "2025-08-01T13:32:00"}),
    [](const auto& info) {
        std::string name = info.param.Name;
        return name.substr(0, name.find('.'));
    });

TEST(RealFileDetails, SifFramesAreOrderedAndTheLastIsEmpty) {
    const SpectrumFileRead read =
        ReadByContent(FileText(kData / "Andor_kinetic.sif"), "Andor_kinetic.sif");
    EXPECT_EQ(read.Spectra[0].Title, "Andor_kinetic.sif #1");
    EXPECT_EQ(read.Spectra[99].Title, "Andor_kinetic.sif #100");
    double last = 0;
    for (const SpectrumPoint& p : read.Spectra[99].Points) {
        last += p.Y;
    }
    EXPECT_EQ(last, 0.0);
    // Pixel 1 is the polynomial's argument 1: c0 + c1 + c2 + c3.
    EXPECT_NEAR(read.Spectra[0].Points[0].X,
                452.337739116299 + 0.0679716588296331 - 3.63415075984602e-07 - 6.69971597833296e-11,
                1e-12);
}

TEST(RealFileDetails, HoribaFramesAreTimedByTheTranscript) {
    const SpectrumFileRead read = ReadByContent(FileText(kData / "Horiba.txt"), "Horiba.txt");
    ASSERT_TRUE(read.Spectra[299].Stamp);
    // "[29999.93] Iteration: 300": 29.99993 s after 10:33:54.
    EXPECT_EQ(read.Spectra[299].Stamp->IsoText(), "2025-07-02T10:34:23.999");
    EXPECT_NEAR(read.Spectra[299].Stamp->SecondsOfEpoch() - read.Spectra[0].Stamp->SecondsOfEpoch(),
                (29999.93 - 100.22) / 1000, 1e-4);
    EXPECT_EQ(read.Spectra[0].Points[0].Y, 66558); // the first raw row, first pixel
}

// The rows share one buffer of the file's values; an axis that runs down leaves plain points
// for the spectrum to sort. Both read the same pairs, and a spectrum kept alone stays whole.
TEST(HoribaRows, KeptInOneBufferOrPlainWhenTheAxisFalls) {
    for (const bool rising : {true, false}) {
        const std::string axis = rising ? "500.5\t501.25\t502\n" : "502\t501.25\t500.5\n";
        const std::string text = "Number of Pixels: 3\nHRes Wavelength:\n" + axis +
                                 "Raw Intensity:\n1\t2\t3\n4.5\t-5\t6e3\n7\t8\t9\n\n";
        SharedPoints<SpectrumPoint> alone;
        {
            const SpectrumFileRead read = ReadByContent(text, "rows.txt");
            ASSERT_EQ(read.Spectra.size(), 3U);
            EXPECT_EQ(read.Spectra[1].Points.Source() != nullptr, rising) << rising;
            alone = read.Spectra[1].Points;
        }
        const double xs[] = {500.5, 501.25, 502};
        const double ys[] = {4.5, -5, 6e3};
        ASSERT_EQ(alone.size(), 3U);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(alone[i].X, rising ? xs[i] : xs[2 - i]) << rising << " " << i;
            EXPECT_EQ(alone[i].Y, ys[i]) << rising << " " << i;
        }
    }
}

// A wrong extension changes nothing: the content decides.
TEST(ChoiceByContent, NamesDoNotDecide) {
    for (const char* name : {"Andor_kinetic.sif", "Horiba.txt", "avasoft8_demo.RAW8"}) {
        const std::string bytes = FileText(kData / name);
        const SpectrumFileFormat* format = RecognizeSpectrumFile(bytes.substr(0, kSniffBytes));
        ASSERT_NE(format, nullptr) << name;
        const fs::path renamed =
            fs::temp_directory_path() / (std::string("kestrane_") + name + ".dat");
        fs::copy_file(kData / name, renamed, fs::copy_options::overwrite_existing);
        EXPECT_EQ(ReadSpectrumFileWith(*format, renamed).Spectra.size(),
                  ReadByContent(bytes, name).Spectra.size());
        fs::remove(renamed);
    }
    // Plain two-column text and a container are nobody's: the dialog's type decides for them.
    EXPECT_EQ(RecognizeSpectrumFile("400.0 10\r\n400.5 30\r\n"), nullptr);
    EXPECT_EQ(RecognizeSpectrumFile(std::string("SPCS\x01\0\0\0", 8)), nullptr);
    EXPECT_EQ(RecognizeSpectrumFile(""), nullptr);
}

struct Cut {
    const char* Name;
    std::size_t Keep; // bytes kept
    std::vector<std::string> Parts;
};

class TruncatedFiles : public ::testing::TestWithParam<Cut> {};

TEST_P(TruncatedFiles, AreRefusedWithFileOffsetAndCause) {
    const Cut& c = GetParam();
    const std::string bytes = FileText(kData / c.Name).substr(0, c.Keep);
    ExpectRefused([&] { ReadByContent(bytes, c.Name); }, c.Parts);
}

INSTANTIATE_TEST_SUITE_P(
    Spectrometer, TruncatedFiles,
    ::testing::Values(
        Cut{"Andor_kinetic.sif",
            400000,
            {"Andor_kinetic.sif: Andor SIF, offset 400000", "ends inside the frames",
             "413624 bytes"}},
        Cut{"Andor_kinetic.sif", 2000, {"Andor SIF, offset", "no axis labels"}},
        Cut{"avasoft8_demo.RAW8", 300, {"Avantes RAW8, offset 0", "ends inside the header"}},
        Cut{"avasoft8_demo.RAW8", 20000, {"Avantes RAW8, offset 328", "the pixel vectors"}},
        Cut{"Horiba.txt", 60000, {"Horiba text, line 24", "1015 values for 2048"}}));

// A SIF header's frame count times its image length may exceed a 64-bit integer (each number
// alone is read up to 9e15): refused as the structure it describes, not multiplied.
TEST(SifHeader, AnOverflowingImageStructureIsRefused) {
    std::string bytes = FileText(kData / "Andor_kinetic.sif");
    const std::string structure = "65541 1 1024 1024 1 100 1 102400 1024";
    const std::size_t at = bytes.find(structure);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, structure.size(), "65541 1 1024 1024 1 999999 1 102400 999999999999100");
    ExpectRefused([&] { ReadByContent(bytes, "huge.sif"); }, {"impossible image structure"});
}

// Any cut of the binary files, anywhere: refused or read, never a read out of bounds (the
// fuzz targets do the same under the sanitizers).
TEST(TruncatedFiles, EveryCutOfTheBinaryFilesIsSafe) {
    for (const char* name : {"Andor_kinetic.sif", "avasoft8_demo.RAW8"}) {
        const std::string bytes = FileText(kData / name);
        for (std::size_t keep = 0; keep < bytes.size(); keep += 997) {
            const std::string part = bytes.substr(0, keep);
            try {
                ReadByContent(part, name);
            } catch (const Error&) {
            }
        }
    }
}

// --- Princeton SPE, fixtures written from the maker's published header offsets and footer.

template <typename T> void Put(std::string& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

std::string SpeHeader(std::uint16_t xdim, std::uint16_t ydim, std::int32_t frames,
                      std::int16_t type, float version) {
    std::string b(kSpeHeaderBytes, '\0');
    Put(b, 42, xdim);
    Put(b, 108, type);
    Put(b, 656, ydim);
    Put(b, 1446, frames);
    Put(b, 1992, version);
    Put(b, 4098, std::uint16_t{0x5555});
    return b;
}

TEST(PrincetonSpe, Version2FramesWithTheHeaderPolynomial) {
    // Written from the description, not by WinSpec: 3 pixels, 2 frames of uint16.
    std::string b = SpeHeader(3, 1, 2, 3, 2.5F);
    Put(b, 3101, std::uint8_t{2});
    Put(b, 3263, 400.0);
    Put(b, 3271, 0.5);
    Put(b, 3279, 0.01);
    for (std::uint16_t v : {10, 20, 30, 40, 50, 65535}) {
        b.append(reinterpret_cast<const char*>(&v), 2);
    }
    const SpectrumFileRead read = ReadByContent(b, "scan.spe");
    EXPECT_EQ(read.Format, "Princeton SPE");
    ASSERT_EQ(read.Spectra.size(), 2U);
    // Pixels count from 1: 400 + 0.5 p + 0.01 p².
    EXPECT_DOUBLE_EQ(read.Spectra[0].Points[0].X, 400.51);
    EXPECT_DOUBLE_EQ(read.Spectra[0].Points[2].X, 401.59);
    EXPECT_EQ(read.Spectra[1].Points[2].Y, 65535);
    EXPECT_EQ(read.Spectra[1].Title, "scan.spe #2");
}

TEST(PrincetonSpe, Version3WavelengthsComeFromTheXmlFooter) {
    std::string b = SpeHeader(4, 1, 1, 0, 3.0F);
    for (float v : {1.5F, 2.5F, -3.0F, 4.0F}) {
        b.append(reinterpret_cast<const char*>(&v), 4);
    }
    Put(b, 678, static_cast<std::uint64_t>(b.size()));
    b += "<SpeFormat><Calibrations><WavelengthMapping><Wavelength xml:space=\"preserve\">"
         "500.1,500.2,500.3,500.4</Wavelength></WavelengthMapping></Calibrations></SpeFormat>";
    const SpectrumFileRead read = ReadByContent(b, "scan.spe");
    ASSERT_EQ(read.Spectra.size(), 1U);
    EXPECT_EQ(read.Spectra[0].Points[3].X, 500.4);
    EXPECT_EQ(read.Spectra[0].Points[2].Y, -3.0);

    std::string wrongCount = b;
    wrongCount.replace(wrongCount.find("500.4"), 5, "500.4,500.5");
    ExpectRefused([&] { ReadByContent(wrongCount, "scan.spe"); },
                  {"Princeton SPE, offset 4116", "5 wavelengths for 4 pixels"});
    std::string badOffset = b;
    Put(badOffset, 678, std::uint64_t{1} << 40);
    ExpectRefused([&] { ReadByContent(badOffset, "scan.spe"); }, {"offset 678", "XML footer"});
}

// --- Frames left in the file's bytes.

// Read from a file, SIF and SPE frames stay in the bytes read (decoded where read) when their
// wavelengths are in reading order; every point is the one the reader decodes from bytes
// alone. A descending axis is decoded at once, so the workspace sorts it as before.
struct KeptFrameCase {
    const char* Name;
    std::string Bytes;
    bool Kept;
};

std::string SpeFrames(std::int16_t type, std::size_t valueBytes, double slope) {
    std::string b = SpeHeader(5, 2, 3, type, 2.5F);
    Put(b, 3101, std::uint8_t{1});
    Put(b, 3263, 400.0);
    Put(b, 3271, slope);
    for (std::size_t i = 0; i < 5 * 2 * 3 * valueBytes; ++i) {
        b.push_back(static_cast<char>((i * 37 + 11) % 251)); // every byte pattern differs
    }
    return b;
}

class KeptFrames : public ::testing::TestWithParam<KeptFrameCase> {};

TEST_P(KeptFrames, ReadAsTheBytesDecode) {
    const KeptFrameCase& c = GetParam();
    const fs::path path = fs::temp_directory_path() /
                          (std::string("kestrane-kept-") + c.Name + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << c.Bytes;
    const SpectrumFileFormat* format = RecognizeSpectrumFile(c.Bytes.substr(0, kSniffBytes));
    ASSERT_NE(format, nullptr);
    const SpectrumFileRead kept = ReadSpectrumFileWith(*format, path);
    fs::remove(path);
    const SpectrumFileRead plain = format->Read(c.Bytes, path.string(), {});
    ASSERT_EQ(kept.Spectra.size(), plain.Spectra.size());
    for (std::size_t s = 0; s < kept.Spectra.size(); ++s) {
        const SharedPoints<SpectrumPoint>& k = kept.Spectra[s].Points;
        EXPECT_EQ(k.Source() != nullptr, c.Kept);
        EXPECT_EQ(plain.Spectra[s].Points.Source(), nullptr);
        ASSERT_EQ(k.size(), plain.Spectra[s].Points.size());
        for (std::size_t i = 0; i < k.size(); ++i) {
            EXPECT_EQ(k.Point(i).X, plain.Spectra[s].Points[i].X) << s << " " << i;
            // Compared as bits: a NaN sample of the file must come out the same NaN.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(k.Point(i).Y),
                      std::bit_cast<std::uint64_t>(plain.Spectra[s].Points[i].Y));
        }
        EXPECT_EQ(k.Get().size(), k.size());
        for (std::size_t i = 0; i < k.size(); ++i) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(k[i].Y),
                      std::bit_cast<std::uint64_t>(k.Point(i).Y));
        }
    }
    // The frames share one set of rows: a spectrum kept after the rest of the read is gone
    // still reads its own frame.
    SharedPoints<SpectrumPoint> alone;
    {
        std::ofstream(path, std::ios::binary) << c.Bytes;
        const SpectrumFileRead again = ReadSpectrumFileWith(*format, path);
        fs::remove(path);
        alone = again.Spectra.back().Points;
    }
    const SharedPoints<SpectrumPoint>& last = plain.Spectra.back().Points;
    ASSERT_EQ(alone.size(), last.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(alone.Point(i).Y),
                  std::bit_cast<std::uint64_t>(last[i].Y));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptFrames,
    ::testing::Values(KeptFrameCase{"Sif", FileText(kData / "Andor_kinetic.sif"), true},
                      KeptFrameCase{"SpeFloat32", SpeFrames(0, 4, 0.5), true},
                      KeptFrameCase{"SpeInt32", SpeFrames(1, 4, 0.5), true},
                      KeptFrameCase{"SpeInt16", SpeFrames(2, 2, 0.5), true},
                      KeptFrameCase{"SpeUInt16", SpeFrames(3, 2, 0.5), true},
                      KeptFrameCase{"SpeFloat64", SpeFrames(5, 8, 0.5), true},
                      KeptFrameCase{"SpeUInt8", SpeFrames(6, 1, 0.5), true},
                      KeptFrameCase{"SpeUInt32", SpeFrames(8, 4, 0.5), true},
                      KeptFrameCase{"SpeDescending", SpeFrames(0, 4, -0.5), false}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- JCAMP-DX, fixtures written after the published 4.24 description.

// One spectrum, Y = 100, 105, 103, 103, 103, 90, -5, -5 at X = 400 … 407, in each form.
struct JcampCase {
    const char* Name;
    const char* Table;
};

class JcampForms : public ::testing::TestWithParam<JcampCase> {};

TEST_P(JcampForms, AllFormsGiveTheSameSpectrum) {
    const std::string file = std::string("##TITLE=lamp\r\n##JCAMP-DX=4.24\r\n"
                                         "##XUNITS=NANOMETERS\r\n##YFACTOR=0.5\r\n"
                                         "##FIRSTX=400\r\n##LASTX=407\r\n##NPOINTS=8\r\n") +
                             GetParam().Table + "##END=\r\n";
    const SpectrumFileRead read = ReadByContent(file, "lamp.jdx");
    ASSERT_EQ(read.Spectra.size(), 1U);
    const std::vector<double> y = {100, 105, 103, 103, 103, 90, -5, -5};
    ASSERT_EQ(read.Spectra[0].Points.size(), y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        EXPECT_DOUBLE_EQ(read.Spectra[0].Points[i].X, 400.0 + static_cast<double>(i));
        EXPECT_DOUBLE_EQ(read.Spectra[0].Points[i].Y, y[i]) << i;
    }
    EXPECT_EQ(read.Spectra[0].Title, "lamp.jdx: lamp");
}

INSTANTIATE_TEST_SUITE_P(
    Jcamp, JcampForms,
    ::testing::Values(
        JcampCase{"Affn", "##XYDATA=(X++(Y..Y))\r\n400 200 210 206 206\r\n404 206 180 -10 -10\r\n"},
        JcampCase{"Sqz", "##XYDATA=(X++(Y..Y))\r\n400B00B10B06B06\r\n404B06A80a0a0\r\n"},
        // DIF with DUP, and the Y check value opening the second line.
        JcampCase{"DifDup", "##XYDATA=(X++(Y..Y))\r\n400B00J0m%T\r\n404B06k6j90%\r\n"},
        JcampCase{"Points", "##XYPOINTS=(XY..XY)\r\n400,200; 401,210; 402,206\r\n"
                            "403,206 404,206 405,180\r\n406,-10; 407,-10\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Jcamp, BrokenTablesAreRefusedWithTheLine) {
    const std::string head =
        "##TITLE=x\n##FIRSTX=1\n##LASTX=3\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n";
    ExpectRefused([&] { ReadByContent(head + "1 5 6 7 8\n##END=\n", "x.dx"); },
                  {"x.dx: JCAMP-DX, line 5", "NPOINTS says 3, the table holds 4"});
    ExpectRefused([&] { ReadByContent(head + "1 5 6 #\n##END=\n", "x.dx"); },
                  {"line 6", "unexpected character \"#\""});
    ExpectRefused([&] { ReadByContent(head + "1 5J2\n2 8J1\n##END=\n", "x.dx"); },
                  {"line 7", "Y check value"});
}

TEST(Jcamp, AsdfDecodesEveryDigitLetter) {
    std::vector<double> v;
    bool dif = false;
    EXPECT_EQ(DecodeAsdfLine("@ABCDEFGHI", v, dif), "");
    EXPECT_EQ(v, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    v.clear();
    EXPECT_EQ(DecodeAsdfLine("A%JKLMNOPQRjklmnopqr", v, dif), "");
    EXPECT_EQ(v.back(), 1.0);
    EXPECT_TRUE(dif);
    v.clear();
    EXPECT_EQ(DecodeAsdfLine("1.5E+02 a1 e2 1e-1", v, dif), "");
    EXPECT_EQ(v, (std::vector<double>{150, -11, -52, 0.1}));
    v.clear();
    EXPECT_EQ(DecodeAsdfLine("A J s", v, dif), "");
    EXPECT_EQ(v.size(), 10U); // 1, then +1 nine times
    EXPECT_EQ(v.back(), 10.0);
}

// --- Text exports.

TEST(OceanText, HeaderDateAndDataBetweenTheMarks) {
    // OceanView's "Tab delimited with header", as its manual shows it.
    const std::string file = "Data from lamp.txt Node\r\n\r\nDate: Thu Jan 22 10:31:15 CET 2015\r\n"
                             "Integration Time (sec): 1.000000E-1\r\n"
                             "Number of Pixels in Spectrum: 3\r\n"
                             ">>>>>Begin Spectral Data<<<<<\r\n"
                             "177,38\t-0,84\r\n177,60\t12,5\r\n177,82\t3\r\n"
                             ">>>>>End Spectral Data<<<<<\r\n";
    const SpectrumFileRead read = ReadByContent(file, "lamp.txt");
    EXPECT_EQ(read.Format, "Ocean Optics text");
    ASSERT_EQ(read.Spectra.size(), 1U);
    ASSERT_EQ(read.Spectra[0].Points.size(), 3U);
    EXPECT_EQ(read.Spectra[0].Points[1].X, 177.60);
    EXPECT_EQ(read.Spectra[0].Points[0].Y, -0.84);
    EXPECT_EQ(read.Spectra[0].Stamp->IsoText(), "2015-01-22T10:31:15");
    ExpectRefused(
        [&] { ReadByContent(">>>>>Begin Spectral Data<<<<<\n1.0\t2.0\n1.5\tx\n", "lamp.txt"); },
        {"lamp.txt: Ocean Optics text, line 3", "\"1.5\tx\""});
}

TEST(AvaSoftText, SampleColumnWithDecimalComma) {
    // AvaSoft 8 "Export to ASCII" in a Russian locale.
    const std::string file = "AvaSoft 8\r\nIntegration time [ms]: 1,05\r\n"
                             "Wave   ;Sample   ;Dark     ;Reference\r\n"
                             "[nm]   ;[counts] ;[counts] ;[counts]\r\n\r\n"
                             "174,029;  109,567;   10,000;   0,000\r\n"
                             "174,632;  109,689;   10,000;   0,000\r\n";
    const SpectrumFileRead read = ReadByContent(file, "demo.txt");
    EXPECT_EQ(read.Format, "AvaSoft text");
    ASSERT_EQ(read.Spectra[0].Points.size(), 2U);
    EXPECT_EQ(read.Spectra[0].Points[1].X, 174.632);
    EXPECT_EQ(read.Spectra[0].Points[1].Y, 109.689);
}

// --- Delimited text: what is inferred, and the column chosen.

struct DelimitedCase {
    const char* Name;
    const char* Text;
    int Column;
    std::size_t Spectra;
    double LastX, LastY; // of the last spectrum's last point
    const char* Note;    // a part of the first note
};

class Delimited : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(Delimited, InfersSeparatorDecimalAndHeader) {
    const DelimitedCase& c = GetParam();
    ReadOptions options;
    options.Column = c.Column;
    const SpectrumFileRead read = DelimitedTextFormat().Read(c.Text, "t.csv", options);
    ASSERT_EQ(read.Spectra.size(), c.Spectra);
    EXPECT_EQ(read.Spectra.back().Points.back().X, c.LastX);
    EXPECT_EQ(read.Spectra.back().Points.back().Y, c.LastY);
    ASSERT_FALSE(read.Notes.empty());
    EXPECT_NE(read.Notes[0].find(c.Note), std::string::npos) << read.Notes[0];
}

INSTANTIATE_TEST_SUITE_P(
    Text, Delimited,
    ::testing::Values(
        DelimitedCase{"SemicolonDecimalComma", "nm;a;b\n400,5;1,25;3\n401,0;2;4,5\n", 0, 2, 401.0,
                      4.5, "separator semicolon, decimal mark \",\", 1 header lines, 3 columns"},
        DelimitedCase{"ChosenColumn", "nm;a;b\n400,5;1,25;3\n401,0;2;4,5\n", 2, 1, 401.0, 2,
                      "column 2 the spectrum"},
        DelimitedCase{"Tab", "# lamp\nwl\tI\n300.1\t5\n300.2\t6\n", 0, 1, 300.2, 6,
                      "separator tab, decimal mark \".\", 2 header lines"},
        DelimitedCase{"CommaPoint", "x,y1,y2\r\n1.5,2,3\r\n2.5,4,5\r\n", 3, 1, 2.5, 5,
                      "separator comma"},
        DelimitedCase{"BlanksDecimalComma", "Длина волны  Интенсивность\n1,5 2,5\n3,5 4,5\n", 0, 1,
                      3.5, 4.5, "separator blanks, decimal mark \",\""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DelimitedRefusals, SayTheLineAndTheCause) {
    const auto read = [](const std::string& text, int column = 0) {
        ReadOptions options;
        options.Column = column;
        DelimitedTextFormat().Read(text, "t.csv", options);
    };
    ExpectRefused([&] { read("a;b\n1;2\n3;4\n5;x\n"); },
                  {"t.csv: delimited text, line 4", "\"x\" is not a number"});
    ExpectRefused([&] { read("1;2\n3;4\n5;6;7\n", 0); }, {"line 3", "3 fields"});
    ExpectRefused([&] { read("1;2\n3;4\n", 3); }, {"column 3", "2 to 2"});
    ExpectRefused([&] { read("no numbers here\n"); }, {"line 1", "no rows of two or more"});
}

} // namespace
