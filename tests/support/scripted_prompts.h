// Prompts answered from a script, recording what the command asked and told.
#pragma once

#include "workspace/prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::testing {

// Stands in for user interaction in tests: folder choices come from a queue filled beforehand,
// message texts and folder captions are recorded, and the input, open and save dialogs always
// return nullopt, as if cancelled.
class ScriptedPrompts : public Prompts {
public:
    // ChooseFolder takes these answers front to back; a nullopt entry makes that one call return
    // nullopt.
    std::deque<std::optional<std::string>> Folders;
    std::vector<std::string> FolderCaptions;
    std::vector<std::string> Informations;

    // Only the text is kept; the message kind is dropped.
    void Message(MessageKind, const std::string& text) override { Informations.push_back(text); }
    std::optional<std::string> InputQuery(const std::string&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> OpenFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<FileChoice> SaveFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const std::string& caption) override {
        FolderCaptions.push_back(caption);
        // Once the queue is empty, every further call returns nullopt, and the caption is still
        // recorded.
        if (Folders.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = Folders.front();
        Folders.pop_front();
        return answer;
    }
};

} // namespace kestrane::testing
