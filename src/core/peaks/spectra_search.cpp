// Every line in every spectrum: the searches are cut into chunks that the calling thread
// and, for large work, one helper take in turn; each result goes to its own slot, so the
// marks come out the same whichever thread found them.
#include "peaks/spectra_search.h"

#include "peaks/peak_search.h"
#include "peaks/peak_window.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace kestrane {
namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
constexpr std::size_t kPrefetchAhead = 2;
// Lines per chunk: long enough for the prefetch to run ahead, short enough that the two
// threads end together.
constexpr std::size_t kChunkLines = 16;
// Fewer searches than this are over before a second thread would have started.
constexpr std::size_t kTwoThreadMinSearches = 32;

struct SearchJob {
    const SpectrumSet& Spectra;
    std::span<const double> Lambdas;
    double Tolerance;
    std::size_t ChunksPerSpectrum;
    std::vector<std::size_t>& Found; // spectrum s, line i at s * Lambdas.size() + i
    std::atomic<std::size_t> NextChunk{0};

    // Takes chunks until none is left. Allocates nothing and throws nothing.
    void Run() noexcept {
        const std::size_t lines = Lambdas.size();
        const std::size_t chunks = Spectra.size() * ChunksPerSpectrum;
        for (;;) {
            const std::size_t c = NextChunk.fetch_add(1, std::memory_order_relaxed);
            if (c >= chunks)
                return;
            const std::size_t s = c / ChunksPerSpectrum;
            const std::size_t begin = (c % ChunksPerSpectrum) * kChunkLines;
            const std::size_t end = std::min(lines, begin + kChunkLines);
            if (Spectra[s].Points.Source() == nullptr) {
                SearchLines(Spectra[s].Points, begin, end, &Found[s * lines]);
            } else {
                peak_window::WithSamples(Spectra[s], [&](const auto& samples) {
                    SearchInPlace(samples, begin, end, &Found[s * lines]);
                });
            }
        }
    }

    // The same search on a spectrum left in a file's bytes: the windows' intensities are the
    // only bytes of its samples read.
    template <class Samples>
    void SearchInPlace(const Samples& s, std::size_t begin, std::size_t end,
                       std::size_t* found) const noexcept {
        for (std::size_t i = begin; i < end; ++i) {
            const std::optional<std::size_t> k = peak_window::FindPeakIn(s, Lambdas[i], Tolerance);
            found[i] = k ? *k : kNotFound;
        }
    }

    void SearchLines(std::span<const SpectrumPoint> points, std::size_t begin, std::size_t end,
                     std::size_t* found) const noexcept {
        for (std::size_t i = begin; i < std::min(end, begin + kPrefetchAhead); ++i)
            PrefetchPeakWindow(points, Lambdas[i], Tolerance);
        for (std::size_t i = begin; i < end; ++i) {
            // Fetching a few windows ahead lets their memory arrive while this one is searched.
            if (i + kPrefetchAhead < end)
                PrefetchPeakWindow(points, Lambdas[i + kPrefetchAhead], Tolerance);
            const std::optional<std::size_t> k = FindPeak(points, Lambdas[i], Tolerance);
            found[i] = k ? *k : kNotFound;
        }
    }
};

bool WorthTwoThreads(const SpectrumSet& spectra, std::size_t lines) {
    std::size_t points = 0;
    for (const Spectrum& s : spectra)
        points += s.Points.size();
    return points >= kTwoThreadMinPoints && spectra.size() * lines >= kTwoThreadMinSearches;
}

} // namespace

std::vector<SpectrumMarks> SearchSpectra(const SpectrumSet& spectra,
                                         std::span<const double> lambdas, int firstRow,
                                         double tolerance, SearchThreads threads) {
    const std::size_t lines = lambdas.size();
    std::vector<std::size_t> found(spectra.size() * lines, kNotFound);
    SearchJob job{spectra, lambdas, tolerance, (lines + kChunkLines - 1) / kChunkLines, found};

    // The threads below neither allocate nor throw: what is not read in place is decoded now.
    for (const Spectrum& s : spectra)
        if (s.Points.Source() != nullptr && !peak_window::ReadInPlace(s))
            static_cast<void>(s.Points.Get());
    const bool two = threads == SearchThreads::Two ||
                     (threads == SearchThreads::Auto && WorthTwoThreads(spectra, lines));
    if (two) {
        std::optional<std::jthread> helper;
        try {
            helper.emplace([&job] { job.Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: this thread takes every chunk.
        }
        job.Run();
    } else {
        job.Run();
    }

    std::vector<SpectrumMarks> marks(spectra.size());
    for (std::size_t s = 0; s < spectra.size(); ++s) {
        marks[s].SpectrumId = spectra[s].Id;
        std::vector<std::size_t> points;
        std::vector<int> rows;
        points.reserve(lines);
        rows.reserve(lines);
        for (std::size_t i = 0; i < lines; ++i) {
            if (const std::size_t k = found[s * lines + i]; k != kNotFound) {
                points.push_back(k);
                rows.push_back(firstRow + static_cast<int>(i));
            }
        }
        marks[s].MarkedPoints = std::move(points);
        marks[s].MarkedRows = std::move(rows);
    }
    return marks;
}

} // namespace kestrane
