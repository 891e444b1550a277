// The batch tool's commands and the parsing of its step list.
#include "batch_steps.h"

#include "error.h"
#include "text/number_parse.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace kestrane::cli {

const std::vector<CommandInfo>& Commands() {
    static const std::vector<CommandInfo> commands = {
        {"lines", "p", "FILE", "Working files",
         "Read the line table from FILE (default: TableValues.txt of the current folder, read "
         "at start when it exists). The active range becomes all lines.",
         "lines TableValues.txt"},
        {"coeffs", "p", "FILE", "Working files",
         "Read the coefficient table from FILE (default: Coeffs.txt of the current folder, read "
         "at start when it exists).",
         "coeffs Coeffs.txt"},
        {"open", "p", "FILE", "Spectra",
         "\"Открыть\": reset the workspace and read FILE; \".spectrs\" files are read as "
         "containers, any other as a text spectrum.",
         "open spectrum_1.txt"},
        {"open-txt", "p", "FILE", "Spectra", "\"Открыть\" with FILE read as a text spectrum.",
         "open-txt scan.dat"},
        {"open-spectrs", "p", "FILE", "Spectra",
         "\"Открыть\" with FILE read as a spectra container.", "open-spectrs run.bin"},
        {"add", "p", "FILE", "Spectra",
         "\"Добавить\": add the spectra of FILE (type by extension as for open); after a peak "
         "search the peaks are searched again in all spectra.",
         "add band.spectrs"},
        {"add-txt", "p", "FILE", "Spectra", "\"Добавить\" with FILE read as a text spectrum.",
         "add-txt scan.dat"},
        {"add-spectrs", "p", "FILE", "Spectra",
         "\"Добавить\" with FILE read as a spectra container.", "add-spectrs run.bin"},
        {"clear", "", "", "Spectra", "\"Очистить\": remove every spectrum and the peak marks.",
         "clear"},
        {"reset", "", "", "Spectra",
         "\"Сбросить всё\": also empty the peak table, the statistics and restore the range.",
         "reset"},
        {"tolerance", "n", "NM", "Peaks",
         "\"Изменить погрешность пиков\": half-width of the peak window in nm (start 0.075).",
         "tolerance 0.02"},
        {"range", "ii", "FIRST LAST", "Peaks",
         "Set the active line range to rows FIRST..LAST (in either order, they must differ) and "
         "search the peaks, as releasing a boundary in the line table does.",
         "range 1 24"},
        {"search", "", "", "Peaks", "\"Выделить максимумы\": search the peaks of the active lines.",
         "search"},
        {"stats-pick", "i", "LINE", "Statistics",
         "Pick LINE in the input row of the statistics grid (a line of the active range).",
         "stats-pick 3"},
        {"stats-ratio", "nii", "K A B", "Statistics",
         "Add a ratio column K*[A]/[B] of spectrum columns A and B, as the chooser does.",
         "stats-ratio 1 1 2"},
        {"stats-average", "", "", "Statistics", "Add an \"Average\" column.", "stats-average"},
        {"stats-sort", "", "", "Statistics", "\"Сортировать\": sort the rows by line number.",
         "stats-sort"},
        {"export-peaks", "p", "FILE", "Exports", "\"Сохранить пики\": write Peaks.txt to FILE.",
         "export-peaks out/Peaks.txt"},
        {"export-peaks-origin", "p", "FILE", "Exports",
         "\"Экспорт пиков в Origin\": write PeaksForOrigin.txt to FILE.",
         "export-peaks-origin out/PeaksForOrigin.txt"},
        {"export-stats", "p", "FILE", "Exports",
         "\"Экспортировать в Origin\": write the statistics (Stats.txt) to FILE.",
         "export-stats out/Stats.txt"},
        {"curves", "", "", "Temperature curves",
         "\"Рассчитать температурные кривые\": one Boltzmann plot per spectrum of the peak table.",
         "curves"},
        {"groups", "iiii", "COLD_FROM COLD_TO HOT_FROM HOT_TO", "Temperature curves",
         "\"Диапазоны стандартного МНК\": set the cold and hot groups (point numbers from 1) and "
         "run the standard processing, as the dialog's OK does; prints the fit titles.",
         "groups 1 9 10 23"},
        {"fit-standard", "", "", "Temperature curves",
         "\"Стандартная обработка МНК\": cold and hot group fits; prints the fit titles.",
         "fit-standard"},
        {"fit-hot", "", "", "Temperature curves",
         "\"Обработать горячую группу\": hot group fits; prints the fit titles.", "fit-hot"},
        {"fit-visible", "", "", "Temperature curves",
         "\"Обработать МНК видимое\": one fit over each whole curve; prints the fit titles.",
         "fit-visible"},
        {"fit-clear", "", "", "Temperature curves", "\"Очистить все МНК\": remove the fit lines.",
         "fit-clear"},
        {"export-curves", "p", "FILE", "Temperature curves",
         "\"Экспорт данных в Origin\": write Curves.txt to FILE.", "export-curves out/Curves.txt"},
        {"iv-process", "p", "FILE", "I-V",
         "\"Обработать и добавить\": read a raw oscilloscope CSV, add its rising sweep and write "
         "\"<name> - filtered.csv\" next to it.",
         "iv-process probe_1.csv"},
        {"iv-add", "p", "FILE", "I-V",
         "\"Добавить обработанное\": add a processed CSV (one header line, X,Y lines).",
         "iv-add \"probe_1 - filtered.csv\""},
        {"iv-fit", "", "", "I-V", "\"Линейный МНК\": a fit line per curve; prints the titles.",
         "iv-fit"},
        {"iv-diff1", "", "", "I-V", "\"Первая производная\".", "iv-diff1"},
        {"iv-diff2", "", "", "I-V", "\"Двойное дифференцирование\".", "iv-diff2"},
        {"iv-mirror", "", "", "I-V", "\"Развернуть\" (after iv-diff2).", "iv-mirror"},
        {"iv-compare", "", "", "I-V", "\"Сравнить с эталоном\" (after iv-mirror).", "iv-compare"},
        {"iv-trim", "nn", "X1 X2", "I-V",
         "\"Обрезать\": keep the points with X between X1 and X2 (either order).", "iv-trim 1 12"},
        {"iv-clear", "", "", "I-V", "\"Очистить\": remove every I-V curve.", "iv-clear"},
        {"iv-save-ch", "p", "DIR", "I-V",
         "\"Сохранить изменения\": write every curve to DIR/<title>_CH.csv.", "iv-save-ch out"},
        {"iv-save-svd", "p", "DIR", "I-V",
         "\"Сохранить всё\": write every curve to DIR/<title>_SVD.csv.", "iv-save-svd out"},
        {"make-examples", "p", "DIR", "Examples",
         "Write the synthetic example data set (band spectra, working files, probe sweeps) "
         "into DIR.",
         "make-examples examples"},
    };
    return commands;
}

