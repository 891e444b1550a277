// Atomic whole-file writes (temporary file, fsync, rename) and whole-file reads, on POSIX.
#include "text/atomic_file.h"

#include "error.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrane::text {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, int error) {
    throw Error("Cannot create file \"" + path.string() + "\". " + Reason(error));
}

// Closes the descriptor and removes the temporary file unless the write went through.
class TempFile {
public:
    TempFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            ::unlink(path_.c_str());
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

private:
    int fd_;
    fs::path path_;
    bool committed_ = false;
};

// A link is written through, as a plain write would; a dangling one is replaced.
fs::path ResolveTarget(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path resolved = fs::canonical(path, ec);
        if (!ec) {
            return resolved;
        }
    }
    return path;
}

TempFile CreateTempBeside(const fs::path& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Long names are cut so that the temporary name still fits the file system's limit.
    const std::string stem = target.filename().string().substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        const unsigned long long r = random();
        for (int i = 0; i < 16; ++i) {
            suffix[i] = "0123456789abcdef"[(r >> (4 * i)) & 0xF];
        }
        suffix[16] = '\0';
        fs::path temp = folder / ("." + stem + "." + suffix + ".tmp");
        // 0666 lets the umask give a new file the usual permissions.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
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

void SyncFolder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Best effort: the data is already safe in the renamed file.
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    const fs::path target = ResolveTarget(path);
    TempFile temp = CreateTempBeside(target);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(temp.fd(), existing.st_mode & 07777) != 0) {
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
    std::string bytes(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0, '\0');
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

} // namespace kestrane::text
