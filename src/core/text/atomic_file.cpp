// Atomic whole-file writes (temporary file, fsync, rename) and whole-file reads, on POSIX.
#include "text/atomic_file.h"

#include "error.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kestrane::text {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, const std::string& reason) {
    throw Error("Cannot create file \"" + path.string() + "\". " + reason);
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, int error) {
    ThrowCannotCreate(path, Reason(error));
}

// Closes the descriptor and removes the temporary file unless the write went through.
class TempFile {
public:
    TempFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        // Removed before its descriptor (and lock) goes: an unlocked copy is an abandoned one.
        if (!committed_) {
            ::unlink(path_.c_str());
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    // Closes now so that a failing close (a full disk on some file systems) is seen.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void Commit() { committed_ = true; }
    // Gives the file another name; it is then removed under that name unless committed.
    bool Rename(fs::path to) {
        if (::rename(path_.c_str(), to.c_str()) != 0) {
            return false;
        }
        path_ = std::move(to);
        return true;
    }

private:
    int fd_;
    fs::path path_;
    bool committed_ = false;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

constexpr std::string_view kTempSuffix = ".tmp";
// Kept by an in-place write until the new bytes are on disk; never removed as stale, so a
// write killed half-way still leaves the old content beside the file, and the next start in
// that folder puts it back (RestoreInterruptedWrites). It gets this name only once complete.
constexpr std::string_view kBackupSuffix = ".orig";
constexpr std::size_t kHexDigits = 16;
constexpr auto kStaleAge = std::chrono::minutes(10);

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Links through /proc or /dev/fd reach a descriptor another process already holds
// (/dev/stdout, /proc/self/fd/1): replacing the file behind them would cut it off.
bool IsDescriptorPath(const fs::path& p) {
    const std::string s = p.string();
    return StartsWith(s, "/proc/") || StartsWith(s, "/dev/fd/") || s == "/dev/stdout" ||
           s == "/dev/stderr";
}

struct Target {
    fs::path Path;
    bool ThroughDescriptor = false;
};

// The process's own descriptor that `path` names (/dev/stdout, /dev/fd/3, /proc/self/fd/3),
// or -1.
int OwnDescriptor(const fs::path& path) {
    const std::string s = path.string();
    if (s == "/dev/stdout") {
        return 1;
    }
    if (s == "/dev/stderr") {
        return 2;
    }
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (StartsWith(s, prefix) && s.size() > prefix.size() && s.size() - prefix.size() < 9 &&
            s.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            return std::stoi(s.substr(prefix.size()));
        }
    }
    return -1;
}

// A link is written through, as a plain write would; a dangling one is replaced.
Target ResolveTarget(const fs::path& path) {
    Target result{path, IsDescriptorPath(path)};
    fs::path step = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(step, ec)) {
            break;
        }
        fs::path next = fs::read_symlink(step, ec);
        if (ec) {
            break;
        }
        if (next.is_relative()) {
            next = step.parent_path() / next;
        }
        step = next.lexically_normal();
        result.ThroughDescriptor = result.ThroughDescriptor || IsDescriptorPath(step);
    }
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path resolved = fs::canonical(path, ec);
        if (!ec) {
            result.Path = resolved;
        }
    }
    return result;
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// True for ".<name>.<16 hex digits><suffix>", the names CreateTempBeside gives.
bool IsOurTemporaryName(const std::string& name, std::string_view suffix = kTempSuffix) {
    const std::size_t minimum = 1 + 1 + 1 + kHexDigits + suffix.size();
    if (name.size() < minimum || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::size_t hexStart = name.size() - suffix.size() - kHexDigits;
    if (name[hexStart - 1] != '.') {
        return false;
    }
    for (std::size_t i = hexStart; i < hexStart + kHexDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Temporaries left by a killed write. Another copy of the program may be writing one right
// now: it holds a lock on it, and a fresh one is left alone in any case.
void RemoveStaleTemporaries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return;
    }
    const auto now = fs::file_time_type::clock::now();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return;
        }
        const fs::path& entry = it->path();
        if (!IsOurTemporaryName(entry.filename().string()) || !it->is_regular_file(ec) ||
            it->is_symlink(ec)) {
            continue;
        }
        const auto written = fs::last_write_time(entry, ec);
        if (ec || now - written < kStaleAge) {
            continue;
        }
        const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry.c_str());
        }
        ::close(fd);
    }
}

