// Prompts answered from a script, for tests of windows and commands: every question is
// recorded, and the answers are taken in order.
#pragma once

#include "workspace/prompts.h"

#include <deque>
#include <string>
#include <vector>

// ScriptedPrompts answers each dialog from the front of its own queue and records what the code
// under test showed. Messages and Kinds grow together, one entry per Message call, so Messages[i]
// and Kinds[i] describe the same call.
class ScriptedPrompts : public kestrane::Prompts {
public:
    // script:
    std::deque<std::optional<kestrane::FileChoice>> OpenAnswers;
    // A std::nullopt entry acts as a cancelled dialog for that one call, and the entries after it
    // are still taken in order.
    std::deque<std::optional<kestrane::FileChoice>> SaveAnswers;
    std::deque<std::optional<std::string>> InputAnswers;
    std::deque<std::optional<std::string>> FolderAnswers;
    // record:
    std::vector<std::string> Messages;
    std::vector<kestrane::MessageKind> Kinds;
    // Each spec passed to OpenFile or SaveFile is pushed before the answer is taken. The record
    // therefore grows even when the queue is empty, so a test can check a dialog's title or file
    // name after a cancel.
    std::vector<kestrane::FileDialogSpec> OpenDialogs;
    std::vector<kestrane::FileDialogSpec> SaveDialogs;

    void Message(kestrane::MessageKind kind, const std::string& text) override {
        Messages.push_back(text);
        Kinds.push_back(kind);
    }
    // The prompt texts are ignored and nothing is recorded; only the queue decides the answer.
    std::optional<std::string> InputQuery(const std::string&, const std::string&,
                                          const std::string&) override {
        return Take(InputAnswers);
    }
    std::optional<kestrane::FileChoice> OpenFile(const kestrane::FileDialogSpec& d) override {
        OpenDialogs.push_back(d);
        return Take(OpenAnswers);
    }
    std::optional<kestrane::FileChoice> SaveFile(const kestrane::FileDialogSpec& d) override {
        SaveDialogs.push_back(d);
        return Take(SaveAnswers);
    }
    std::optional<std::string> ChooseFolder(const std::string&) override {
        return Take(FolderAnswers);
    }

private:
    // An exhausted script answers like a cancelled dialog.
    template <typename T> static std::optional<T> Take(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        // The answer is copied out before pop_front, because the pop invalidates the front
        // element.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
