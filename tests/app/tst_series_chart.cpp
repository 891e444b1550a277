// The chart of a series list: what it draws from the model, its legend check boxes, hits and
// conversions in the flat and the three-dimensional look.
#include "chart/check_legend_item.h"
#include "chart/depth_graph.h"
#include "chart/picture_export.h"
#include "chart/series_chart.h"
#include "support/window_fixture.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using kestrane::fit::Series;
using kestrane::fit::SeriesKind;
using kestrane::fit::SeriesModel;

namespace {

// Builds a series of count points at X = 0, 10, 20 and so on, with Y = slope * i + offset; for
// slope -1 and offset 10, point 2 is (20, 8), the point the hit test aims at.
Series MakeSeries(const std::string& title, kestrane::Color color, SeriesKind kind, double slope,
                  double offset, int count) {
    Series s;
    s.Title = title;
    s.Color = color;
    s.Kind = kind;
    for (int i = 0; i < count; ++i) {
        s.AddXY(10.0 * i, slope * i + offset);
    }
    return s;
}

// Two line curves and one FastLine fit with tag 12 and pen width 2, each with six points covering
// X 0..50.
SeriesModel ThreeSeries() {
    SeriesModel m;
    m.Append(MakeSeries("a", 0x0000FF, SeriesKind::Line, 1, 0, 6));
    m.Append(MakeSeries("b", 0x008000, SeriesKind::Line, -1, 10, 6));
    Series fit = MakeSeries("fit", 0xFF0000, SeriesKind::FastLine, 0.5, 20, 6);
    fit.Tag = 12;
    fit.PenWidth = 2;
    m.Append(fit);
    return m;
}

} // namespace

