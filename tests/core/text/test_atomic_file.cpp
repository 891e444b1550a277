/*
 * Tests WriteFileAtomically and ReadWholeFile on real files, along with NotARegularFile and
 * RequireRegularFile. SetUp gives each test its own temporary folder, and TearDown removes it.
 * Most tests call EntryCount at the end to prove that no temporary file is left beside the target.
 * The cases cover exact bytes, permissions, owner, symbolic and hard links, devices and pipes, and
 * failures at several stages. A parameter table drives the sweep that removes stale temporaries
 * left by earlier writes.
 */
#include "error.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrane::text::ReadWholeFile;
using kestrane::text::WriteFileAtomically;

class AtomicFile : public testing::Test {
protected:
    // The folder name joins the process id and the test name, so concurrent runs and different
    // tests get separate folders. A leftover from an earlier run with the same name is removed
    // before the folder is made again.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestrane-atomic-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Owner rights are added back first. ReadOnlyFolderRefusesAndKeepsTheOldContent removes
        // the folder's write bit, and remove_all could not delete the entries without it.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Only the named files: no temporary file may be left behind.
    std::size_t EntryCount() const {
        // Counts every entry of the folder, folders and pipes included, without descending into
        // them. The default-constructed directory_iterator is the end.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed stat
    // is reported as a test failure, and the zeroed struct then gives 0.
    static unsigned Mode(const fs::path& p) {
        struct stat info {};
        EXPECT_EQ(::stat(p.c_str(), &info), 0);
        return info.st_mode & 07777;
    }
    fs::path dir_;
};

TEST_F(AtomicFile, WritesAndReplacesExactBytes) {
    const fs::path file = dir_ / "Peaks.txt";
    // The length 22 is given so that the embedded NUL and the bytes after it are kept. The bytes
    // are 17 of text, CR LF, NUL, Ctrl-Z and one high byte, and none of them may be translated.
    const std::string first("337.13\t 1234.5000\r\n\0\x1A\xFF", 22);
    WriteFileAtomically(file, first);
    EXPECT_EQ(ReadWholeFile(file), first);
    // A shorter replacement must not keep the tail of the longer old content. An empty write must
    // leave an empty file, not a missing one.
    WriteFileAtomically(file, "short");
    EXPECT_EQ(ReadWholeFile(file), "short");
    WriteFileAtomically(file, "");
    EXPECT_EQ(ReadWholeFile(file), "");
    // After three replacements the target is still the only entry.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFile, ReadsAFileLargerThanOneBuffer) {
    const fs::path file = dir_ / "big.txt";
    std::string big;
    // Lines of 7 to 11 bytes, 50000 of them, come to 538890 bytes.
    for (int i = 0; i < 50000; ++i) {
        big += std::to_string(i) + " 1.5\r\n";
    }
    WriteFileAtomically(file, big);
    EXPECT_EQ(ReadWholeFile(file), big);
}

TEST_F(AtomicFile, KeepsTheTargetsPermissionsAndGivesNewFilesTheUmask) {
    const fs::path kept = dir_ / "Coeffs.txt";
    WriteFileAtomically(kept, "1");
    ::chmod(kept.c_str(), 0640);
    // Replacing the file keeps the 0640 set on it, rather than giving it the mode of a freshly
    // created file.
    WriteFileAtomically(kept, "2");
    EXPECT_EQ(Mode(kept), 0640u);

    // Umask 027 clears group write and all bits for others, so the new file is expected at 0640.
    // The old umask is put back at once so later tests are unaffected.
    const mode_t old = ::umask(027);
    WriteFileAtomically(dir_ / "new.txt", "x");
    ::umask(old);
    EXPECT_EQ(Mode(dir_ / "new.txt"), 0640u);
}

TEST_F(AtomicFile, WritesThroughASymbolicLink) {
    const fs::path real = dir_ / "real.txt";
    const fs::path link = dir_ / "link.txt";
    WriteFileAtomically(real, "old");
    fs::create_symlink(real, link);
    // The link must stay a link while the bytes land in the file it names. The write goes to the
    // link's target rather than replacing the link.
    WriteFileAtomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "new");
}