const CommandInfo* FindCommand(std::string_view name) {
    for (const CommandInfo& c : Commands()) {
        if (c.Name == name) {
            return &c;
        }
    }
    return nullptr;
}

std::string Step::Text() const {
    std::string text(Command->Name);
    for (const std::string& a : Args) {
        text += ' ';
        text += a;
    }
    return text;
}

namespace {

double ParseWhole(const std::string& word) {
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        throw UsageError("'" + word + "' is not a valid integer value");
    }
    return value;
}

double ParseReal(const std::string& word) {
    try {
        const double v = text::ParseNumber(word, '.');
        if (!std::isfinite(v)) {
            throw Error("'" + word + "' is not a valid floating point value");
        }
        return v;
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
}

} // namespace

std::vector<Step> ParseSteps(const std::vector<std::string>& words) {
    std::vector<Step> steps;
    for (std::size_t i = 0; i < words.size();) {
        const CommandInfo* command = FindCommand(words[i]);
        if (command == nullptr) {
            throw UsageError("unknown command '" + words[i] + "' (see --help)");
        }
        Step step;
        step.Command = command;
        ++i;
        for (char kind : command->ArgKinds) {
            // A command name where an argument belongs means the argument was left out; a file
            // of such a name is given as ./name.
            if (i >= words.size() || FindCommand(words[i]) != nullptr) {
                throw UsageError(std::string(command->Name) + ": missing argument (" +
                                 std::string(command->Name) + " " + std::string(command->ArgNames) +
                                 ")");
            }
            const std::string& word = words[i++];
            try {
                if (kind == 'n') {
                    step.Numbers.push_back(ParseReal(word));
                } else if (kind == 'i') {
                    step.Numbers.push_back(ParseWhole(word));
                } else if (word.empty()) {
                    throw UsageError("empty file name");
                }
            } catch (const UsageError& e) {
                throw UsageError(std::string(command->Name) + ": " + e.what());
            }
            step.Args.push_back(word);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::string CommandsHelp() {
    std::ostringstream out;
    out << "Steps run in the order given; each is a command name followed by its arguments.\n"
           "Numbers take \".\" as decimal point. A file named like a command is given as "
           "./name.\n"
           "Standard output: status texts and every fit line's title; standard error: one\n"
           "progress line per step, notes and errors.\n";
    std::string_view group;
    for (const CommandInfo& c : Commands()) {
        if (c.Group != group) {
            group = c.Group;
            out << "\n" << group << ":\n";
        }
        out << "  " << c.Name;
        if (!c.ArgNames.empty()) {
            out << ' ' << c.ArgNames;
        }
        out << "\n      " << c.Help << "\n      e.g. " << c.Example << "\n";
    }
    return out.str();
}

} // namespace kestrane::cli
