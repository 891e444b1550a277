// Answers for the screenshot session: the files and values a user would pick, queued in
// order; messages the windows show are echoed so a broken step is visible in the log.
#pragma once

#include "workspace/prompts.h"

#include <cstdio>
#include <deque>
#include <optional>
#include <string>

class SessionPrompts : public kestrane::Prompts {
public:
    std::deque<kestrane::FileChoice> Files;
    std::deque<std::string> Inputs;

    void Message(kestrane::MessageKind, const std::string& text) override {
        std::fprintf(stderr, "  message: %s\n", text.c_str());
    }
    std::optional<std::string> InputQuery(const std::string&, const std::string&,
                                          const std::string& initial) override {
        if (Inputs.empty()) {
            return initial;
        }
        std::string answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    }
    std::optional<kestrane::FileChoice> OpenFile(const kestrane::FileDialogSpec&) override {
        if (Files.empty()) {
            return std::nullopt;
        }
        kestrane::FileChoice choice = Files.front();
        Files.pop_front();
        return choice;
    }
    // The session saves nothing the user owns.
    std::optional<kestrane::FileChoice> SaveFile(const kestrane::FileDialogSpec&) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
};