TempFile CreateTempBeside(const fs::path& target, std::string_view suffixText = kTempSuffix) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path folder = FolderOf(target);
    // Long names are cut so that the temporary name still fits the file system's limit.
    const std::string stem = target.filename().string().substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kHexDigits + 1];
        const unsigned long long r = random();
        for (std::size_t i = 0; i < kHexDigits; ++i) {
            suffix[i] = "0123456789abcdef"[(r >> (4 * i)) & 0xF];
        }
        suffix[kHexDigits] = '\0';
        fs::path temp = folder / ("." + stem + "." + suffix + std::string(suffixText));
        // 0666 lets the umask give a new file the usual permissions.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Tells a second copy of the program cleaning up stale files that this one is live.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return TempFile(fd, std::move(temp));
        }
        if (errno != EEXIST) {
            ThrowCannotCreate(target, errno);
        }
    }
    ThrowCannotCreate(target, EEXIST);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteAllAt(int fd, std::string_view bytes) {
    off_t offset = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

void SyncFolder(const fs::path& target) {
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Best effort: the data is already safe in the renamed file.
        ::fsync(fd);
        ::close(fd);
    }
}

// Character devices and pipes (/dev/null, a terminal, a shell's pipe) take the bytes as
// they come; there is nothing to replace. Our own /dev/stdout is written through the
// descriptor itself, so a file behind it ("> out.txt") gets the bytes at its current
// place, in order with what the program printed before.
void WriteToDevice(const fs::path& shown, const fs::path& target, std::string_view bytes) {
    const int own = OwnDescriptor(shown);
    if (own >= 0 && ::fcntl(own, F_GETFD) != -1) {
        std::fflush(nullptr);
        if (!WriteAll(own, bytes)) {
            ThrowCannotCreate(shown, errno);
        }
        return;
    }
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        ThrowCannotCreate(shown, errno);
    }
    if (!WriteAll(fd.get(), bytes) || fd.Close() != 0) {
        ThrowCannotCreate(shown, errno);
    }
}

// A root process is not stopped by permission bits, so they are read here: a file nobody
// may write is the user's way of saying "keep this".
bool WriteProtected(const fs::path& target, const struct stat& info) {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::geteuid() != 0 && ::access(target.c_str(), W_OK) != 0;
}

// Waits for another writer of the same file, but not for ever: a lock some other program
// keeps must not hang the program's exit.
void LockForAWhile(int fd) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
            return;
        }
        ::usleep(10000);
    }
}

