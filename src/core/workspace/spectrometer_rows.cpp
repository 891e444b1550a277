// Spectrometer files by a named reader.
#include "workspace/spectrometer_rows.h"

#include "error.h"
#include "spectra/formats/hdf5_export.h"
#include "spectra/formats/hdf5_nexus.h"
#include "workspace/open_commands.h"
#include "workspace/spectrometer_loading.h"
#include "workspace/workspace.h"

#include <filesystem>

namespace kestrane::commands {

namespace {

// Shared by the table and HDF5 commands, which differ only in the format and options they pass.
void LoadWith(CommandContext& c, const spectra::SpectrumFileFormat& format,
              const spectra::ReadOptions& options, bool replace) {
    const std::filesystem::path file = c.Word(0);
    // The error_code overload keeps a missing or unreachable path from throwing
    // std::filesystem::filesystem_error; it and a directory both give the same "no such file"
    // error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw Error(file.string() + ": no such file");
    }
    // Read whole before the session changes: a refused file leaves it as it was.
    spectra::SpectrumFileRead read = spectra::ReadSpectrumFileWith(format, file, options);
    // The status text is handed to PutFileRead, and whatever it holds afterwards goes to the
    // status line.
    std::string countStatus = c.S.Main.SpectrumCountStatusText();
    OpenHooks hooks;
    // Notes raised while the read is put into the workspace reach the command output as notes.
    hooks.Note = [&c](const std::string& text) { c.Out.Note(text); };
    PutFileRead(c.S.Main, file, std::move(read), replace, countStatus, hooks);
    c.Out.Status(countStatus);
}

void LoadTable(CommandContext& c, bool replace) {
    spectra::ReadOptions options;
    options.Column = c.Call.Whole(1);
    LoadWith(c, spectra::DelimitedTextFormat(), options, replace);
}

void LoadHdf5(CommandContext& c, bool replace) {
    // Built once on the first HDF5 command and reused by every later one.
    static const spectra::Hdf5Format hdf5;
    spectra::ReadOptions options;
    // The second word names the dataset inside the file.
    options.DatasetPath = c.Word(1);
    LoadWith(c, hdf5, options, replace);
}

} // namespace

void OpenTable(CommandContext& c) {
    LoadTable(c, true);
}

void AddTable(CommandContext& c) {
    LoadTable(c, false);
}

void OpenHdf5(CommandContext& c) {
    LoadHdf5(c, true);
}

void AddHdf5(CommandContext& c) {
    LoadHdf5(c, false);
}

void ExportHdf5(CommandContext& c) {
    // Checked before SaveSpectraHdf5, so an empty session writes no file.
    if (c.S.Main.Spectra.empty()) {
        throw Error("there is no spectrum");
    }
    // Stamps goes along so that recording times, kept by spectrum id, are written with the
    // spectra.
    spectra::SaveSpectraHdf5(c.Word(0), c.S.Main.Spectra, c.S.Main.Stamps);
    c.Out.Note("записан файл " + c.Word(0));
}

} // namespace kestrane::commands
