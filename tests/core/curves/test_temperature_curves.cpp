// ln Z of a line and the points of one spectrum's curve.
#include "curves/temperature_curves.h"

#include "error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrane {
namespace {

TEST(CurveLnZ, WorkedExample) {
    // Row 0, FirstK 1.5: divisor 3; Z = 2 · 300 / 4 / 3 = 50.
    const double y = CurveLnZ(2, 4, 300, 0, 1.5F);
    EXPECT_NEAR(y, 3.912023006, 5e-10);
    EXPECT_EQ(y, static_cast<double>(std::log(50.0L) / std::log(2.718281828L)));
    // The base is not e: ln 50 itself is 3.9120230054.
    EXPECT_NE(y, std::log(50.0));
}

TEST(CurveLnZ, DivisorIsTwoK) {
    // Z = 1 exactly when k equals the divisor: row 4 gives (4 + 1.5 − 0.5) · 2 + 1 = 11.
    for (int row : {0, 4, 19, 23}) {
        const double divisor = (row + 1.5 - 0.5) * 2 + 1;
        EXPECT_EQ(CurveLnZ(divisor, 1, 1, row, 1.5F), 0.0) << row;
    }
}

struct FailureCase {
    double k, S, I;
    const char* message;
};

TEST(CurveLnZ, FloatingPointFailures) {
    const std::vector<FailureCase> cases = {
        {1, 0, 5, "Floating point division by zero"},  // S = 0, k · I ≠ 0
        {0, 0, 5, "Invalid floating point operation"}, // S = 0, k · I = 0
        {1, 0, 0, "Invalid floating point operation"},
        {0, 2, 5, "Floating point division by zero"}, // Z = 0
        {1, 2, 0, "Floating point division by zero"},
        {-0.0, 2, 5, "Floating point division by zero"},
        {-1, 2, 5, "Invalid floating point operation"}, // Z < 0
        {1, -2, 5, "Invalid floating point operation"},
        {1, 2, -5, "Invalid floating point operation"},
        {std::nan(""), 2, 5, "Invalid floating point operation"},
    };
    for (const FailureCase& c : cases) {
        try {
            CurveLnZ(c.k, c.S, c.I, 0, 1.5F);
            ADD_FAILURE() << "no error for k=" << c.k << " S=" << c.S << " I=" << c.I;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message) << "k=" << c.k << " S=" << c.S << " I=" << c.I;
        }
    }
    EXPECT_NO_THROW(CurveLnZ(-1, -2, 5, 0, 1.5F)); // two signs cancel
}

CoefficientTable NumberedTable(int count) {
    // Row r: k = divisor of row r, S = 1, F(K) = 100 + r, so with I = e^0 ... the point of
    // row r is (100 + r, ln I).
    CoefficientTable table;
    table.ResetToZeros(count);
    for (int r = 0; r < count; ++r) {
        table.Rows.Edit(static_cast<std::size_t>(r)) = {(r + 1.0) * 2 + 1, 1, 100.0 + r};
    }
    return table;
}

CurvePeaks PeaksOnRows(const std::vector<int>& rows) {
    CurvePeaks peaks;
    for (int row : rows) {
        peaks.Points.push_back({500.0 + row, 1.0, row});
    }
    return peaks;
}

std::vector<int> Rows(int first, int last) {
    std::vector<int> rows;
    for (int r = first; r <= last; ++r) {
        rows.push_back(r);
    }
    return rows;
}

struct MappingCase {
    const char* name;
    std::vector<int> lineRows;
    std::vector<int> coefficientRows; // the rows the points must come from
};

TEST(CurvePoints, EachPeakUsesItsOwnLine) {
    const CoefficientTable table = NumberedTable(24);
    std::vector<int> gap = Rows(1, 6);
    for (int r = 8; r <= 12; ++r) {
        gap.push_back(r); // line 7 found no peak
    }
    std::vector<int> gapRows = Rows(0, 5);
    for (int r = 7; r <= 11; ++r) {
        gapRows.push_back(r);
    }
    const std::vector<MappingCase> cases = {
        {"30 peaks from row 1", Rows(1, 30), Rows(0, 23)},
        {"10 peaks from row 5", Rows(5, 14), Rows(4, 13)},
        {"10 peaks from row 20", Rows(20, 29), Rows(19, 23)},
        {"all beyond the table", Rows(25, 30), {}},
        {"no peaks", {}, {}},
        {"a line without a peak", gap, gapRows},
    };
    for (const MappingCase& c : cases) {
        const std::vector<CurvePoint> points = CurvePoints(PeaksOnRows(c.lineRows), table, 1.5F);
        ASSERT_EQ(points.size(), c.coefficientRows.size()) << c.name;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].X, 100.0 + c.coefficientRows[i]) << c.name << " point " << i;
            EXPECT_EQ(points[i].Y, 0.0) << c.name << " point " << i; // k matched the row's 2K
        }
    }
}

TEST(CurvePoints, ZeroTableFailsAtFirstPoint) {
    CoefficientTable zeros;
    zeros.ResetToZeros(24);
    try {
        CurvePoints(PeaksOnRows(Rows(1, 5)), zeros, 1.5F);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation (линия 1, спектр \"\")");
    }
}

} // namespace
} // namespace kestrane
