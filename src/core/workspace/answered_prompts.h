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

    // The boxes shown since the last call, in order.
    std::vector<std::pair<MessageKind, std::string>> TakeBoxes() {
        return std::exchange(messages_, {});
    }
    // Their texts alone.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> texts;
        for (auto& [kind, text] : TakeBoxes()) {
            texts.push_back(std::move(text));
        }
        return texts;
    }
    // The first error box shown since the last call, taken out of them; nullopt when there
    // was none.
    std::optional<std::string> TakeError() {
        for (auto it = messages_.begin(); it != messages_.end(); ++it) {
            if (it->first == MessageKind::Error) {
                std::string text = std::move(it->second);
                messages_.erase(it);
                return text;
            }
        }
        return std::nullopt;
    }

    void Message(MessageKind kind, const std::string& text) override {
        messages_.emplace_back(kind, text);
    }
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
    std::vector<std::pair<MessageKind, std::string>> messages_;
};

} // namespace kestrane
