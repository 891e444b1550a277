// The plasma-parameter table and the analysis of many sweep files.
#include "iv/probe_table.h"

#include "error.h"
#include "iv/iv_files.h"
#include "text/atomic_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kestrane::iv {

namespace fs = std::filesystem;

namespace {

std::string Number(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::general, 6);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string{};
}

std::string CsvField(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (char ch : field) {
        quoted += ch;
        if (ch == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// A TAB or line break inside a title would break the clipboard's grid.
std::string TabField(std::string field) {
    std::replace_if(
        field.begin(), field.end(), [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; },
        ' ');
    return field;
}

const std::vector<std::string>& Header() {
    static const std::vector<std::string> header = {
        "Кривая",
        "Vf (В)",
        "σ Vf (В)",
        "сист. Vf (В)",
        "Vp (В)",
        "σ Vp (В)",
        "сист. Vp (В)",
        "Vp по изгибу (В)",
        "σ Vp по изгибу (В)",
        "Te (эВ)",
        "σ Te (эВ)",
        "сист. Te (эВ)",
        "Te от (В)",
        "Te до (В)",
        "T хол. (эВ)",
        "σ T хол. (эВ)",
        "T гор. (эВ)",
        "σ T гор. (эВ)",
        "доля горячих",
        "σ доли горячих",
        "две температуры",
        "Iis (А)",
        "σ Iis (А)",
        "сист. Iis (А)",
        "ne (м^-3)",
        "σ ne (м^-3)",
        "сист. ne (м^-3)",
        "Teff (эВ)",
        "σ Teff (эВ)",
        "сист. Teff (эВ)",
        "ni (м^-3)",
        "σ ni (м^-3)",
        "сист. ni (м^-3)",
        "ионный ток",
        "окно",
        "порядок",
        "площадь (м^2)",
        "газ",
        "масса иона (а. е. м.)",
        "ток (А на единицу)",
        "Флаги",
        "Ошибка",
    };
    return header;
}

std::vector<std::string> Fields(const ProbeRow& row) {
    std::vector<std::string> f{row.Curve};
    if (!row.Parameters) {
        f.resize(Header().size() - 1);
        f.push_back(row.Error);
        return f;
    }
    const ProbeParameters& p = *row.Parameters;
    const auto full = [&](const Quantity& q) {
        f.push_back(Number(q.Value));
        f.push_back(Number(q.Sigma));
        f.push_back(Number(q.Systematic));
    };
    const auto pair = [&](const Quantity& q) {
        f.push_back(Number(q.Value));
        f.push_back(Number(q.Sigma));
    };
    full(p.FloatingPotential);
    full(p.PlasmaPotential);
    pair(p.KneePotential);
    full(p.Temperature.Te);
    f.push_back(Number(p.Temperature.Range.Low));
    f.push_back(Number(p.Temperature.Range.High));
    pair(p.TwoGroups.Cold);
    pair(p.TwoGroups.Hot);
    pair(p.TwoGroups.HotShare);
    f.push_back(!std::isfinite(p.TwoGroups.Cold.Value) ? "" : p.TwoGroups.Preferred ? "да" : "нет");
    full(p.IonSaturationCurrent);
    full(p.ElectronDensity);
    full(p.EffectiveTemperature);
    full(p.IonDensity);
    f.push_back(IonModelName(p.Settings.Ion));
    f.push_back(std::to_string(p.Settings.Smoothing.Window));
    f.push_back(std::to_string(p.Settings.Smoothing.PolynomialOrder));
    f.push_back(Number(p.Settings.ProbeArea));
    f.push_back(p.Settings.Gas);
    f.push_back(Number(p.Settings.IonMass));
    f.push_back(Number(p.Settings.CurrentPerUnit));
    std::string flags;
    for (const std::string& text : p.Flags) {
        flags += (flags.empty() ? "" : "; ") + text;
    }
    f.push_back(flags);
    f.push_back(row.Error);
    return f;
}

void AppendLine(std::string& out, const std::vector<std::string>& fields, TableFormat format) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += format == TableFormat::Csv ? ',' : '\t';
        }
        out += format == TableFormat::Csv ? CsvField(fields[i]) : TabField(fields[i]);
    }
    out += format == TableFormat::Csv ? "\r\n" : "\n";
}

} // namespace

std::string ProbeTableText(const std::vector<ProbeRow>& rows, TableFormat format) {
    std::string out;
    AppendLine(out, Header(), format);
    for (const ProbeRow& row : rows) {
        AppendLine(out, Fields(row), format);
    }
    return out;
}

void WriteProbeTableCsv(const fs::path& fileName, const std::vector<ProbeRow>& rows) {
    text::WriteFileAtomically(fileName, ProbeTableText(rows, TableFormat::Csv));
}

std::vector<ProbeRow> AnalyseCurves(const fit::SeriesModel& chart, const ProbeSettings& settings) {
    std::vector<ProbeRow> rows;
    for (const IVCurve& curve : chart.Items) {
        if (curve.Kind == fit::SeriesKind::FastLine && curve.Tag == kIVFitTag) {
            continue;
        }
        ProbeRow row;
        row.Curve = curve.Title;
        try {
            row.Parameters = AnalyseProbeCurve(curve, settings);
        } catch (const Error& e) {
            row.Error = e.what();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<fs::path> SweepFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        const std::string ext = path.extension().string();
        const std::string filtered = " - filtered.csv";
        const bool isFiltered =
            name.size() >= filtered.size() &&
            name.compare(name.size() - filtered.size(), filtered.size(), filtered) == 0;
        std::error_code typeError;
        if ((ext == ".csv" || ext == ".CSV") && !isFiltered && it->is_regular_file(typeError)) {
            files.push_back(path);
        }
    }
    if (ec) {
        throw Error("Папка \"" + folder.string() + "\" не читается: " + ec.message());
    }
    std::sort(files.begin(), files.end());
    return files;
}

ProbeRow AnalyseSweepFile(const fs::path& fileName, const ProbeSettings& settings, char separator) {
    ProbeRow row;
    row.Curve = CurveTitleFromFileName(fileName);
    try {
        row.Parameters = AnalyseProbeCurve(
            CurveFromSamples(ReadRawFile(fileName, separator), row.Curve), settings);
    } catch (const Error& e) {
        row.Error = e.what();
    }
    return row;
}

std::vector<ProbeRow> AnalyseSweepFiles(const std::vector<fs::path>& paths,
                                        const ProbeSettings& settings, char separator) {
    std::vector<ProbeRow> rows;
    for (const fs::path& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (const fs::path& file : SweepFilesIn(path)) {
                rows.push_back(AnalyseSweepFile(file, settings, separator));
            }
        } else {
            rows.push_back(AnalyseSweepFile(path, settings, separator));
        }
    }
    return rows;
}

} // namespace kestrane::iv
