// Running the built kestrane-batch in a scratch folder that holds a copy of the examples.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane::clitest {

struct BatchResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// A fresh folder below the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(bool withExamples = true);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Runs the tool with `args` in this folder, in the C locale.
    BatchResult Run(const std::vector<std::string>& args) const;

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& file);
std::vector<std::string> Lines(const std::string& text);

} // namespace kestrane::clitest
