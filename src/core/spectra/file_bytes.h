// A whole file in memory, read in one go: the spectrum readers parse from here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrane::spectra {

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(std::unique_ptr<char[]> data, std::size_t size)
        : data_(std::move(data)), size_(size) {}
    FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { Release(); }

    std::string_view View() const { return {mapped_ != nullptr ? mapped_ : data_.get(), size_}; }
    std::size_t Size() const { return size_; }

private:
    friend bool ReadFileBytes(const std::filesystem::path&, FileBytes&, std::string&);
    void Release();

    std::unique_ptr<char[]> data_;
    // A large file goes into pages of its own, faulted in at once (see ReadFileBytes).
    char* mapped_ = nullptr;
    std::size_t mappedLength_ = 0;
    std::size_t size_ = 0;
};

// Reads the whole file. On failure returns false and puts the system's reason in `reason`
// (the file may be missing, unreadable, a folder, or change size while read).
bool ReadFileBytes(const std::filesystem::path& path, FileBytes& out, std::string& reason);

} // namespace kestrane::spectra
