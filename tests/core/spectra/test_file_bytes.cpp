// Whole-file reads: a large read reuses the pages of one dropped before it, and must never show
// bytes of the file that was there before, nor lend pages still in use.
#include "spectra/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrane::spectra {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Gives each process and test its own directory under the system temp path, removed with its
// contents on destruction. Removal errors are ignored. Copying is deleted so only one owner
// removes it.
class TempDir {
public:
    TempDir() {
        // The pid and test name keep parallel runs and different tests from writing the same
        // files.
        std::filesystem::path name = "kestrane_bytes_" + std::to_string(::getpid());
        name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Byte i is seed plus i mod 251. Seed 'a' gives 'b' at i = 252, and each file gets its own seed,
// so a byte left over from an earlier file shows up as a mismatch.
std::string Pattern(std::size_t size, char seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>(seed + static_cast<char>(i % 251));
    }
    return text;
}

void Write(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before it is read.
    std::ofstream(path, std::ios::binary) << text;
}

// A failed read is recorded with its reason, but the bytes are still returned for the size check
// to report.
FileBytes Read(const std::filesystem::path& path) {
    FileBytes bytes;
    std::string reason;
    EXPECT_TRUE(ReadFileBytes(path, bytes, reason)) << reason;
    return bytes;
}

struct ReadCase {
    const char* Name;
    std::vector<std::size_t> Sizes; // one file per size, read in this order
    bool KeepEach;                  // every read stays alive until the end
};

class FileBytesReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileBytesReads, EachReadHoldsExactlyItsFile) {
    const ReadCase& c = GetParam();
    TempDir dir;
    std::vector<FileBytes> kept;
    for (std::size_t i = 0; i < c.Sizes.size(); ++i) {
        const std::string text = Pattern(c.Sizes[i], static_cast<char>('a' + i));
        const auto path = dir.Path() / std::to_string(i);
        Write(path, text);
        FileBytes bytes = Read(path);
        ASSERT_EQ(bytes.Size(), text.size());
        EXPECT_TRUE(bytes.View() == text) << "read " << i;
        // When nothing is kept, bytes is destroyed at the end of the iteration, so the next read
        // may reuse its pages.
        if (c.KeepEach) {
            kept.push_back(std::move(bytes));
        }
    }
    // Kept reads are checked again after every later read, so a later read that reused their pages
    // would show here.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(kept[i].View() == Pattern(c.Sizes[i], static_cast<char>('a' + i)))
            << "kept " << i << " changed under a later read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileBytesReads,
    ::testing::Values(ReadCase{"SameSizeDropped", {6 * kMiB, 6 * kMiB, 6 * kMiB}, false},
                      ReadCase{"SmallerAfterLarger", {9 * kMiB, 5 * kMiB, 4 * kMiB + 7}, false},
                      ReadCase{"LargerAfterSmaller", {5 * kMiB, 9 * kMiB, 5 * kMiB}, false},
                      ReadCase{"SmallAfterLarge", {8 * kMiB, 100, 0, 8 * kMiB - 1}, false},
                      ReadCase{"AllKept", {6 * kMiB, 6 * kMiB, 5 * kMiB}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each thread reads its own file 20 times, and every read's bytes are dropped at the end of its
// iteration.
TEST(FileBytes, ReadsOnTwoThreadsKeepTheirOwnBytes) {
    TempDir dir;
    const std::string a = Pattern(5 * kMiB, 'a');
    const std::string b = Pattern(5 * kMiB + 3, 'q');
    Write(dir.Path() / "a", a);
    Write(dir.Path() / "b", b);
    bool sameA = false;
    bool sameB = false;
    const auto loop = [&dir](const char* name, const std::string& want, bool& same) {
        same = true;
        for (int i = 0; i < 20; ++i) {
            FileBytes bytes;
            std::string reason;
            // Once a read fails or differs, the && skips the remaining reads and same stays false.
            same = same && ReadFileBytes(dir.Path() / name, bytes, reason) && bytes.View() == want;
        }
    };
    // sameB is written only by the other thread and read only after join, so the two flags are
    // never shared between running threads.
    std::thread other([&loop, &b, &sameB] { loop("b", b, sameB); });
    loop("a", a, sameA);
    other.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

} // namespace
} // namespace kestrane::spectra