// Puts `bytes` into the open file from its start and cuts it there.
bool OverwriteWhole(int fd, std::string_view bytes) {
    return WriteAllAt(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(fd) == 0;
}

// Writes over the file's own inode, so its other hard links, owner and attributes stay.
// The old content is first kept complete and synced beside it, and space for the new one
// is reserved, so a failing write puts the old bytes back and a killed one leaves them in
// ".<name>.<hex>.orig" for RestoreInterruptedWrites. The file is locked throughout, which
// tells that restore a live write from an abandoned one.
void WriteInPlace(const fs::path& shown, const fs::path& target, std::string_view bytes) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        ThrowCannotCreate(shown, errno);
    }
    LockForAWhile(fd.get());
    const std::string old = ReadWholeFile(target);
    TempFile backup = CreateTempBeside(target);
    if (!WriteAll(backup.fd(), old) || ::fsync(backup.fd()) != 0) {
        ThrowCannotCreate(shown, errno);
    }
    // Only a complete copy carries the name a restore looks for.
    std::string name = backup.path().filename().string();
    name.replace(name.size() - kTempSuffix.size(), kTempSuffix.size(), kBackupSuffix);
    if (!backup.Rename(backup.path().parent_path() / name)) {
        ThrowCannotCreate(shown, errno);
    }
    SyncFolder(target);
    if (bytes.size() > old.size()) {
        const int rc = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(bytes.size()));
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            ThrowCannotCreate(shown, rc);
        }
    }
    if (!OverwriteWhole(fd.get(), bytes)) {
        const int error = errno;
        // Best effort: the synced copy beside the file is the last resort.
        if (!OverwriteWhole(fd.get(), old)) {
            backup.Commit();
        }
        ThrowCannotCreate(shown, error);
    }
    // The copy goes while the file is still locked.
    backup.Commit();
    ::unlink(backup.path().c_str());
    if (fd.Close() != 0) {
        ThrowCannotCreate(shown, errno);
    }
}

} // namespace

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    const Target resolved = ResolveTarget(path);
    const fs::path& target = resolved.Path;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
            WriteToDevice(path, target, bytes);
            return;
        }
        ThrowCannotCreate(path, S_ISDIR(existing.st_mode) ? Reason(EISDIR)
                                                          : std::string("Not a regular file"));
    }
    if (exists && WriteProtected(target, existing)) {
        ThrowCannotCreate(path, "The file is write-protected");
    }
    if (exists && resolved.ThroughDescriptor) {
        // The descriptor behind /dev/stdout keeps this inode; a renamed file would miss it.
        WriteToDevice(path, target, bytes);
        return;
    }
    RemoveStaleTemporaries(FolderOf(target));
    const bool sameOwner =
        !exists || (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid());
    if (exists && existing.st_nlink > 1) {
        WriteInPlace(path, target, bytes);
        return;
    }
    TempFile temp = CreateTempBeside(target);
    if (exists) {
        if (::fchmod(temp.fd(), existing.st_mode & 07777) != 0) {
            ThrowCannotCreate(path, errno);
        }
        if (!sameOwner && ::fchown(temp.fd(), existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; anyone else writes into the file itself.
            temp.Close();
            WriteInPlace(path, target, bytes);
            return;
        }
        // fchown drops set-id bits; the target's mode is put back whole.
        if (!sameOwner && ::fchmod(temp.fd(), existing.st_mode & 07777) != 0) {
            ThrowCannotCreate(path, errno);
        }
    }
    if (!WriteAll(temp.fd(), bytes) || ::fsync(temp.fd()) != 0 || temp.Close() != 0) {
        ThrowCannotCreate(path, errno);
    }
    if (::rename(temp.path().c_str(), target.c_str()) != 0) {
        ThrowCannotCreate(path, errno);
    }
    temp.Commit();
    SyncFolder(target);
}

std::string ReadWholeFile(const fs::path& path) {
    const auto fail = [&](int error) -> Error {
        return Error("Cannot open file \"" + path.string() + "\". " + Reason(error));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw fail(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw fail(error);
    }
    // Read straight into the result; a file that grows meanwhile is still read to its end.
    // One spare byte lets the read that finds the end come without growing (and copying) the
    // whole text first.
    std::string bytes(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 0, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw fail(error);
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    ::close(fd);
    return bytes;
}

std::vector<std::string> RestoreInterruptedWrites(const fs::path& folder) {
    std::vector<std::string> restored;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return restored;
    }
    std::vector<fs::path> copies;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        const std::string name = it->path().filename().string();
        if (IsOurTemporaryName(name, kBackupSuffix) && !it->is_symlink(ec) &&
            it->is_regular_file(ec)) {
            copies.push_back(it->path());
        }
    }
    for (const fs::path& copy : copies) {
        const std::string name = copy.filename().string();
        // ".<name>.<hex>.orig": names cut to fit the limit cannot be traced back.
        const std::string stem =
            name.substr(1, name.size() - 1 - 1 - kHexDigits - kBackupSuffix.size());
        const fs::path target = copy.parent_path() / stem;
        struct stat info {};
        if (stem.size() >= 200 || ::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue; // a live write holds it
        }
        try {
            const std::string old = ReadWholeFile(copy);
            if (ReadWholeFile(target) != old) {
                if (!OverwriteWhole(fd.get(), old)) {
                    continue;
                }
                restored.push_back("Запись файла " + target.string() +
                                   " была прервана; его прежнее содержимое восстановлено из " +
                                   name);
            }
        } catch (const Error&) {
            continue; // the copy went meanwhile (a write that just finished)
        }
        ::unlink(copy.c_str());
        SyncFolder(target);
    }
    return restored;
}

std::string NotARegularFile(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : Reason(errno);
    }
    if (S_ISREG(info.st_mode)) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return "это папка, а не файл";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "это устройство, а не файл";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "это канал (FIFO), а не файл";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "это сокет, а не файл";
    }
    return "это не обычный файл";
}

void RequireRegularFile(const fs::path& path) {
    const std::string what = NotARegularFile(path);
    if (!what.empty()) {
        throw Error(path.string() + ": " + what);
    }
}

} // namespace kestrane::text
