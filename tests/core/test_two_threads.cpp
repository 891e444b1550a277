// Index loops shared with a helper thread: each index once, and the plain loop's exception.
#include "two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrane {
namespace {

TEST(ForEachOnTwoThreads, RunsEveryIndexOnce) {
    struct Case {
        std::size_t count, minCount, chunk;
    };
    for (const Case& c : {Case{0, 1, 4}, Case{1, 1, 1}, Case{10, 64, 4}, Case{1000, 64, 16},
                          Case{1001, 2, 1}, Case{5000, 64, 0}}) {
        SCOPED_TRACE(std::to_string(c.count) + " indices, chunk " + std::to_string(c.chunk));
        std::vector<std::atomic<int>> runs(c.count);
        ForEachOnTwoThreads(c.count, c.minCount, c.chunk, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "index " << i;
        }
    }
}

TEST(ForEachOnTwoThreads, ThrowsTheLowestFailingIndex) {
    // Failures spread over both threads' chunks; the first in index order is the one thrown,
    // and every index below it ran.
    constexpr std::size_t kCount = 4000;
    for (const std::size_t first : {std::size_t{0}, std::size_t{17}, std::size_t{2500}}) {
        std::vector<std::atomic<int>> runs(kCount);
        try {
            ForEachOnTwoThreads(kCount, 64, 8, [&](std::size_t i) {
                ++runs[i];
                if (i == first || i == first + 9 || i == kCount - 1) {
                    throw std::runtime_error(std::to_string(i));
                }
            });
            FAIL() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), std::to_string(first));
        }
        for (std::size_t i = 0; i <= first; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "index " << i;
        }
    }
}

} // namespace
} // namespace kestrane
