// "Открыть" and "Добавить": pick a spectrum file and read it with the reader of its type.
#pragma once

#include "workspace/prompts.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrane {

class Workspace;
namespace spectra {
struct SpectrumFileRead;
}

// The open dialog's settings; it keeps the type and file name chosen last.
struct SpectrumFileDialog {
    FileDialogSpec Settings{"Выберите файл спектра",
                            "Текстовые файлы (*.txt)|*.txt|Файлы спектра (*.spectrs)|*.spectrs|"
                            "Файлы спектрометров (*.sif *.spe *.raw8 *.h5 *.hdf5 *.nxs *.jdx "
                            "*.dx *.csv *.asc *.txt)|*.sif;*.spe;*.raw8;*.h5;*.hdf5;*.nxs;*.jdx;"
                            "*.dx;*.csv;*.asc;*.txt|Все файлы (*)|*",
                            "*.txt", "", 1};
};

// The dialog's first type reads a text spectrum, the second a container; the types after them
// (spectrometer files, all files) go by the extension: ".spectrs" a container, else text.
bool ReadsAsText(const std::filesystem::path& path, int filterIndex);

// How the window takes part in the commands.
struct OpenHooks {
    // Runs the file reading; the GUI runs it off the event loop and shows progress. The
    // effects and their order stay those of a direct call.
    std::function<void(const std::function<void()>&)> RunLong;
    // Told what a spectrometer file's reader found and inferred (one line); may be empty.
    std::function<void(const std::string&)> Note;
};

inline constexpr const char* kNoFileChosen = "Файл не выбран!";

// Reads `path` as a text spectrum or a spectra container (see ReadsAsText). A text
// that the text spectrum reader refuses is then tried as delimited text (header lines,
// separators, decimal comma); when that fails too, the text reader's error stands. Returns
// the reader's warnings (see LoadContainerSpectra).
std::vector<std::string> ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                                          int filterIndex);

// Open, Add and the drop first look at the file's content: a spectrometer file (Andor SIF,
// Avantes, Princeton SPE, HDF5, JCAMP-DX, Horiba, Ocean Optics or AvaSoft text) is read whole by
// its reader, whatever the type, before the workspace changes, so a file refused leaves it as it
// was. Other files go to the reader of the chosen type.

// Both commands keep `countStatus` (status panel 1) as the window must show it, also when a
// reader throws: Open leaves "Спектров загружено: 0", Add the text it had. The reader's
// warnings come as warning boxes once the file is read.
void OpenSpectrumFile(Workspace& ws, Prompts& prompts, SpectrumFileDialog& dialog,
                      std::string& countStatus, const OpenHooks& hooks = {});
void AddSpectrumFile(Workspace& ws, Prompts& prompts, SpectrumFileDialog& dialog,
                     std::string& countStatus, const OpenHooks& hooks = {});

// Open (`replace`) or Add of a file already read by a reader the user named: the steps of
// Open and Add after their dialog, with this read as the reader's work.
void PutFileRead(Workspace& ws, const std::filesystem::path& path, spectra::SpectrumFileRead read,
                 bool replace, std::string& countStatus, const OpenHooks& hooks = {});

// Adding without a dialog (files dropped on the chart): the type follows the extension,
// ".spectrs" the container reader, anything else the text reader.
void AddDroppedSpectrumFile(Workspace& ws, const std::filesystem::path& path,
                            std::string& countStatus, const OpenHooks& hooks = {});

} // namespace kestrane
