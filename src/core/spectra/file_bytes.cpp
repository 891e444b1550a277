// Whole-file reads with plain POSIX calls: no stream layers and no zero-filled buffer.
#include "spectra/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane::spectra {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool ReadFileBytes(const std::filesystem::path& path, FileBytes& out, std::string& reason) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    const auto expected = static_cast<std::size_t>(info.st_size);
    // One spare byte tells a file that grew since fstat from one that did not.
    auto data = std::make_unique_for_overwrite<char[]>(expected + 1);
    std::size_t got = 0;
    while (got <= expected) {
        const ssize_t n = ::read(fd.Get(), data.get() + got, expected + 1 - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got != expected) {
        reason = "it changed while it was read";
        return false;
    }
    out = FileBytes(std::move(data), got);
    return true;
}

} // namespace kestrane::spectra
