// band-fit over every spectrum of the workspace and band-results' CSV.
#include "bands/band_model.h"
#include "error.h"
#include "text/atomic_file.h"
#include "workspace/band_rows.h"
#include "workspace/command_table.h"
#include "workspace/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace kestrane::bands {
namespace {

// Builds a noisy N2CB spectrum on 1024 uniform samples from 320 to 340 nm: x[i] = 320 + 20·i/1023,
// so x[1023] = 340. Only Trot, the seed and the title vary between calls.
Spectrum Simulated(double trot, unsigned seed, const std::string& title) {
    std::vector<double> x(1024);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 320 + 20.0 * static_cast<double>(i) / 1023;
    }
    const BandModel model({ParseBandChoice("N2CB")}, x);
    BandParameters p;
    p.Trot = trot;
    p.Tvib = 5000;
    p.GaussFwhm = 0.1;
    p.Baseline0 = 20;
    p.Intensity = {5e5};
    const std::vector<double> y = model.Direct(p);
    std::mt19937 random(seed);
    // Gaussian noise of σ = 10 from a seeded mt19937, so a given seed always gives the same
    // spectrum.
    std::normal_distribution<double> noise(0, 10);
    std::vector<SpectrumPoint> points;
    for (std::size_t i = 0; i < x.size(); ++i) {
        points.push_back({x[i], y[i] + noise(random)});
    }
    Spectrum s;
    s.Title = title;
    s.SetPointsInReadingOrder(points);
    return s;
}

TEST(BandFitCommand, FitsEverySpectrumAndWritesTheTable) {
    Session session;
    session.Main.AttachSpectrum(Simulated(800, 1, "a"), kColorRed);
    session.Main.AttachSpectrum(Simulated(1600, 2, "b, hot"), kColorRed);
    QuietOutput out;
    // The range is given high first. The result below must still have From 320, and the CSV must
    // read 320,340.
    RunCommand(session, MakeCall("band-fit", {"N2CB", "340", "320"}), out);
    ASSERT_TRUE(session.BandFits);
    ASSERT_EQ(session.BandFits->size(), 2U);
    const auto& fits = *session.BandFits;
    ASSERT_TRUE(fits[0].Valid) << fits[0].Problem;
    // Both temperatures must come back within 2 %: 16 K of 800 and 32 K of 1600.
    EXPECT_NEAR(fits[0].Trot.Value, 800, 16);
    EXPECT_NEAR(fits[1].Trot.Value, 1600, 32);
    EXPECT_EQ(fits[1].Title, "b, hot");
    EXPECT_EQ(fits[0].From, 320);

    // The process id in the name keeps parallel test runs from sharing one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("kestrane_bands_" + std::to_string(::getpid()) + ".csv");
    RunCommand(session, MakeCall("band-results", {file.string()}), out);
    const std::string csv = text::ReadWholeFile(file);
    std::filesystem::remove(file);
    EXPECT_EQ(csv, FormatBandFitCsv(fits));
    EXPECT_TRUE(csv.starts_with("spectrum,band,from_nm,to_nm,Trot_K,Trot_sigma_K,"));
    // The title holds a comma, so the CSV quotes it. The row follows the header's CRLF.
    EXPECT_NE(csv.find("\r\n\"b, hot\",N2CB,320,340,"), std::string::npos);
    // Three '\n': the header and two rows, each line ending in one.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
}

TEST(BandFitCommand, ASpectrumOutsideTheRangeIsReportedNotThrown) {
    Session session;
    session.Main.AttachSpectrum(Simulated(800, 1, "a"), kColorRed);
    QuietOutput out;
    // 400–410 nm lies outside the 320–340 grid. The spectrum gets an invalid result with a problem
    // text instead of an exception.
    RunCommand(session, MakeCall("band-fit", {"N2CB", "400", "410"}), out);
    ASSERT_EQ(session.BandFits->size(), 1U);
    EXPECT_FALSE(session.BandFits->front().Valid);
    EXPECT_NE(session.BandFits->front().Problem.find("меньше 20 отсчётов"), std::string::npos);
    // Band "CO4P", by contrast, makes band-fit throw Error.
    EXPECT_THROW(RunCommand(session, MakeCall("band-fit", {"CO4P", "320", "340"}), out), Error);
}

