// Temperatures of every spectrum's cold and hot group, with the lines the user left out, and
// the results table rendered as tab-separated text and as CSV.
//
// The groups are point numbers of the curve as the chart holds it (its points in ascending
// F(K)), so a group means the same points whether or not some are left out; a left-out point
// inside a group is dropped from that group's fit. Left-out points are named by their line
// (line-table row), so the choice holds for every spectrum and for every rebuild of the curves.
#pragma once

#include "curves/coefficient_table.h"
#include "curves/curves_chart_operations.h"
#include "curves/temperature_fit.h"
#include "fit/fit_types.h"
#include "peaks/peak_intensity.h"
#include "peaks/peak_types.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kestrane {

// One point of a Boltzmann plot and the line it belongs to.
struct BoltzmannPoint {
    double X = 0; // F(K), cm⁻¹
    double Y = 0; // ln Z
    int LineRow = 0;
};

// The curve's points in the chart's order (ascending F(K), equal F(K) in line order): the
// points of CurvePoints with their lines. Throws as CurveLnZ does.
std::vector<BoltzmannPoint> BoltzmannPoints(const CurvePeaks& peaks, const CoefficientTable& table,
                                            float firstK);
// The same with only the peaks the intensity rule keeps (KeptByRule), as BuildCurves takes them.
std::vector<BoltzmannPoint> BoltzmannPoints(const CurvePeaks& peaks, const CoefficientTable& table,
                                            float firstK, PeakIntensityRule rule);

// Lines left out of every fit, by line-table row.
struct LineExclusion {
    std::set<int> Lines;

    bool Excludes(int lineRow) const { return Lines.contains(lineRow); }
    // Leaves the line out, or takes it back in; returns whether it is now left out.
    bool Toggle(int lineRow);
    void Exclude(int lineRow) { Lines.insert(lineRow); }
    void Include(int lineRow) { Lines.erase(lineRow); }
};

// The points numbered group.From … group.To (from 1) less the left-out lines, rounded to
// single precision as every fit takes them. Empty when the group does not fit the curve.
fit::PointArray GroupPoints(const std::vector<BoltzmannPoint>& curve, GroupRange group,
                            const LineExclusion& excluded);

// A point's distance from its group's fit line, for the residual plot under the curves.
struct GroupResidual {
    double X = 0;        // F(K)
    double Residual = 0; // ln Z − (Slope · F(K) + Intercept), on the single-precision point
    int LineRow = 0;
    bool Excluded = false; // left out of the fit; its residual is still shown
};

// The residuals of the points group.From … group.To about `fit` (the group's own fit); empty
// when the group does not fit the curve or there is no fit.
std::vector<GroupResidual> GroupResiduals(const std::vector<BoltzmannPoint>& curve,
                                          GroupRange group, const LineExclusion& excluded,
                                          const LineRegression& fit);

// Everything the temperatures depend on besides the peak table.
struct TemperatureSettings {
    GroupRange ColdGroup{1, 9};
    GroupRange HotGroup{10, 23};
    LineExclusion Excluded;
    double Confidence = kDefaultConfidence;
};

inline constexpr const char* kGroupOutsideCurveText = "группа вне точек кривой";
// A group the chart shows no fit of while it shows others.
inline constexpr const char* kGroupNotProcessedText = "группа не обработана";

struct SpectrumTemperatures {
    std::string Title; // the curve's title
    int Index = 0;     // position in the peak table, from 1
    TemperatureResult Cold;
    TemperatureResult Hot;
};

// One entry per entry of the peak table, in its order. A group that does not fit a curve
// gives an invalid result with kGroupOutsideCurveText; a curve whose ln Z cannot be taken
// (CurveLnZ throws) gives both groups that error's message as their problem.
std::vector<SpectrumTemperatures> ComputeTemperatures(const std::vector<CurvePeaks>& peakTable,
                                                      const CoefficientTable& table, float firstK,
                                                      const TemperatureSettings& settings);
// The same from curves already built.
SpectrumTemperatures CurveTemperatures(const std::vector<BoltzmannPoint>& curve,
                                       const TemperatureSettings& settings);

// The table as the window copies it: a header, then a row per spectrum and group: spectrum,
// group, T, ±σ, the interval, R², points, the fitted F(K) range; tabs between, "\n" after each
// row; "." decimals; σ to two significant digits and T to the same place (kelvin to 0.1 K
// where σ is 0 or unknown). An invalid result fills T with its problem.
std::string FormatTemperatureTable(const std::vector<SpectrumTemperatures>& rows);

// CSV (RFC 4180, UTF-8, "." decimals, CR LF): a header row, then one row per spectrum with
// the cold and the hot group side by side; numbers in the shortest form that reads back
// exactly; empty fields where a value does not exist (no fit, two points, an infinite end).
std::string FormatTemperatureCsv(const std::vector<SpectrumTemperatures>& rows);
// ",T<group>_K,sigma<group>_K": the CSV columns of one group's temperature, named from its
// unit; group is "_cold" or "_hot".
std::string TemperatureColumns(const std::string& group);
// Written atomically; throws kestrane::Error when the file cannot be written.
void SaveTemperatureCsv(const std::filesystem::path& path,
                        const std::vector<SpectrumTemperatures>& rows);

// Number text shared by the tables: fixed with `decimals` decimals, or the shortest exact
// form when decimals < 0; "." whatever the locale.
std::string NumberText(double value, int decimals);
// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

} // namespace kestrane
