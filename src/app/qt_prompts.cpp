// Dialogs behind the Prompts interface.
#include "qt_prompts.h"

#include "signal_close.h"
#include "version.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <iostream>

// This walks the parts in pairs, and an unpaired trailing part is ignored. For example,
// "Text|*.txt;*.dat" gives "Text (*.txt *.dat)", while a description already ending in "(…)" is
// kept as it is and its pattern part is unused.
QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = parts[i + 1];
        // Qt reads the patterns from the parentheses; add them when the description lacks them.
        if (description.contains(QLatin1Char('(')) && description.endsWith(QLatin1Char(')'))) {
            out.append(description);
        } else {
            out.append(description + QStringLiteral(" (") +
                       QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')'));
        }
    }
    return out;
}

void QtPrompts::Message(kestrane::MessageKind kind, const std::string& text) {
    // While ClosingOnSignal() holds, no modal box is opened; the text goes to standard error after
    // the program title.
    if (ClosingOnSignal()) {
        std::cerr << kestrane::kApplicationTitle << ": " << text << '\n';
        return;
    }
    const QString title = QString::fromUtf8(kestrane::kApplicationTitle);
    const QString body = QString::fromStdString(text);
    switch (kind) {
    case kestrane::MessageKind::Error:
        QMessageBox::critical(mParent, title, body, QMessageBox::Ok);
        break;
    case kestrane::MessageKind::Warning:
        QMessageBox::warning(mParent, title, body, QMessageBox::Ok);
        break;
    case kestrane::MessageKind::Information:
        QMessageBox::information(mParent, title, body, QMessageBox::Ok);
        break;
    }
}

std::optional<std::string> QtPrompts::InputQuery(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& initial) {
    // Cancel leaves ok false and gives nullopt. OK on an empty field gives an empty string, not
    // nullopt.
    bool ok = false;
    const QString text = QInputDialog::getText(mParent, QString::fromStdString(caption),
                                               QString::fromStdString(prompt), QLineEdit::Normal,
                                               QString::fromStdString(initial), &ok);
    if (!ok) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::optional<kestrane::FileChoice>
QtPrompts::RunFileDialog(const kestrane::FileDialogSpec& dialogDef, bool save) {
    QFileDialog dialog(mParent, QString::fromStdString(dialogDef.Title));
    const QStringList filters = QtNameFilters(dialogDef.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex is 1-based; a value outside 1..filters.size() leaves the dialog's default
    // filter.
    if (dialogDef.FilterIndex >= 1 && dialogDef.FilterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[dialogDef.FilterIndex - 1]);
    }
    QString suffix = QString::fromStdString(dialogDef.DefaultExt);
    // "*.txt" becomes "txt", because setDefaultSuffix takes the suffix without a dot; a bare "txt"
    // is kept as it is.
    suffix.remove(QStringLiteral("*."));
    dialog.setDefaultSuffix(suffix);
    // A name typed without an extension gets the chosen type's, not always the first type's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        const QString patterns = f.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        const QString first = patterns.section(QLatin1Char(' '), 0, 0);
        if (first.startsWith(QStringLiteral("*.")) && first.indexOf(QLatin1Char('*'), 1) < 0) {
            dialog.setDefaultSuffix(first.mid(2));
        }
    });
    if (!dialogDef.FileName.empty()) {
        dialog.selectFile(QString::fromStdString(dialogDef.FileName));
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts new names, while opening requires an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    kestrane::FileChoice choice;
    choice.Path = dialog.selectedFiles().front().toStdString();
    // A selected filter not found in the list gives indexOf −1, which becomes 0 and is raised to
    // 1, so the result is always a 1-based index, like the spec's FilterIndex.
    choice.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.FilterIndex < 1) {
        choice.FilterIndex = 1;
    }
    return choice;
}

std::optional<kestrane::FileChoice> QtPrompts::OpenFile(const kestrane::FileDialogSpec& dialog) {
    return RunFileDialog(dialog, false);
}

std::optional<kestrane::FileChoice> QtPrompts::SaveFile(const kestrane::FileDialogSpec& dialog) {
    return RunFileDialog(dialog, true);
}

std::optional<std::string> QtPrompts::ChooseFolder(const std::string& caption) {
    // A cancelled folder dialog returns an empty string, which becomes nullopt.
    const QString dir = QFileDialog::getExistingDirectory(mParent, QString::fromStdString(caption));
    if (dir.isEmpty()) {
        return std::nullopt;
    }
    return dir.toStdString();
}
