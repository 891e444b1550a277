// The program's answers to what commands ask: real message boxes, input and file dialogs.
#pragma once

#include "workspace/prompts.h"

#include <QStringList>

class QWidget;

// "Desc|*.ext|Desc|*.ext" as Qt name filters, in the same order.
QStringList QtNameFilters(const std::string& filter);

class QtPrompts : public kestrane::Prompts {
public:
    // Every dialog belongs to `parent`, the window whose command asks.
    explicit QtPrompts(QWidget* parent) : mParent(parent) {}

    void Message(kestrane::MessageKind kind, const std::string& text) override;
    std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                          const std::string& initial) override;
    std::optional<kestrane::FileChoice> OpenFile(const kestrane::FileDialogSpec& dialog) override;
    std::optional<kestrane::FileChoice> SaveFile(const kestrane::FileDialogSpec& dialog) override;
    std::optional<std::string> ChooseFolder(const std::string& caption) override;

private:
    std::optional<kestrane::FileChoice> RunFileDialog(const kestrane::FileDialogSpec& dialog,
                                                      bool save);
    QWidget* mParent;
};
