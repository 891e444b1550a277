// Loops over independent indices shared by the calling thread and one helper: a run of ten
// thousand spectra has its fits, measures and temperatures done on both cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrane {

// Spectra, entries or curves from which their work is shared with a helper thread: with fewer,
// starting the thread costs more than it saves.
inline constexpr std::size_t kTwoThreadItems = 64;

// Calls each(i) once for every i in [0, count). From `minCount` indices on, and where a
// second core exists, a helper thread takes chunks of `chunk` indices in turn with this one,
// so each(i) must only write what belongs to index i. When calls throw, the exception of the
// lowest index is thrown here once both threads are done (indices above it may have run, and
// their results are the caller's to ignore), as the plain loop would have thrown it.
template <class Each>
void ForEachOnTwoThreads(std::size_t count, std::size_t minCount, std::size_t chunk, Each&& each) {
    chunk = std::max<std::size_t>(chunk, 1);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failedAt{count};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&]() noexcept {
        for (;;) {
            const std::size_t from = next.fetch_add(chunk, std::memory_order_relaxed);
            if (from >= count) {
                return;
            }
            const std::size_t to = std::min(count, from + chunk);
            for (std::size_t i = from; i < to && i < failedAt.load(std::memory_order_relaxed);
                 ++i) {
                try {
                    each(i);
                } catch (...) {
                    const std::lock_guard lock(failureLock);
                    if (i < failedAt.load(std::memory_order_relaxed)) {
                        failedAt.store(i, std::memory_order_relaxed);
                        failure = std::current_exception();
                    }
                }
            }
        }
    };
    std::thread helper;
    if (count >= minCount && count > chunk && std::thread::hardware_concurrency() >= 2) {
        try {
            helper = std::thread(work);
        } catch (const std::system_error&) {
            // No second thread to be had: this one takes every index.
        }
    }
    work();
    if (helper.joinable()) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace kestrane
