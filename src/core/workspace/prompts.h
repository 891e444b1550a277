// What a command may have to ask the user. The GUI answers with real dialogs, the batch tool
// from its arguments, tests with scripted answers.
#pragma once

#include <optional>
#include <string>

namespace kestrane {

struct FileDialogSpec {
    std::string Title;
    std::string Filter; // "Description|*.ext|Description|*.ext", the types in order
    std::string DefaultExt;
    std::string FileName;
    int FilterIndex = 1; // 1-based, the type selected when the dialog opens
};

struct FileChoice {
    std::string Path;
    int FilterIndex = 1; // 1-based index of the type the user picked
};

// The icon of a message box: what the message is to the user.
enum class MessageKind { Information, Warning, Error };

class Prompts {
public:
    virtual ~Prompts() = default;
    // A message box of the given kind with the single button OK.
    virtual void Message(MessageKind kind, const std::string& text) = 0;
    void Information(const std::string& text) { Message(MessageKind::Information, text); }
    void Warning(const std::string& text) { Message(MessageKind::Warning, text); }
    void Error(const std::string& text) { Message(MessageKind::Error, text); }
    // The input query; nullopt when cancelled.
    virtual std::optional<std::string> InputQuery(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::string& initial) = 0;
    virtual std::optional<FileChoice> OpenFile(const FileDialogSpec& dialog) = 0;
    virtual std::optional<FileChoice> SaveFile(const FileDialogSpec& dialog) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string& caption) = 0;
};

} // namespace kestrane
