// Running the built kestrane-batch in a scratch folder.
#include "batch_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrane::clitest {

namespace {

// One shell word; a quote inside ends the quoting, adds an escaped quote and starts it again.
void AppendQuoted(std::string& command, const std::string& arg) {
    // Each argument becomes one single-quoted shell word with a leading space, e.g. it's becomes '
    // 'it'\''s'.
    command.push_back(' ');
    command.push_back('\'');
    for (char c : arg) {
        if (c == '\'') {
            command.append("'\\''");
        } else {
            command.push_back(c);
        }
    }
    command.push_back('\'');
}

} // namespace

ScratchFolder::ScratchFolder(bool withExamples) {
    // Process id plus a per-process counter gives distinct names, e.g. kestrane_cli_4242_0 then
    // kestrane_cli_4242_1.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("kestrane_cli_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears anything left by an earlier process that had the same id.
    fs::remove_all(path_);
    fs::create_directories(path_);
    if (withExamples) {
        // Only regular files are copied; subfolders and README.md are skipped.
        for (const auto& entry : fs::directory_iterator(KESTRANE_EXAMPLES)) {
            if (entry.is_regular_file() && entry.path().filename() != "README.md") {
                fs::copy_file(entry.path(), path_ / entry.path().filename());
            }
        }
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(path_, ec);
}

BatchResult ScratchFolder::Run(const std::vector<std::string>& args) const {
    const fs::path out = path_ / ".out";
    const fs::path err = path_ / ".err";
    // cd first, so relative file names in args resolve inside the scratch folder.
    std::string command("cd");
    AppendQuoted(command, path_.string());
    command.append(" && LC_ALL=C");
    AppendQuoted(command, KESTRANE_BATCH);
    for (const std::string& a : args) {
        AppendQuoted(command, a);
    }
    command.append(" >");
    AppendQuoted(command, out.string());
    command.append(" 2>");
    AppendQuoted(command, err.string());
    const int status = std::system(command.c_str());
    BatchResult result;
    // A run ended by a signal, not by exit, is reported as -1.
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadBytes(out);
    result.Err = ReadBytes(err);
    // The capture files are deleted so they never show up among the tool's outputs in a later run.
    fs::remove(out);
    fs::remove(err);
    return result;
}

// A missing file yields an empty string, since nothing is read from the unopened stream.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Splits on newline only; a final newline adds no empty line, and any carriage return stays in
    // its line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace kestrane::clitest