// The model built for one call serves the next only for the same band on the same grid: a
// fit after another band, or on another range, is the fit a fresh session makes.
TEST(BandFitCommand, AKeptModelServesOnlyTheSameBandAndGrid) {
    // Each call gets a fresh session with the same spectrum. It runs the band-fit calls in order
    // and returns the first spectrum's result of the last call.
    const auto fitted = [](const std::vector<std::vector<std::string>>& calls) {
        Session session;
        session.Main.AttachSpectrum(Simulated(900, 3, "a"), kColorRed);
        QuietOutput out;
        for (const auto& words : calls) {
            RunCommand(session, MakeCall("band-fit", words), out);
        }
        return session.BandFits->front();
    };
    const std::vector<std::vector<std::string>> cases[] = {
        {{"N2CB", "320", "340"}, {"N2CB@vac", "320", "340"}},
        {{"N2CB", "320", "340"}, {"N2CB", "322", "338"}},
        {{"N2CB@vac", "320", "340"}, {"N2CB", "320", "340"}},
    };
    for (const auto& calls : cases) {
        const BandFitResult after = fitted(calls);
        const BandFitResult fresh = fitted({calls.back()});
        ASSERT_TRUE(fresh.Valid) << fresh.Problem;
        // Exact equality: whatever the earlier call kept must leave no trace in the later fit.
        EXPECT_EQ(after.Trot.Value, fresh.Trot.Value) << calls.back()[0] << " " << calls.back()[1];
        EXPECT_EQ(after.Trot.Sigma, fresh.Trot.Sigma);
        EXPECT_EQ(after.Band, fresh.Band);
    }
    // Free populations make another model on the same grid.
    const auto freeFit = [](bool fittedBefore) {
        Session session;
        session.Main.AttachSpectrum(Simulated(900, 3, "a"), kColorRed);
        QuietOutput out;
        if (fittedBefore) {
            RunCommand(session, MakeCall("band-fit", {"N2CB", "320", "340"}), out);
        }
        RunCommand(session, MakeCall("band-populations", {"free"}), out);
        RunCommand(session, MakeCall("band-fit", {"N2CB", "320", "340"}), out);
        return session.BandFits->front();
    };
    // A fit made before switching to free populations must not change the free fit that follows.
    const BandFitResult after = freeFit(true);
    EXPECT_FALSE(after.Tvib.Fitted);
    EXPECT_EQ(after.Trot.Value, freeFit(false).Trot.Value);
}

TEST(BandFitCommand, FreePopulationsAreASettingOfTheNextFits) {
    Session session;
    session.Main.AttachSpectrum(Simulated(1000, 3, "a"), kColorRed);
    QuietOutput out;
    RunCommand(session, MakeCall("band-populations", {"free"}), out);
    RunCommand(session, MakeCall("band-fit", {"N2CB", "320", "340"}), out);
    const BandFitResult& free = session.BandFits->front();
    ASSERT_TRUE(free.Valid) << free.Problem;
    EXPECT_FALSE(free.Tvib.Fitted);
    ASSERT_GE(free.Populations.size(), 3U);
    // A free-populations fit prints each level's share of the total. Level v'=1 shows as a
    // fraction below 1.
    EXPECT_NE(BandFitLine(free).find("\tN(v'=1)/ΣN 0."), std::string::npos);
    // Switching back to boltzmann fits Tvib again and leaves Populations empty.
    RunCommand(session, MakeCall("band-populations", {"boltzmann"}), out);
    RunCommand(session, MakeCall("band-fit", {"N2CB", "320", "340"}), out);
    EXPECT_TRUE(session.BandFits->front().Tvib.Fitted);
    EXPECT_TRUE(session.BandFits->front().Populations.empty());
    // Only the population modes shown here are taken. "fixed" throws Error.
    EXPECT_THROW(RunCommand(session, MakeCall("band-populations", {"fixed"}), out), Error);
}

// Stops the run once the first spectrum is fitted, as the cancel button would.
class CancelAfterFirst : public QuietOutput {
public:
    std::function<void(double)> Progress() override {
        // The first progress report, after the first spectrum, sets the flag. Cancelled then
        // reports true from that point on.
        return [this](double) { stopped_ = true; };
    }
    bool Cancelled() override { return stopped_; }

private:
    bool stopped_ = false;
};

TEST(BandFitCommand, ACancelledRunKeepsTheFitsBefore) {
    Session session;
    session.Main.AttachSpectrum(Simulated(800, 1, "a"), kColorRed);
    QuietOutput out;
    RunCommand(session, MakeCall("band-fit", {"N2CB", "320", "340"}), out);
    // The results of the completed run, to compare after the cancelled one.
    const auto before = session.BandFits;
    session.Main.AttachSpectrum(Simulated(1600, 2, "b"), kColorRed);
    CancelAfterFirst cancel;
    // The cancelled run throws and must leave BandFits as the earlier run left it. Its partial
    // results are not kept.
    EXPECT_THROW(RunCommand(session, MakeCall("band-fit", {"N2CB", "320", "330"}), cancel), Error);
    EXPECT_EQ(session.BandFits, before);
}

} // namespace
} // namespace kestrane::bands
