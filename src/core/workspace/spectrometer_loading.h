// Spectrometer files in the workspace: the file read whole before anything changes, then its
// spectra attached with their frame times.
#pragma once

#include "spectra/formats/spectrum_file.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrane {

class Workspace;

// The file read by the reader its content names; nullopt (nothing read) when no spectrometer
// reader recognises it, so the dialog's type decides as before. Throws the reader's error.
std::optional<spectra::SpectrumFileRead>
ReadRecognizedSpectrometerFile(const std::filesystem::path& path);

// A text the plain text reader refused, read as delimited text; nullopt when that fails too
// (the caller then reports the plain reader's error).
std::optional<spectra::SpectrumFileRead> ReadAsDelimitedText(const std::filesystem::path& path);

// Appends the spectra in file order: a single one with the text files' red trigger, several
// with the containers' black one; frame times go to Stamps.
void AttachFileSpectra(Workspace& ws, spectra::SpectrumFileRead read);

// "<file>: Andor SIF, 100 spectra; <note>; <note>", for the batch tool and the status line.
std::string ReadSummary(const std::string& fileName, const spectra::SpectrumFileRead& read);

} // namespace kestrane