TEST_F(AtomicFile, FailureNamesTheFileAndLeavesEverythingAsItWas) {
    // The target is a folder: the rename fails after the data was written.
    const fs::path folder = dir_ / "Stats.txt";
    fs::create_directory(folder);
    try {
        WriteFileAtomically(folder, "data");
        FAIL() << "wrote over a folder";
    } catch (const kestrane::Error& e) {
        // The message must carry the file name so the user can tell which write failed.
        EXPECT_NE(std::string(e.what()).find("Stats.txt"), std::string::npos) << e.what();
    }
    // The folder is untouched and still the only entry, so the temporary that was written has been
    // removed again.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(EntryCount(), 1u);

    // A missing folder fails before anything is created.
    EXPECT_THROW(WriteFileAtomically(dir_ / "missing" / "a.txt", "x"), kestrane::Error);
    // The write into a missing subfolder added nothing to dir_.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFile, ReadOnlyFolderRefusesAndKeepsTheOldContent) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    const fs::path file = dir_ / "TableValues.txt";
    WriteFileAtomically(file, "500\r\n");
    // Without the owner write bit, nothing new can be created in the folder. The write must throw
    // and the old CR LF content must survive.
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_THROW(WriteFileAtomically(file, "x"), kestrane::Error);
    EXPECT_EQ(ReadWholeFile(file), "500\r\n");
}