class TestSeriesChart : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a new 640 by 480 chart that is shown and exposed, so pixel conversions and
    // grabs work on a laid-out widget.
    void init() {
        chart = new SeriesChart;
        chart->resize(640, 480);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart));
    }
    // The chart is created in init and deleted here, so no test sees another's state.
    void cleanup() { delete chart; }

    void drawsTitlesColoursKindsAndLegend() {
        chart->setTitles(QStringLiteral("Температурные кривые"), QStringLiteral("F(K)"),
                         QStringLiteral("Ln Z"));
        SeriesModel m = ThreeSeries();
        // Hiding series b in the model before it is shown checks that a hidden series still gets a
        // graph and a legend entry, so the count stays 3.
        m.Items[1].Visible = false;
        chart->showSeries(m);
        QCOMPARE(chart->title(), QStringLiteral("Температурные кривые"));
        QCOMPARE(chart->xAxis->label(), QStringLiteral("F(K)"));
        QCOMPARE(chart->yAxis->label(), QStringLiteral("Ln Z"));
        QCOMPARE(chart->seriesCount(), 3);
        // The colour value keeps red in its low byte: the 0x0000FF of series a comes out red, and
        // the 0xFF0000 of the fit comes out blue on graph 2.
        QCOMPARE(chart->seriesGraph(0)->pen().color(), QColor(0xFF, 0, 0));
        QCOMPARE(chart->seriesGraph(2)->pen().color(), QColor(0, 0, 0xFF));
        QCOMPARE(chart->seriesGraph(2)->pen().width(), 2);
        // Curves show their points, fit lines do not.
        QCOMPARE(chart->seriesGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        QCOMPARE(chart->seriesGraph(2)->scatterStyle().shape(), QCPScatterStyle::ssNone);
        QCOMPARE(chart->seriesGraph(0)->data()->size(), 6);
        // The hidden series is present but invisible, and its legend box is unchecked.
        QVERIFY(!chart->seriesGraph(1)->visible());
        QCOMPARE(chart->legendItem(2)->title(), QStringLiteral("fit"));
        QVERIFY(chart->legendItem(0)->checked());
        QVERIFY(!chart->legendItem(1)->checked());

        // A removed series leaves the chart and its legend.
        m.Items.erase(m.Items.begin());
        // With a erased, b moves to index 0, and the legend shrinks to two entries.
        chart->showSeries(m);
        QCOMPARE(chart->seriesCount(), 2);
        QCOMPARE(chart->legendItem(0)->title(), QStringLiteral("b"));
        // An index past the last entry gives nullptr rather than a stale item.
        QCOMPARE(chart->legendItem(2), nullptr);
    }

    void hitsAndConversionsInBothLooks() {
        // The same checks run in the flat look and the three-dimensional look; only the flat look
        // has a null depth offset.
        for (bool flat : {true, false}) {
            chart->setFlat(flat);
            chart->showSeries(ThreeSeries());
            chart->replot();
            QCOMPARE(chart->isFlat(), flat);
            QCOMPARE(chart->depthOffset(1).isNull(), flat);
            // Point 2 of series b is (20, 8).
            const QPoint at = chart->pixelOf(1, 20, 8);
            QCOMPARE(chart->seriesAt(at), 1);
            QVERIFY(chart->isOverSeries(1, at));
            QVERIFY(!chart->isOverSeries(0, at));
            const QPointF v = chart->valueAt(1, at);
            // The tolerances allow for rounding to whole pixels in both directions.
            QVERIFY(std::abs(v.x() - 20) < 0.5);
            QVERIFY(std::abs(v.y() - 8) < 0.2);
            // A spot 2 px inside the plot's left edge and 40 px down is expected to lie on no
            // curve.
            QCOMPARE(chart->seriesAt(chart->plotRect().topLeft() + QPoint(2, 40)), -1);
        }
    }

    void pressesReportSeriesAndToggleLegendBoxes() {
        chart->showSeries(ThreeSeries());
        chart->replot();
        QSignalSpy clicked(chart, &SeriesChart::seriesClicked);
        QSignalSpy toggled(chart, &SeriesChart::legendCheckToggled);
        // Point 3 of b is (30, 7), because 10 * 3 = 30 and -1 * 3 + 10 = 7.
        const QPoint onB = chart->pixelOf(1, 30, 7);
        // A right press and release over b emits exactly one seriesClicked, carrying the series
        // index and the button.
        Press(chart, onB, Qt::RightButton);
        Release(chart, onB, Qt::RightButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toInt(), 1);
        QCOMPARE(clicked[0][1].value<Qt::MouseButton>(), Qt::RightButton);

        // A left click in the middle of legend entry 0 toggles its box, and the second signal
        // argument carries the new state.
        const QPoint box = chart->legendItemRect(0).center();
        QCOMPARE(chart->legendItemAt(box), 0);
        Press(chart, box);
        Release(chart, box);
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled[0][1].toBool(), false);
        QVERIFY(!chart->seriesGraph(0)->visible());
        // A hidden series is not hit.
        QCOMPARE(chart->seriesAt(chart->pixelOf(0, 30, 3)), -1);
        // The legend click did not emit seriesClicked.
        QCOMPARE(clicked.size(), 1);
    }

    // Glyphs that reach below the font's descent (the underscores of file names such as
    // probe_1) are drawn whole in the legend, not cut at the entry's edge.
    void legendTitlesKeepTheirUnderscores_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("underscores") << QStringLiteral("___");
        QTest::newRow("file name") << QStringLiteral("probe_1_gjy");
        QTest::newRow("cyrillic") << QStringLiteral("зонд_ру");
    }
    void legendTitlesKeepTheirUnderscores() {
        QFETCH(QString, title);
        SeriesModel m;
        m.Append(MakeSeries(title.toStdString(), 0x0000FF, SeriesKind::Line, 1, 0, 6));
        chart->showSeries(m);
        const QImage shot = chart->grab().toImage();
        const CheckLegendItem* item = chart->legendItem(0);
        QVERIFY(item != nullptr);
        // Rows of dark ink about the title, in the chart and drawn alone without any clip.
        const auto inkRows = [](const QImage& image, const QRect& area) {
            int rows = 0;
            for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom());
                 ++y) {
                for (int x = std::max(0, area.left());
                     x <= std::min(image.width() - 1, area.right()); ++x) {
                    if (qGray(image.pixel(x, y)) < 110) {
                        ++rows;
                        break;
                    }
                }
            }
            return rows;
        };
        const QRect boxed = item->outerRect();
        // The area starts 26 px past the check box's right edge, so the box's own ink is left out.
        const int textLeft = item->boxRect().right() + 5 + 18 + 3;
        // The area reaches 8 px above and below the entry and 40 px past its right edge, so ink
        // drawn beyond the entry's edges is still counted.
        const QRect around(textLeft, boxed.top() - 8, boxed.right() - textLeft + 40,
                           boxed.height() + 16);
        // The reference draws the same title in the item's font on white with no clip. A legend
        // that cut off descenders would show fewer ink rows than this.
        QImage alone(400, 100, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.setFont(item->font());
            painter.setPen(Qt::black);
            painter.drawText(QPoint(10, 50), title);
        }
        const int expected = inkRows(alone, alone.rect());
        // This keeps the comparison from passing trivially with zero rows on both sides.
        QVERIFY(expected > 0);
        QCOMPARE(inkRows(shot, around), expected);
    }

    // A rebuild with the same counts but other data fits the axes again; a zoom lasts until
    // the data change.
    void axesFitEveryDataChangeAndAZoomLastsUntilThen() {
        SeriesModel m = ThreeSeries(); // X 0..50
        chart->showSeries(m);
        QVERIFY(chart->xAxis->range().contains(0) && chart->xAxis->range().contains(50));
        // zoomTo sets explicit axis ranges, and these ranges should survive rebuilds that leave
        // the points the same.
        chart->zoomTo(QCPRange(10, 20), QCPRange(0, 5));
        m.Items[1].Title = "renamed";
        m.Items[1].Visible = false;
        // A change of title and visibility alone keeps the zoom.
        chart->showSeries(m); // the same points: the zoom stays
        QCOMPARE(chart->xAxis->range(), QCPRange(10, 20));
        for (Series& s : m.Items) {
            for (auto& p : s.Points.Edit()) {
                // X 0..50 becomes 1000..1400. The bounds 980 and 1420 leave room for the axis
                // margin.
                p.X = 1000 + 8 * p.X;
            }
        }
        chart->showSeries(m);
        const QCPRange x = chart->xAxis->range();
        QVERIFY2(x.lower < 1000 && x.lower > 980 && x.upper > 1400 && x.upper < 1420,
                 qPrintable(QStringLiteral("%1..%2").arg(x.lower).arg(x.upper)));
        // A change of one value in the middle of a curve counts too.
        m.Items[0].Points.Edit()[3].Y = 500;
        // Changing only the Y of point 3 still counts as a data change and refits the axes.
        chart->showSeries(m);
        QVERIFY(chart->yAxis->range().contains(500));
        // Points that cannot be drawn do not spoil the fit.
        m.Items[0].Points.Edit()[3].Y = std::numeric_limits<double>::infinity();
        chart->showSeries(m);
        // With the infinite value skipped, the finite Y values stay between 0 and 22.5, so the top
        // of the range stays below 100.
        QVERIFY(chart->yAxis->range().upper < 100);
    }

    void traceAndPicture() {
        chart->showSeries(ThreeSeries());
        chart->setTrace(QPoint(100, 100), {QStringLiteral("X= 1  Y= 2")});
        QCOMPARE(chart->traceTexts(), QStringList{QStringLiteral("X= 1  Y= 2")});
        // Passing nullopt with no texts clears the trace.
        chart->setTrace(std::nullopt, {});
        QVERIFY(chart->traceTexts().isEmpty());
        // The temporary directory and the picture in it are removed when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.bmp"));
        // At scale 1 the saved picture has the chart's size in pixels.
        QVERIFY(SaveChartPicture(*chart, path, 1));
        QCOMPARE(QImage(path).size(), chart->size());
    }

private:
    SeriesChart* chart = nullptr;
};

// QTEST_MAIN builds the application and runs each slot, with init before it and cleanup after it.
QTEST_MAIN(TestSeriesChart)
#include "tst_series_chart.moc"
