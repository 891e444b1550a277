// Whole-file reads with plain POSIX calls: no stream layers and no zero-filled buffer.
#include "spectra/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// Files from this size on get a mapping of their own: page by page, a fault per 4 KiB costs
// more than the copy itself, so the pages are made in one call (huge ones where allowed).
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

char* PopulatedPages(std::size_t length) {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    ::madvise(p, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    ::madvise(p, length, MADV_POPULATE_WRITE); // best effort: read() faults in what is left
#endif
    return static_cast<char*>(p);
}

// The last released mapping waits for the next large read. A text file's bytes are dropped as
// soon as its numbers are read, and reading file after file the kernel would otherwise clear
// every fresh page of each: a third of such a run. The spare's pages are lent back to the
// system (MADV_FREE), so keeping it costs nothing when memory runs short.
constexpr std::size_t kSpareAtMost = std::size_t{256} << 20;

struct Spare {
    char* Data = nullptr;
    std::size_t Length = 0;
};

std::mutex& SpareMutex() {
    static std::mutex mutex;
    return mutex;
}

Spare& SpareMapping() {
    static Spare spare;
    return spare;
}

// A spare of at least `length` bytes, but not one so large that a file kept for the session
// would hold much more than it needs.
Spare TakeSpare(std::size_t length) {
    const std::lock_guard<std::mutex> lock(SpareMutex());
    Spare& spare = SpareMapping();
    if (spare.Data == nullptr || spare.Length < length || spare.Length / 2 > length) {
        return {};
    }
    return std::exchange(spare, Spare{});
}

void KeepSpare(char* data, std::size_t length) {
    if (length <= kSpareAtMost) {
#ifdef MADV_FREE
        ::madvise(data, length, MADV_FREE);
#endif
        const std::lock_guard<std::mutex> lock(SpareMutex());
        Spare& spare = SpareMapping();
        if (spare.Data == nullptr || spare.Length < length) {
            std::swap(spare.Data, data);
            std::swap(spare.Length, length);
        }
    }
    if (data != nullptr) {
        ::munmap(data, length);
    }
}

} // namespace

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::move(other.data_);
        mapped_ = other.mapped_;
        mappedLength_ = other.mappedLength_;
        size_ = other.size_;
        other.mapped_ = nullptr;
        other.mappedLength_ = 0;
        other.size_ = 0;
    }
    return *this;
}

void FileBytes::Release() {
    if (mapped_ != nullptr) {
        KeepSpare(mapped_, mappedLength_);
        mapped_ = nullptr;
        mappedLength_ = 0;
    }
    data_.reset();
    size_ = 0;
}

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
    FileBytes result;
    char* target = nullptr;
    if (expected + 1 >= kMappedFrom) {
        const Spare spare = TakeSpare(expected + 1);
        target = spare.Data != nullptr ? spare.Data : PopulatedPages(expected + 1);
        if (target != nullptr) {
            result.mapped_ = target;
            result.mappedLength_ = spare.Data != nullptr ? spare.Length : expected + 1;
        }
    }
    if (target == nullptr) {
        result.data_ = std::make_unique_for_overwrite<char[]>(expected + 1);
        target = result.data_.get();
    }
    std::size_t got = 0;
    while (got <= expected) {
        const ssize_t n = ::read(fd.Get(), target + got, expected + 1 - got);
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
    result.size_ = got;
    out = std::move(result);
    return true;
}

} // namespace kestrane::spectra
