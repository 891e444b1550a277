// The probe-analysis commands over a session.
#include "workspace/probe_rows.h"

#include "error.h"
#include "iv/probe_table.h"
#include "two_threads.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace kestrane::commands {

namespace {

double Positive(const CommandContext& c, std::size_t i, const char* what) {
    const double v = c.Call.Numbers.at(i);
    if (!(v > 0) || !std::isfinite(v)) {
        throw Error(std::string(what) + ": нужно положительное число, а не " + c.Word(i));
    }
    return v;
}

// The rows as tab-separated lines, header first, one result each.
void PrintRows(CommandContext& c, const std::vector<iv::ProbeRow>& rows) {
    std::istringstream lines(iv::ProbeTableText(rows, iv::TableFormat::Tabs));
    for (std::string line; std::getline(lines, line);) {
        c.Out.Result(line);
    }
}

// Failures and the flags of doubtful values, one note per row.
void NoteFailures(CommandContext& c, const std::vector<iv::ProbeRow>& rows) {
    for (const iv::ProbeRow& row : rows) {
        if (!row.Parameters) {
            c.Out.Note(row.Curve + ": " + row.Error);
        } else if (!row.Parameters->Flags.empty()) {
            std::string flags;
            for (const std::string& f : row.Parameters->Flags) {
                flags += (flags.empty() ? "" : "; ") + f;
            }
            c.Out.Note(row.Curve + ": " + flags);
        }
    }
}

// Every sweep file in order: a path that is a folder stands for its sweep files.
std::vector<fs::path> SweepFiles(const std::vector<fs::path>& sources) {
    std::vector<fs::path> files;
    for (const fs::path& path : sources) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (fs::path& file : iv::SweepFilesIn(path)) {
                files.push_back(std::move(file));
            }
        } else {
            files.push_back(path);
        }
    }
    return files;
}

// The files are independent: this thread and one more take them in turn, each row into its
// own place, so the table comes out in file order whichever thread read a file. The first
// exception a row did not catch is thrown here, as the loop over the files would throw it.
// The table shows no distribution: each is let go at once, so the next sweep's analysis
// reuses its memory instead of touching fresh pages (some 50 KB a sweep).
std::vector<iv::ProbeRow> AnalyseSweepFilesInParallel(const std::vector<fs::path>& files,
                                                      const iv::ProbeSettings& settings,
                                                      char separator) {
    std::vector<iv::ProbeRow> rows(files.size());
    ForEachOnTwoThreads(files.size(), 2, 1, [&](std::size_t i) {
        rows[i] = iv::AnalyseSweepFile(files[i], settings, separator);
        if (rows[i].Parameters) {
            rows[i].Parameters->Distribution = {};
        }
    });
    return rows;
}

} // namespace

void IvWindow(CommandContext& c) {
    const iv::SmoothingSettings smoothing{c.Call.Whole(0), c.Call.Whole(1)};
    iv::CheckSmoothingSettings(smoothing);
    c.S.Probe.Smoothing = smoothing;
}

void IvEnergyZero(CommandContext& c) {
    const std::string& word = c.Word(0);
    if (word == kEnergyZeroDefault) {
        c.S.IVEnergyZero = iv::EnergyZero::LastNonNegative;
    } else if (word == kEnergyZeroPlasmaPotential) {
        c.S.IVEnergyZero = iv::EnergyZero::PlasmaPotential;
    } else {
        throw Error("ноль энергии: 'vp' или 'default', а не '" + word + "'");
    }
}

void ProbeArea(CommandContext& c) {
    c.S.Probe.ProbeArea = Positive(c, 0, "площадь зонда");
}

void Gas(CommandContext& c) {
    const double mass = Positive(c, 1, "масса иона");
    if (c.Word(0).empty()) {
        throw Error("укажите название газа");
    }
    c.S.Probe.Gas = c.Word(0);
    c.S.Probe.IonMass = mass;
}

void IvTeRange(CommandContext& c) {
    const double a = c.Call.Numbers.at(0);
    const double b = c.Call.Numbers.at(1);
    if (a == b) {
        throw Error("для диапазона Te нужны два разных напряжения");
    }
    c.S.Probe.TeFitRange = iv::VoltageRange{std::min(a, b), std::max(a, b)};
}

void IvTeRangeAuto(CommandContext& c) {
    c.S.Probe.TeFitRange.reset();
}

void IvIonModel(CommandContext& c) {
    const std::optional<iv::IonModel> model = iv::IonModelFromName(c.Word(0));
    if (!model) {
        throw Error("модель ионного тока: line, oml-cyl, oml-sphere, sheath43 или none, а не '" +
                    c.Word(0) + "'");
    }
    c.S.Probe.Ion = *model;
}

void IvCurrentScale(CommandContext& c) {
    c.S.Probe.CurrentPerUnit = Positive(c, 0, "the current scale");
}

void IvParams(CommandContext& c) {
    if (c.S.IV.Empty()) {
        throw Error("на графике ВАХ нет кривых");
    }
    const std::vector<iv::ProbeRow> rows = iv::AnalyseCurves(c.S.IV, c.S.Probe);
    iv::WriteProbeTableCsv(c.Word(0), rows);
    PrintRows(c, rows);
    NoteFailures(c, rows);
    c.Out.Note("записан файл " + c.Word(0));
}

void IvParamsFiles(CommandContext& c) {
    std::vector<fs::path> sources;
    for (std::size_t i = 1; i < c.Call.Words.size(); ++i) {
        const fs::path source = c.Word(i);
        std::error_code ec;
        if (!fs::exists(source, ec)) {
            throw Error(source.string() + ": нет такого файла или папки");
        }
        sources.push_back(source);
    }
    const std::vector<iv::ProbeRow> rows = AnalyseSweepFilesInParallel(
        SweepFiles(sources), c.S.Probe, c.S.Main.WorkspaceDecimalSeparator);
    iv::WriteProbeTableCsv(c.Word(0), rows);
    NoteFailures(c, rows);
    c.Out.Note("записано строк: " + std::to_string(rows.size()) + ", файл " + c.Word(0));
}

} // namespace kestrane::commands
