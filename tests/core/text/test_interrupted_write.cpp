// In-place writes of files with several hard links, killed or failing half-way: after the
// restore at the next start the file holds its old or its new content, through every link.
#include "error.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRANE_SANITIZED 1
#endif
#endif

#ifndef KESTRANE_SANITIZED
namespace {

// Bytes the next pwrite may put down before it fails with ENOSPC; -1: no failure. Set by one
// test only; the sanitizers bring their own pwrite, so there the test is skipped.
long gPwriteFailsAfter = -1;
// When set, each pwrite puts down at most this many bytes and pauses first, so that a kill
// lands inside the write of the file more often than between its fsyncs.
std::size_t gPwriteSlowChunk = 0;

} // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (gPwriteFailsAfter >= 0) {
        const auto allowed = std::min(count, static_cast<size_t>(gPwriteFailsAfter));
        gPwriteFailsAfter = -1;
        if (allowed > 0) {
            ::syscall(SYS_pwrite64, fd, buffer, allowed, offset);
        }
        errno = ENOSPC;
        return -1;
    }
    if (gPwriteSlowChunk > 0 && count > gPwriteSlowChunk) {
        count = gPwriteSlowChunk;
        ::usleep(300);
    }
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, buffer, count, offset));
}
#endif

namespace {

namespace fs = std::filesystem;
using kestrane::text::ReadWholeFile;
using kestrane::text::RestoreInterruptedWrites;
using kestrane::text::WriteFileAtomically;

class InterruptedWrite : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestrane-interrupted-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "Coeffs.txt";
        link_ = dir_ / "Coeffs-link.txt";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Start(const std::string& old) {
        WriteFileAtomically(file_, old);
        fs::create_hard_link(file_, link_);
    }
    std::vector<fs::path> Copies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".orig") == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // Runs the write in a child; returns its wait status.
    int WriteInChild(const std::string& bytes, const std::function<void()>& before,
                     std::chrono::microseconds killAfter) {
        const pid_t child = ::fork();
        if (child == 0) {
            before();
            try {
                WriteFileAtomically(file_, bytes);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        if (killAfter.count() >= 0) {
            std::this_thread::sleep_for(killAfter);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    fs::path dir_;
    fs::path file_;
    fs::path link_;
};

TEST_F(InterruptedWrite, KilledAtRandomMomentsTheFileIsOldOrNewAfterTheRestore) {
    const std::string old(1 << 20, 'o');
    std::string fresh(3 << 19, 'n');
    fresh.back() = '\n';
    Start(old);
    const auto slowly = [] {
#ifndef KESTRANE_SANITIZED
        gPwriteSlowChunk = 65536;
#endif
    };
    // How long one write takes here, so that the kills spread over all of it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(WriteInChild(fresh, slowly, std::chrono::microseconds(-1)), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(23);
    int restoredCount = 0;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        WriteFileAtomically(file_, trial % 2 == 0 ? old : fresh);
        const std::string before = ReadWholeFile(file_);
        const std::string after = trial % 2 == 0 ? fresh : old;
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, took.count() * 5 / 4)(random));
        WriteInChild(after, slowly, delay);

        const std::vector<std::string> told = RestoreInterruptedWrites(dir_);
        const std::string now = ReadWholeFile(file_);
        EXPECT_TRUE(now == before || now == after) << now.size();
        EXPECT_EQ(ReadWholeFile(link_), now);
        EXPECT_EQ(fs::hard_link_count(file_), 2U);
        EXPECT_TRUE(Copies().empty());
        if (!told.empty()) {
            ++restoredCount;
            EXPECT_EQ(now, before);
            EXPECT_NE(told[0].find(file_.string()), std::string::npos) << told[0];
        }
    }
    RecordProperty("restored", restoredCount);
#ifndef KESTRANE_SANITIZED
    // The slow writes make torn files common: the restore itself was tried.
    EXPECT_GT(restoredCount, 0);
#endif
}

// A child stopped by the file-size limit while it writes the file: the copy beside it holds
// the whole old content, and the next start puts it back into a torn file.
TEST_F(InterruptedWrite, TheCopyOfAKilledWriteIsCompleteAndRestored) {
    const std::string old(4096, 'o');
    Start(old);
    const int status = WriteInChild(
        std::string(65536, 'n'),
        [] {
            rlimit limit{16384, 16384};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        std::chrono::microseconds(-1));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::vector<fs::path> copies = Copies();
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies[0].filename().string().rfind(".Coeffs.txt.", 0), 0U);
    EXPECT_EQ(ReadWholeFile(copies[0]), old);

    // As a kill in the middle of the write leaves it.
    WriteFileAtomically(link_, std::string(5000, 'n') + std::string(3000, '\0'));
    ASSERT_EQ(fs::hard_link_count(file_), 2U);
    const std::vector<std::string> told = RestoreInterruptedWrites(dir_);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0], "Запись файла " + file_.string() +
                           " была прервана; его прежнее содержимое восстановлено из " +
                           copies[0].filename().string());
    EXPECT_EQ(ReadWholeFile(file_), old);
    EXPECT_EQ(ReadWholeFile(link_), old);
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(RestoreInterruptedWrites(dir_).empty());
}

TEST_F(InterruptedWrite, ACopyOfALiveWriteIsLeftAlone) {
    Start("old\r\n");
    const fs::path copy = dir_ / ".Coeffs.txt.0123456789abcdef.orig";
    WriteFileAtomically(copy, "older\r\n");
    const int holder = ::open(file_.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(RestoreInterruptedWrites(dir_).empty());
    EXPECT_EQ(ReadWholeFile(file_), "old\r\n");
    EXPECT_TRUE(fs::exists(copy));
    ::close(holder);
    EXPECT_EQ(RestoreInterruptedWrites(dir_).size(), 1U);
    EXPECT_EQ(ReadWholeFile(link_), "older\r\n");
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(InterruptedWrite, AFailedWriteIsUndoneAtOnce) {
#ifdef KESTRANE_SANITIZED
    GTEST_SKIP() << "the sanitizers bring their own pwrite";
#else
    const std::string old = "a longer old content\r\n";
    Start(old);
    gPwriteFailsAfter = 7;
    EXPECT_THROW(WriteFileAtomically(file_, std::string(100, 'n')), kestrane::Error);
    gPwriteFailsAfter = -1;
    EXPECT_EQ(ReadWholeFile(file_), old);
    EXPECT_EQ(ReadWholeFile(link_), old);
    EXPECT_TRUE(Copies().empty());
#endif
}

} // namespace
