// kestrane-batch end to end on the example probe sweeps: the filtered file, the fit titles,
// the exports with both suffixes, trimming and the electron temperature of the mirrored
// second derivative.
#include "batch_runner.h"

#include "iv/iv_text.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;

namespace kestrane::clitest {
namespace {

struct XY {
    double X;
    double Y;
};

std::vector<XY> ReadExport(const fs::path& file) {
    std::vector<XY> points;
    for (const std::string& line : Lines(ReadBytes(file))) {
        const auto comma = line.find(',');
        points.push_back({std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1))});
    }
    return points;
}

// The electron temperature: for a Maxwellian the mirrored second derivative falls as
// exp(-eps / Te), so -1 / (slope of ln Y against eps).
double ElectronTemperature(const std::vector<XY>& points, double lo, double hi) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const XY& p : points) {
        if (p.X >= lo && p.X <= hi && p.Y > 0) {
            const double y = std::log(p.Y);
            n += 1;
            sx += p.X;
            sy += y;
            sxx += p.X * p.X;
            sxy += p.X * y;
        }
    }
    return -(n * sxx - sx * sx) / (n * sxy - sx * sy);
}

class BatchIV : public ::testing::TestWithParam<const char*> {};

TEST_P(BatchIV, MirroredSecondDerivativeGivesTheElectronTemperature) {
    ScratchFolder folder;
    fs::create_directory(folder / "out");
    const std::string raw = GetParam();
    const std::string stem = raw.substr(0, raw.size() - 4);
    const BatchResult r =
        folder.Run({"-q", "iv-process", raw, "iv-diff2", "iv-mirror", "iv-save-svd", "out"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, "");

    // The filtered file holds the rising sweep as the core extracts it.
    const std::string filtered = ReadBytes(folder / (stem + " - filtered.csv"));
    EXPECT_EQ(filtered, iv::FilteredFileText(iv::ExtractSweep(ReadBytes(folder / raw), '.')));
    EXPECT_EQ(filtered.rfind("CH1,CH2\r\n", 0), 0U);

    const std::vector<XY> mirrored = ReadExport(folder / "out" / (stem + "_SVD.csv"));
    ASSERT_GT(mirrored.size(), 1000U);
    // The sweep starts at -4 V; the mirror point is the plasma potential, 5 V.
    EXPECT_NEAR(mirrored.back().X - 4.0, 5.0, 0.02);
    // Fit beyond the filter's half window (1.25 V) from the junction: Te = 2 eV.
    EXPECT_NEAR(ElectronTemperature(mirrored, 2.0, 8.0), 2.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, BatchIV, ::testing::Values("probe_1.csv", "probe_2.csv"));

TEST(BatchIVCommands, FitTrimCompareAndBothSuffixes) {
    ScratchFolder folder;
    fs::create_directory(folder / "out");
    const BatchResult r =
        folder.Run({"-q", "iv-process", "probe_1.csv", "iv-fit", "iv-save-ch", "out", "iv-clear",
                    "iv-add", "probe_1 - filtered.csv", "iv-diff2", "iv-mirror", "iv-trim", "8",
                    "2", "iv-compare", "iv-save-svd", "out"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // One fit line, its title printed and used as its export's name.
    const std::vector<std::string> out = Lines(r.Out);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].rfind("y=Ax+B; A= ", 0), 0U) << out[0];
    EXPECT_TRUE(fs::exists(folder / "out" / (out[0] + "_CH.csv")));
    EXPECT_EQ(ReadExport(folder / "out" / "probe_1_CH.csv").size(), 2999U);

    // Trimmed to eps 2 … 8, then laid over the reference: shifted to start at its first X, 9,
    // and scaled to its largest Y, 9.32.
    const std::vector<XY> compared = ReadExport(folder / "out" / "probe_1 - filtered_SVD.csv");
    ASSERT_FALSE(compared.empty());
    double maxY = 0;
    for (const XY& p : compared) {
        maxY = std::max(maxY, p.Y);
    }
    EXPECT_EQ(compared.front().X, 9);
    EXPECT_NEAR(compared.back().X, 9 + 6, 0.01);
    EXPECT_NEAR(maxY, 9.32, 1e-5);
    EXPECT_EQ(ReadExport(folder / "out" / "Theory_SVD.csv").size(), 33U);
}

TEST(BatchIVCommands, OutOfOrderProcessingFails) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"iv-process", "probe_1.csv", "iv-mirror"},
         "iv-mirror: развернуть можно только вторую производную"},
        {{"iv-process", "probe_1.csv", "iv-diff2", "iv-compare"},
         "iv-compare: сравнить можно только развёрнутую кривую"},
        {{"iv-fit"}, "iv-fit: на графике ВАХ нет кривых"},
        {{"iv-process", "probe_1.csv", "iv-save-ch", "nowhere"}, "nowhere: no such folder"},
        {{"iv-process", "band_1.txt"}, "iv-process band_1.txt: Файл \"band_1.txt\", строка 2: '"},
        {{"iv-add", "band.spectrs"}, "iv-add band.spectrs: Файл \"band.spectrs\", строка "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const BatchResult r = folder.Run(args);
        EXPECT_EQ(r.Exit, 1) << c.message;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
        // A binary file's bytes come as a short, escaped excerpt, never raw.
        EXPECT_LT(r.Err.size(), 300U) << r.Err;
        EXPECT_EQ(r.Err.find('\0'), std::string::npos);
    }
}

} // namespace
} // namespace kestrane::clitest
