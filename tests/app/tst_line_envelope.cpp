// The min/max envelope the chart draws big spectra from: budgets and peaks.
#include "chart/line_envelope.h"

#include <QtTest>

#include <cmath>

class TestLineEnvelope : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryPeakWithinTheBudget() {
        std::vector<kestrane::SpectrumPoint> points;
        const int n = 1000000;
        for (int i = 0; i < n; ++i) {
            points.push_back({400.0 + i * 1e-4, std::sin(i * 0.01)});
        }
        points[123457].Y = 50;  // a one-point spike
        points[876543].Y = -50; // and a one-point dip
        LineEnvelope envelope;
        envelope.build(points);
        QCOMPARE(envelope.fullSize(), size_t(n));
        const struct {
            double Lo, Hi;
            int Budget;
        } cases[] = {{400, 500, 4000}, {400, 500, 300}, {412, 413, 4000}, {487, 488.5, 100000}};
        for (const auto& c : cases) {
            const QVector<QCPGraphData> cut = envelope.select(c.Lo, c.Hi, c.Budget);
            QVERIFY(!cut.isEmpty());
            QVERIFY(cut.size() <= std::max(c.Budget + 2, 4000));
            QVERIFY(std::is_sorted(cut.begin(), cut.end(),
                                   [](auto& a, auto& b) { return a.key < b.key; }));
            // The cut reaches the edges of the view (to within one bucket of the level).
            const double slack = (c.Hi - c.Lo) * 0.01;
            QVERIFY(cut.front().key <= c.Lo + slack);
            QVERIFY(cut.back().key >= std::min(c.Hi, points.back().X) - slack);
            const double spikeX = points[123457].X;
            const double dipX = points[876543].X;
            double top = -1e9;
            double bottom = 1e9;
            for (const QCPGraphData& d : cut) {
                top = std::max(top, d.value);
                bottom = std::min(bottom, d.value);
            }
            QCOMPARE(top == 50.0, spikeX >= c.Lo && spikeX <= c.Hi);
            QCOMPARE(bottom == -50.0, dipX >= c.Lo && dipX <= c.Hi);
        }
        // A budget that fits every visible point gets them all.
        QCOMPARE(envelope.select(450, 450.01, 1000).size(), qsizetype(102));
    }

    void smallLinesAreKeptWhole() {
        LineEnvelope envelope;
        envelope.build({{1, 5}, {2, 6}, {3, 4}});
        QCOMPARE(envelope.select(0, 10, 1).size(), qsizetype(3));
        LineEnvelope none;
        none.build({});
        QVERIFY(none.select(0, 1, 10).isEmpty());
    }
};

QTEST_MAIN(TestLineEnvelope)
#include "tst_line_envelope.moc"
