// The plasma-parameter table as clipboard text and CSV, and the analysis of many sweep files.
#include "error.h"
#include "iv/probe_model.h"
#include "iv/probe_table.h"
#include "text/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestrane::iv;

namespace {

// Each field gets a distinct value so that every column can be checked by position. The comma in
// the name forces quoting in CSV, kNotEstimated leaves an empty sigma field, and the two flags are
// joined with "; ".
ProbeRow Row() {
    ProbeParameters p;
    p.FloatingPotential = {-1.25, 0.004, "V"};
    p.PlasmaPotential = {5.0001234, 0.01, "V"};
    p.Temperature.Te = {2.0, 0.0123456789, "eV"};
    p.Temperature.Range = {0.5, 4.75};
    p.IonSaturationCurrent = {5.3e-4, 2e-7, "A"};
    p.ElectronDensity = {2.64e17, 1.5e15, "m^-3"};
    p.EffectiveTemperature = {1.98, kNotEstimated, "eV"};
    p.IonDensity = {3.5e17, 1e16, "m^-3"};
    p.Temperature.Te.Systematic = 0.01;
    p.KneePotential = {5.5, 0.02, "V"};
    p.TwoGroups.Cold = {1.3, 0.05, "eV"};
    p.TwoGroups.Hot = {6.1, 0.4, "eV"};
    p.TwoGroups.HotShare = {0.05, 0.01, ""};
    p.TwoGroups.Preferred = true;
    p.Flags = {"Iis < 0", "ni < 0"};
    return {"probe, 1", p, ""};
}

TEST(ProbeTableText, HeaderWithUnitsAndRows) {
    // The second row has no parameters, a TAB in its name and an error text, so it checks the
    // failure layout beside a full row.
    const std::vector<ProbeRow> rows = {Row(), {"bad\tname", std::nullopt, "Файл не найден!"}};
    const std::string tsv = ProbeTableText(rows, TableFormat::Tabs);
    const std::string header =
        "Кривая\tVf (В)\tσ Vf (В)\tсист. Vf (В)\tVp (В)\tσ Vp (В)\tсист. Vp (В)\tVp по изгибу "
        "(В)\tσ Vp по изгибу (В)\tTe (эВ)\tσ Te (эВ)\tсист. Te (эВ)\tTe от (В)\tTe до (В)\tT хол. "
        "(эВ)\tσ T хол. (эВ)\tT гор. (эВ)\tσ T гор. (эВ)\tдоля горячих\tσ доли горячих\tдве "
        "температуры\tIis (А)\tσ Iis (А)\tсист. Iis (А)\tne (м^-3)\tσ ne (м^-3)\tсист. ne "
        "(м^-3)\tTeff (эВ)\tσ Teff (эВ)\tсист. Teff (эВ)\tni (м^-3)\tσ ni (м^-3)\tсист. ni "
        "(м^-3)\tионный ток\tокно\tпорядок\tплощадь (м^2)\tгаз\tмасса иона (а. е. м.)\tток (А "
        "на единицу)\tФлаги\tОшибка\n";
    // Only the start of the output is compared with the header, because the data rows follow it.
    EXPECT_EQ(tsv.substr(0, header.size()), header);
    // Six significant digits, "." decimals, an empty field for what was not estimated, the
    // systematic part beside each sigma, the two groups, the ion model and the flags.
    EXPECT_NE(tsv.find("\nprobe, 1\t-1.25\t0.004\t\t5.00012\t0.01\t\t5.5\t0.02\t2\t0.0123457\t"
                       "0.01\t0.5\t4.75\t1.3\t0.05\t6.1\t0.4\t0.05\t0.01\tда\t0.00053\t2e-07\t\t"
                       "2.64e+17\t1.5e+15\t\t1.98\t\t\t3.5e+17\t1e+16\t\tline\t500\t3\t1e-06\tAr\t"
                       "39.948\t0.001\tIis < 0; ni < 0\t\n"),
              std::string::npos)
        << tsv;
    // A failed row keeps its name (a TAB inside becomes a blank) and its reason.
    EXPECT_NE(tsv.find("\nbad name\t\t\t"), std::string::npos);
    // The error is the last field of a failed row, so the whole table ends with it.
    const std::string tail = "\tФайл не найден!\n";
    EXPECT_EQ(tsv.substr(tsv.size() - tail.size()), tail);

    const std::string csv = ProbeTableText(rows, TableFormat::Csv);
    EXPECT_EQ(csv.rfind("Кривая,Vf (В),σ Vf (В),", 0), 0U);
    // CSV rows end in CRLF, and the name containing a comma is quoted, unlike in the tab text.
    EXPECT_NE(csv.find("\r\n\"probe, 1\",-1.25,0.004,,"), std::string::npos);
    // In CSV a TAB stays inside its field.
    EXPECT_EQ(csv.find('\t'), csv.find("bad\tname") + 3);
}

TEST(ProbeTableCsv, WrittenAtomicallyAndReadBack) {
    const fs::path file =
        fs::temp_directory_path() / ("kestrane_probe_table_" + std::to_string(::getpid()) + ".csv");
    // The written file must match ProbeTableText in CSV form byte for byte, so the file writer
    // adds nothing of its own.
    WriteProbeTableCsv(file, {Row()});
    EXPECT_EQ(kestrane::text::ReadWholeFile(file), ProbeTableText({Row()}, TableFormat::Csv));
    fs::remove(file);
}

TEST(AnalyseSweepFiles, OneRowPerSweepFromFilesAndFolders) {
    const fs::path folder =
        fs::temp_directory_path() / ("kestrane_probe_sweeps_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ProbeModel model;
    model.SweepLow = -4.0;
    // 1501 samples 0.01 V apart from -4 V reach 11 V, past Vp at 5 V.
    model.SweepSamples = 1501;
    model.VoltageStep = 0.01;
    model.LeadSamples = 50;
    model.TailSamples = 50;
    // The files are written seed 2 first, so the name order checked below cannot come from
    // creation order.
    for (unsigned seed : {2U, 1U}) {
        model.Seed = seed;
        model.NoiseSigma = 0.002;
        std::ofstream(folder / ("sweep" + std::to_string(seed) + ".csv"), std::ios::binary)
            << ProbeRecordCsv(model);
    }
    // What the program writes beside a raw file, and a broken record.
    std::ofstream(folder / "sweep1 - filtered.csv", std::ios::binary) << "CH1,CH2\r\n1,2\r\n";
    std::ofstream(folder / "broken.csv", std::ios::binary) << "TIME,CH1,CH2\r\n0,x,1\r\n";
    std::ofstream(folder / "notes.txt", std::ios::binary) << "text";

    // Of five files only three count: the .txt and the " - filtered" file are left out, and the
    // rest are sorted by name.
    const auto files = SweepFilesIn(folder);
    ASSERT_EQ(files.size(), 3U);
    EXPECT_EQ(files[0].filename(), "broken.csv");
    EXPECT_EQ(files[2].filename(), "sweep2.csv");

    // The folder expands to broken, sweep1 and sweep2 in that order. The explicitly named
    // sweep1.csv then adds a fourth row, because the duplicate is kept.
    const std::vector<ProbeRow> rows =
        AnalyseSweepFiles({folder, folder / "sweep1.csv"}, ProbeSettings{}, '.');
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].Curve, "broken");
    // A record that fails to parse gives a row with a reason rather than an exception, so the
    // other files still get analysed.
    EXPECT_FALSE(rows[0].Parameters);
    EXPECT_FALSE(rows[0].Error.empty());
    for (std::size_t i : {1U, 2U, 3U}) {
        ASSERT_TRUE(rows[i].Parameters) << rows[i].Error;
        EXPECT_NEAR(rows[i].Parameters->Temperature.Te.Value, 2.0, 0.06);
    }
    EXPECT_EQ(rows[1].Curve, "sweep1");
    EXPECT_EQ(rows[3].Curve, "sweep1");
    // The same file analysed twice must give the identical Te, not merely a close one.
    EXPECT_EQ(rows[1].Parameters->Temperature.Te.Value, rows[3].Parameters->Temperature.Te.Value);
    fs::remove_all(folder);
    // Listing a folder that no longer exists throws instead of returning an empty list.
    EXPECT_THROW(SweepFilesIn(folder), kestrane::Error);
}

} // namespace
