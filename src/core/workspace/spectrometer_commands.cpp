// Spectrometer files by a named reader.
#include "workspace/spectrometer_commands.h"

#include "error.h"
#include "workspace/open_commands.h"
#include "workspace/spectrometer_loading.h"

#include <filesystem>

namespace kestrane::commands {

namespace {

void LoadTable(CommandContext& c, bool replace) {
    const std::filesystem::path file = c.Word(0);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw Error(file.string() + ": no such file");
    }
    spectra::ReadOptions options;
    options.Column = c.Call.Whole(1);
    // Read whole before the session changes: a refused file leaves it as it was.
    spectra::SpectrumFileRead read =
        spectra::ReadSpectrumFileWith(spectra::DelimitedTextFormat(), file, options);
    std::string countStatus = c.S.Main.SpectrumCountStatusText();
    OpenHooks hooks;
    hooks.Note = [&c](const std::string& text) { c.Out.Note(text); };
    PutFileRead(c.S.Main, file, std::move(read), replace, countStatus, hooks);
    c.Out.Status(countStatus);
}

} // namespace

void OpenTable(CommandContext& c) {
    LoadTable(c, true);
}

void AddTable(CommandContext& c) {
    LoadTable(c, false);
}

} // namespace kestrane::commands
