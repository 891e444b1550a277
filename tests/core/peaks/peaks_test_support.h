// Small helpers of the peak tests: a scripted Prompts and a temporary folder.
#pragma once

#include "workspace/prompts.h"

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kestrane::testing {

// Prompts that records every message, input request and save dialog it receives, and answers from
// fields a test sets beforehand.
class PeaksPrompts : public Prompts {
public:
    std::vector<std::string> Messages;
    std::vector<MessageKind> Kinds;
    std::vector<FileDialogSpec> SaveDialogs;
    // InputQuery returns this as it stands, so leaving it unset makes every input query come back
    // with no answer.
    std::optional<std::string> InputAnswer;
    // With SavePath unset, SaveFile still records the dialog but returns nothing, so the caller
    // sees the save as cancelled.
    std::optional<std::string> SavePath;
    std::string LastInputCaption, LastInputPrompt, LastInputInitial;

    void Message(MessageKind kind, const std::string& text) override {
        Messages.push_back(text);
        Kinds.push_back(kind);
    }
    std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                          const std::string& initial) override {
        LastInputCaption = caption;
        LastInputPrompt = prompt;
        LastInputInitial = initial;
        return InputAnswer;
    }
    // Open-file and folder dialogs never return a choice.
    std::optional<FileChoice> OpenFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<FileChoice> SaveFile(const FileDialogSpec& dialog) override {
        SaveDialogs.push_back(dialog);
        if (!SavePath)
            return std::nullopt;
        return FileChoice{*SavePath, 1};
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
};

// Owns a fresh folder under the system temp directory: it is created in the constructor, and it is
// removed with all its contents in the destructor. Copying is deleted so that only one object ever
// removes the folder.
class PeaksTempDir {
public:
    PeaksTempDir() {
        std::random_device rd;
        // Two random_device draws joined together make it unlikely that tests running at the same
        // time get the same folder name.
        path_ = std::filesystem::temp_directory_path() /
                ("kestrane-peaks-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~PeaksTempDir() {
        std::error_code ec;
        // The error_code overload keeps remove_all from throwing inside a destructor; a failed
        // removal is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    PeaksTempDir(const PeaksTempDir&) = delete;
    PeaksTempDir& operator=(const PeaksTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace kestrane::testing
