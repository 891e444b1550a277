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
    return {"probe, 1", p, ""};
}

TEST(ProbeTableText, HeaderWithUnitsAndRows) {
    const std::vector<ProbeRow> rows = {Row(), {"bad\tname", std::nullopt, "Файл не найден!"}};
    const std::string tsv = ProbeTableText(rows, TableFormat::Tabs);
    const std::string header =
        "Кривая\tVf (V)\tσ Vf (V)\tVp (V)\tσ Vp (V)\tTe (eV)\tσ Te (eV)\tTe fit from (V)\tTe fit "
        "to "
        "(V)\tIis (A)\tσ Iis (A)\tne (m^-3)\tσ ne (m^-3)\tTeff (eV)\tσ Teff (eV)\tni Bohm "
        "(m^-3)\tσ ni (m^-3)\twindow\torder\tarea (m^2)\tgas\tion mass (u)\tОшибка\n";
    EXPECT_EQ(tsv.substr(0, header.size()), header);
    // Six significant digits, "." decimals, an empty field for what was not estimated.
    EXPECT_NE(tsv.find("\nprobe, 1\t-1.25\t0.004\t5.00012\t0.01\t2\t0.0123457\t0.5\t4.75\t"
                       "0.00053\t2e-07\t2.64e+17\t1.5e+15\t1.98\t\t3.5e+17\t1e+16\t500\t3\t1e-06\t"
                       "Ar\t39.948\t\n"),
              std::string::npos)
        << tsv;
    // A failed row keeps its name (a TAB inside becomes a blank) and its reason.
    EXPECT_NE(tsv.find("\nbad name\t\t\t"), std::string::npos);
    const std::string tail = "\tФайл не найден!\n";
    EXPECT_EQ(tsv.substr(tsv.size() - tail.size()), tail);

    const std::string csv = ProbeTableText(rows, TableFormat::Csv);
    EXPECT_EQ(csv.rfind("Кривая,Vf (V),σ Vf (V),", 0), 0U);
    EXPECT_NE(csv.find("\r\n\"probe, 1\",-1.25,0.004,"), std::string::npos);
    // In CSV a TAB stays inside its field.
    EXPECT_EQ(csv.find('\t'), csv.find("bad\tname") + 3);
}

TEST(ProbeTableCsv, WrittenAtomicallyAndReadBack) {
    const fs::path file =
        fs::temp_directory_path() / ("kestrane_probe_table_" + std::to_string(::getpid()) + ".csv");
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
    model.SweepSamples = 1501;
    model.VoltageStep = 0.01;
    model.LeadSamples = 50;
    model.TailSamples = 50;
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

    const auto files = SweepFilesIn(folder);
    ASSERT_EQ(files.size(), 3U);
    EXPECT_EQ(files[0].filename(), "broken.csv");
    EXPECT_EQ(files[2].filename(), "sweep2.csv");

    const std::vector<ProbeRow> rows =
        AnalyseSweepFiles({folder, folder / "sweep1.csv"}, ProbeSettings{}, '.');
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].Curve, "broken");
    EXPECT_FALSE(rows[0].Parameters);
    EXPECT_FALSE(rows[0].Error.empty());
    for (std::size_t i : {1U, 2U, 3U}) {
        ASSERT_TRUE(rows[i].Parameters) << rows[i].Error;
        EXPECT_NEAR(rows[i].Parameters->Temperature.Te.Value, 2.0, 0.06);
    }
    EXPECT_EQ(rows[1].Curve, "sweep1");
    EXPECT_EQ(rows[3].Curve, "sweep1");
    EXPECT_EQ(rows[1].Parameters->Temperature.Te.Value, rows[3].Parameters->Temperature.Te.Value);
    fs::remove_all(folder);
    EXPECT_THROW(SweepFilesIn(folder), kestrane::Error);
}

} // namespace