TEST_F(AtomicFile, FailedWriteKeepsTheOldContent) {
    // A file-size limit makes the write itself fail, even for root.
    const fs::path file = dir_ / "Curves.txt";
    WriteFileAtomically(file, "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
    // process. The old handler and limit are saved and restored afterwards so later tests run
    // unlimited.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, to 1024 bytes. The 4096-byte write passes it, while the 3-byte
    // old file stays well under it.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(WriteFileAtomically(file, std::string(4096, 'x')), kestrane::Error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The old content survives and the partial temporary is gone.
    EXPECT_EQ(ReadWholeFile(file), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFile, ReadingWhatIsNotAFileNamesIt) {
    // Both the missing file and the folder itself must fail, with their last path component in the
    // message. For dir_ that component is the per-test folder name.
    for (const fs::path& p : {dir_ / "absent.txt", dir_}) {
        try {
            ReadWholeFile(p);
            FAIL() << p;
        } catch (const kestrane::Error& e) {
            EXPECT_NE(std::string(e.what()).find(p.filename().string()), std::string::npos)
                << e.what();
        }
    }
}

// A folder, a device or a pipe given where a file is read is called what it is; reading
// /dev/zero would never end and a pipe would wait for a writer.
TEST_F(AtomicFile, WhatIsNoFileIsCalledWhatItIs) {
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path file = dir_ / "band_1.txt";
    WriteFileAtomically(file, "1 2\r\n");
    const fs::path link = dir_ / "link.txt";
    fs::create_symlink(file, link);
    // An empty expected text marks a regular file. The symbolic link to a regular file also counts
    // as regular, so the check follows links.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir_ / "absent.txt", "no such file"},
        {dir_, "это папка, а не файл"},
        {"/dev/zero", "это устройство, а не файл"},
        {fifo, "это канал (FIFO), а не файл"},
        {file, ""},
        {link, ""},
    };
    for (const auto& [path, what] : cases) {
        EXPECT_EQ(kestrane::text::NotARegularFile(path), what) << path;
        if (what.empty()) {
            EXPECT_NO_THROW(kestrane::text::RequireRegularFile(path));
            continue;
        }
        try {
            kestrane::text::RequireRegularFile(path);
            ADD_FAILURE() << path;
        } catch (const kestrane::Error& e) {
            // The full message is the path, a colon, a space, and then the same text
            // NotARegularFile returned.
            EXPECT_EQ(std::string(e.what()), path.string() + ": " + what);
        }
    }
}

TEST_F(AtomicFile, DevicesAndPipesAreWrittenInPlaceNeverReplaced) {
    const fs::path link = dir_ / "null-link";
    fs::create_symlink("/dev/null", link);
    // /dev/null is written both directly and through a symbolic link. It must remain a character
    // device afterwards, so it was written in place and not replaced by a renamed temporary.
    for (const fs::path& p : {fs::path("/dev/null"), link}) {
        WriteFileAtomically(p, "337.13\t1234\r\n");
        EXPECT_TRUE(fs::is_character_file("/dev/null")) << p;
    }
    // The link is not replaced either.
    EXPECT_TRUE(fs::is_symlink(link));

    // A pipe, as /dev/stdout is under a shell's "|": the reader gets the bytes.
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader thread starts before the write because opening a FIFO blocks until the other end
    // is opened too. ReadWholeFile returns once the writer closes its end.
    std::thread reader([&] { received = ReadWholeFile(fifo); });
    WriteFileAtomically(fifo, "Peaks\r\n");
    reader.join();
    EXPECT_EQ(received, "Peaks\r\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // The two entries are the FIFO and null-link, with no temporary beside them.
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(AtomicFile, WriteProtectedTargetIsRefusedEvenForRoot) {
    const fs::path file = dir_ / "Stats.txt";
    WriteFileAtomically(file, "kept");
    ::chmod(file.c_str(), 0444);
    // After the file is set to mode 0444, the write must refuse with a message naming the file and
    // saying it is write-protected. The content, the mode and the entry count must stay as they
    // were.
    try {
        WriteFileAtomically(file, "new");
        FAIL() << "replaced a write-protected file";
    } catch (const kestrane::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Stats.txt"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("write-protected"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadWholeFile(file), "kept");
    EXPECT_EQ(Mode(file), 0444u);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFile, HardLinksShareTheNewContent) {
    const fs::path file = dir_ / "Coeffs.txt";
    const fs::path other = dir_ / "Coeffs-link.txt";
    WriteFileAtomically(file, "a longer old content\r\n");
    fs::create_hard_link(file, other);
    // Both a shorter and a longer content must reach the other link, and the link count must stay
    // 2. Replacing the file by rename would split the two names, so the inode itself must be
    // rewritten.
    for (const std::string& bytes : {std::string("short"), std::string(10000, 'y')}) {
        WriteFileAtomically(file, bytes);
        EXPECT_EQ(ReadWholeFile(other), bytes);
        EXPECT_EQ(fs::hard_link_count(file), 2u);
    }
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(AtomicFile, KeepsTheOwnerOfAnotherUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may own another user's file";
    }
    const fs::path file = dir_ / "TableValues.txt";
    WriteFileAtomically(file, "500\r\n");
    // Hands the file to other ids; rewriting it must keep both the user and the group id.
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    WriteFileAtomically(file, "600\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(ReadWholeFile(file), "600\r\n");
}

// Describes one leftover file. It gives the leftover's name, its age in seconds set through its
// times, whether an exclusive flock is held on it, and whether a later write in the folder is
// expected to delete it.
struct LeftoverCase {
    const char* name;
    int ageSeconds;
    bool locked;
    bool removed;
};

// docs/formats.md promises ten minutes; just under that a temporary stays.
constexpr int kJustFresh = 10 * 60 - 15;
// 15 seconds past the ten minutes, so that slack in a slow run cannot flip the outcome.
constexpr int kJustStale = 10 * 60 + 15;

// Reuses AtomicFile's per-test folder, and the parameter picks the one leftover to plant in it.
class StaleTemporaries : public AtomicFile, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(StaleTemporaries, OnlyOldUnlockedOnesOfOurNamingAreRemoved) {
    const LeftoverCase& c = GetParam();
    const fs::path leftover = dir_ / c.name;
    WriteFileAtomically(leftover, "partial");
    // Access and modification times are both set back by ageSeconds, so the leftover looks written
    // that long ago.
    const timespec written{std::time(nullptr) - c.ageSeconds, 0};
    const timespec times[2] = {written, written};
    ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), times, 0), 0);
    // The descriptor is opened in every case, so the lock is the only thing that differs between
    // locked and unlocked cases.
    const int holder = ::open(leftover.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    if (c.locked) {
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    }
    // Writing an unrelated file in the same folder is what sweeps up stale leftovers. The lock,
    // when taken, is held during this write.
    WriteFileAtomically(dir_ / "TableValues.txt", "500\r\n");
    ::close(holder);
    EXPECT_EQ(fs::exists(leftover), !c.removed);
    EXPECT_EQ(ReadWholeFile(dir_ / "TableValues.txt"), "500\r\n");
}

// Only the first two cases are removed. Their names are a leading dot, any file name, a dot, 16
// lowercase hex digits and .tmp, and they are older than ten minutes and unlocked. The second case
// shows the name need not match the file being written. Each other case breaks one rule: too
// fresh, locked, a .orig suffix, uppercase hex, 4 digits, no leading dot, or no hex part.
INSTANTIATE_TEST_SUITE_P(
    AtomicFile, StaleTemporaries,
    testing::Values(LeftoverCase{".TableValues.txt.0123456789abcdef.tmp", 3600, false, true},
                    LeftoverCase{".Coeffs.txt.fedcba9876543210.tmp", kJustStale, false, true},
                    LeftoverCase{".TableValues.txt.0123456789abcdef.tmp", kJustFresh, false, false},
                    LeftoverCase{".TableValues.txt.0123456789abcdef.tmp", 3600, true, false},
                    LeftoverCase{".TableValues.txt.0123456789abcdef.orig", 3600, false, false},
                    LeftoverCase{".TableValues.txt.0123456789ABCDEF.tmp", 3600, false, false},
                    LeftoverCase{".TableValues.txt.0123.tmp", 3600, false, false},
                    LeftoverCase{"TableValues.txt.0123456789abcdef.tmp", 3600, false, false},
                    LeftoverCase{".notes.tmp", 3600, false, false}));

} // namespace
