// The min/max envelope the chart draws big spectra from: budgets and peaks.
#include "chart/line_envelope.h"

#include <QtTest>

#include <cmath>

// Checks that LineEnvelope thins a long line to a point budget without losing its extremes, reads
// points in place from a PointSource, and keeps very small or empty lines as they are.
class TestLineEnvelope : public QObject {
    Q_OBJECT
private slots:
    // A million points of a sine, with one spike and one dip, are cut for several windows and
    // budgets. Each cut must be sorted, must reach both edges of the window, and must show an
    // extreme exactly when that extreme lies inside the window.
    void keepsEveryPeakWithinTheBudget() {
        std::vector<kestrane::SpectrumPoint> points;
        // The X step is 1e-4, so X runs from 400 up to 400 + 999999e-4 = 499.9999.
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
            // The limit is the larger of Budget + 2 and 4000. For the 300 case that limit is 4000;
            // for the 100000 case it is 100002.
            QVERIFY(cut.size() <= std::max(c.Budget + 2, 4000));
            QVERIFY(std::is_sorted(cut.begin(), cut.end(),
                                   [](auto& a, auto& b) { return a.key < b.key; }));
            // The cut reaches the edges of the view (to within one bucket of the level).
            const double slack = (c.Hi - c.Lo) * 0.01;
            QVERIFY(cut.front().key <= c.Lo + slack);
            // Hi is clamped to the last X because 500 lies past 499.9999, where no point can
            // exist.
            QVERIFY(cut.back().key >= std::min(c.Hi, points.back().X) - slack);
            // The spike sits at X = 400 + 123457e-4 = 412.3457, inside 400–500 and 412–413. The
            // dip sits at 487.6543, inside 400–500 and 487–488.5.
            const double spikeX = points[123457].X;
            const double dipX = points[876543].X;
            double top = -1e9;
            double bottom = 1e9;
            for (const QCPGraphData& d : cut) {
                top = std::max(top, d.value);
                bottom = std::min(bottom, d.value);
            }
            // The sine never reaches ±50, so top equals 50 only if the spike point itself survived
            // the thinning. Comparing both booleans also fails if the extreme shows up outside its
            // window.
            QCOMPARE(top == 50.0, spikeX >= c.Lo && spikeX <= c.Hi);
            QCOMPARE(bottom == -50.0, dipX >= c.Lo && dipX <= c.Hi);
        }
        // A budget that fits every visible point gets them all.
        QCOMPARE(envelope.select(450, 450.01, 1000).size(), qsizetype(102));
    }

    // Points left in a file's bytes are read where they lie: no view decodes the whole line,
    // and every cut is the one made from the same points in memory.
    void pointsInAFileAreReadWhereTheyLie() {
        // Computes each point from its index and counts DecodeInto calls. The test can then tell
        // whether the envelope ever decoded the whole line at once.
        struct CountingSource final : kestrane::PointSource<kestrane::SpectrumPoint> {
            std::size_t Size() const override { return 200000; }
            kestrane::SpectrumPoint At(std::size_t i) const override {
                return {300.0 + static_cast<double>(i) * 1e-3,
                        std::cos(static_cast<double>(i) * 0.003) + (i == 77777 ? 9.0 : 0.0)};
            }
            void DecodeInto(std::vector<kestrane::SpectrumPoint>& out) const override {
                ++Decodes;
                out.clear();
                for (std::size_t i = 0; i < Size(); ++i) {
                    out.push_back(At(i));
                }
            }
            // Must be mutable so the const DecodeInto can count.
            mutable int Decodes = 0;
        };
        const auto source = std::make_shared<const CountingSource>();
        const kestrane::SharedPoints<kestrane::SpectrumPoint> inFile(source);
        std::vector<kestrane::SpectrumPoint> copy;
        source->DecodeInto(copy);
        // The copy above was made through DecodeInto, so the count is reset here. Only decodes
        // triggered by the lazy envelope are counted from this point on.
        source->Decodes = 0;
        LineEnvelope lazy;
        lazy.build(inFile);
        LineEnvelope plain;
        plain.build(copy);
        const struct {
            double Lo, Hi;
            int Budget;
        } cases[] = {{300, 500, 3000}, {370, 380, 3000}, {377.7, 377.8, 3000}, {250, 260, 10}};
        for (const auto& c : cases) {
            const QVector<QCPGraphData> a = lazy.select(c.Lo, c.Hi, c.Budget);
            const QVector<QCPGraphData> b = plain.select(c.Lo, c.Hi, c.Budget);
            // Both envelopes must give identical cuts, key for key and value for value, with exact
            // comparisons.
            QCOMPARE(a.size(), b.size());
            for (qsizetype i = 0; i < a.size(); ++i) {
                QCOMPARE(a[i].key, b[i].key);
                QCOMPARE(a[i].value, b[i].value);
            }
        }
        QCOMPARE(lazy.full().size(), qsizetype(200000));
        // Even full(), which returns all 200000 points, must have been produced without a single
        // DecodeInto call.
        QCOMPARE(source->Decodes, 0);
    }

    // Three points stay whole under a budget of 1. An empty build must select nothing.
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
