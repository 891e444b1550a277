// Prompts answered from a command's resolved arguments: the command sets the answer its core
// function will ask for; information boxes are collected for the caller to report.
#pragma once

#include "workspace/prompts.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrane {

class AnsweredPrompts : public Prompts {
public:
    // The answer of the next file or folder dialog or input query; unset answers cancel.
    void AnswerFile(std::string path, int filterIndex = 1) {
        file_ = FileChoice{std::move(path), filterIndex};
    }
    void AnswerInput(std::string text) { input_ = std::move(text); }
    void AnswerFolder(std::string folder) { folder_ = std::move(folder); }
    void Forget() {
        file_.reset();
        input_.reset();
        folder_.reset();
    }

    // The information boxes shown since the last call.
    std::vector<std::string> TakeMessages() { return std::exchange(messages_, {}); }

    void Message(MessageKind, const std::string& text) override { messages_.push_back(text); }
    std::optional<std::string> InputQuery(const std::string&, const std::string&,
                                          const std::string&) override {
        return std::exchange(input_, std::nullopt);
    }
    std::optional<FileChoice> OpenFile(const FileDialogSpec&) override {
        return std::exchange(file_, std::nullopt);
    }
    std::optional<FileChoice> SaveFile(const FileDialogSpec&) override {
        return std::exchange(file_, std::nullopt);
    }
    std::optional<std::string> ChooseFolder(const std::string&) override {
        return std::exchange(folder_, std::nullopt);
    }

private:
    std::optional<FileChoice> file_;
    std::optional<std::string> input_;
    std::optional<std::string> folder_;
    std::vector<std::string> messages_;
};

} // namespace kestrane
