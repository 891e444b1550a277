// The plasma-parameter table and the analysis of many sweep files.
#include "iv/probe_table.h"

#include "error.h"
#include "iv/iv_files.h"
#include "physics/measured_value.h"
#include "text/atomic_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace kestrane::iv {

namespace fs = std::filesystem;

namespace {

std::string Number(double value) {
    if (!std::isfinite(value)) {
        // Values that were not estimated are NaN, so they become empty fields.
        return {};
    }
    std::array<char, 32> buffer{};
    // Six significant digits in general form: 0.000123456789 becomes "0.000123457" and 1234567
    // becomes "1.23457e+06".
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::general, 6);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string{};
}

std::string CsvField(const std::string& field) {
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled: a"b,c becomes "a""b,c".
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

// One column of the table after the curve's name: its title and its text for a row whose
// analysis succeeded.
struct Column {
    std::string Title;
    std::function<std::string(const ProbeParameters&)> Field;
};

using ValueOf = const MeasuredValue& (*)(const ProbeParameters&);

// The value at the end of a path of members, as a plain function.
template <auto... Path> const MeasuredValue& Of(const ProbeParameters& p) {
    // A left fold over .*: Of<&P::Temperature, &TemperatureFit::Te>(p) evaluates
    // (p.*&P::Temperature).*&TemperatureFit::Te, which is p.Temperature.Te.
    return (p.*....*Path);
}

// The titles of the measured values come from their units, so a value and its header cannot
// disagree: "Vf (В)", "σ Vf (В)" and, where the method's spread is kept, "сист. Vf (В)".
const std::vector<Column>& Columns() {
    // Built once on the first call; Header and Fields both walk this vector, so its order fixes
    // both the header and every row.
    static const std::vector<Column> columns = [] {
        const ProbeParameters units; // every value's unit, before any analysis
        std::vector<Column> c;
        const auto measured = [&](const std::string& name, ValueOf of, bool systematic,
                                  const char* sigmaName = nullptr) {
            // The unit is read from the default-constructed parameters, so a column's title does
            // not depend on any analysed row.
            const char* unit = of(units).Unit;
            c.push_back({physics::ColumnTitle(name, unit),
                         [of](const ProbeParameters& p) { return Number(of(p).Value); }});
            // sigmaName replaces the default "σ " + name title, as the hot share's column does.
            c.push_back({physics::ColumnTitle(sigmaName ? sigmaName : "σ " + name, unit),
                         [of](const ProbeParameters& p) { return Number(of(p).Sigma); }});
            if (systematic) {
                c.push_back({physics::ColumnTitle("сист. " + name, unit),
                             [of](const ProbeParameters& p) { return Number(of(p).Systematic); }});
            }
        };
        const auto text = [&](std::string title,
                              std::function<std::string(const ProbeParameters&)> field) {
            c.push_back({std::move(title), std::move(field)});
        };
        using P = ProbeParameters;
        measured("Vf", Of<&P::FloatingPotential>, true);
        measured("Vp", Of<&P::PlasmaPotential>, true);
        measured("Vp по изгибу", Of<&P::KneePotential>, false);
        measured("Te", Of<&P::Temperature, &TemperatureFit::Te>, true);
        // The bounds of the Te fit range are voltages, so their titles take the floating
        // potential's unit.
        const char* volts = units.FloatingPotential.Unit;
        text(physics::ColumnTitle("Te от", volts),
             [](const ProbeParameters& p) { return Number(p.Temperature.Range.Low); });
        text(physics::ColumnTitle("Te до", volts),
             [](const ProbeParameters& p) { return Number(p.Temperature.Range.High); });
        measured("T хол.", Of<&P::TwoGroups, &BiMaxwellianFit::Cold>, false);
        measured("T гор.", Of<&P::TwoGroups, &BiMaxwellianFit::Hot>, false);
        measured("доля горячих", Of<&P::TwoGroups, &BiMaxwellianFit::HotShare>, false,
                 "σ доли горячих");
        text("две температуры", [](const ProbeParameters& p) -> std::string {
            // Empty when the two-group fit gave no finite cold temperature; otherwise "да" or
            // "нет" according to Preferred.
            return !std::isfinite(p.TwoGroups.Cold.Value) ? ""
                   : p.TwoGroups.Preferred                ? "да"
                                                          : "нет";
        });
        measured("Iis", Of<&P::IonSaturationCurrent>, true);
        measured("ne", Of<&P::ElectronDensity>, true);
        measured("Teff", Of<&P::EffectiveTemperature>, true);
        measured("ni", Of<&P::IonDensity>, true);
        text("ионный ток",
             [](const ProbeParameters& p) -> std::string { return IonModelName(p.Settings.Ion); });
        text("окно",
             [](const ProbeParameters& p) { return std::to_string(p.Settings.Smoothing.Window); });
        text("порядок", [](const ProbeParameters& p) {
            return std::to_string(p.Settings.Smoothing.PolynomialOrder);
        });
        text("площадь (м^2)",
             [](const ProbeParameters& p) { return Number(p.Settings.ProbeArea); });
        text("газ", [](const ProbeParameters& p) { return p.Settings.Gas; });
        text("масса иона (а. е. м.)",
             [](const ProbeParameters& p) { return Number(p.Settings.IonMass); });
        text("ток (А на единицу)",
             [](const ProbeParameters& p) { return Number(p.Settings.CurrentPerUnit); });
        text("Флаги", [](const ProbeParameters& p) {
            std::string flags;
            for (const std::string& t : p.Flags) {
                // Flags are joined with "; ", with no separator before the first one.
                flags += (flags.empty() ? "" : "; ") + t;
            }
            return flags;
        });
        return c;
    }();
    return columns;
}

std::vector<std::string> Header() {
    // The curve name comes first and the error text last; Fields builds every row in the same
    // layout.
    std::vector<std::string> header{"Кривая"};
    for (const Column& c : Columns()) {
        header.push_back(c.Title);
    }
    header.push_back("Ошибка");
    return header;
}

std::vector<std::string> Fields(const ProbeRow& row) {
    std::vector<std::string> f{row.Curve};
    for (const Column& c : Columns()) {
        // A failed row still gets one empty field per column, so its error lines up under
        // "Ошибка".
        f.push_back(row.Parameters ? c.Field(*row.Parameters) : std::string());
    }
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
    // CSV rows end in CR LF and clipboard rows in LF only.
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
        // Only FastLine series that carry the fit tag are skipped; any other series with that tag
        // is analysed.
        if (curve.Kind == fit::SeriesKind::FastLine && curve.Tag == kIVFitTag) {
            continue;
        }
        ProbeRow row;
        row.Curve = curve.Title;
        try {
            // Only kestrane::Error is turned into the row's error text; any other exception leaves
            // this function.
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
    // With the error_code overloads the loop stops at the first failure, and that failure is
    // thrown after the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        const std::string ext = path.extension().string();
        const std::string filtered = " - filtered.csv";
        const bool isFiltered =
            name.size() >= filtered.size() &&
            name.compare(name.size() - filtered.size(), filtered.size(), filtered) == 0;
        // An entry whose type cannot be read fails is_regular_file and is skipped rather than
        // thrown.
        std::error_code typeError;
        // Only ".csv" and ".CSV" match; a mixed-case extension such as ".Csv" is left out.
        if ((ext == ".csv" || ext == ".CSV") && !isFiltered && it->is_regular_file(typeError)) {
            files.push_back(path);
        }
    }
    if (ec) {
        throw Error("Папка \"" + folder.string() + "\" не читается: " + ec.message());
    }
    // Sorting by path comparison gives a fixed order whatever order the directory iterator
    // returns.
    std::sort(files.begin(), files.end());
    return files;
}

ProbeRow AnalyseSweepFile(const fs::path& fileName, const ProbeSettings& settings, char separator) {
    ProbeRow row;
    // The title is set before reading, so a file that fails still names its row.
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
        // If the path's type cannot be read, is_directory returns false and the path is analysed
        // as a file; an unreadable folder throws from SweepFilesIn, and the rows gathered so far
        // are lost.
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
