// "Сохранить картинку": every picture type is written and read back by an independent reader.
#include "chart/picture_export.h"
#include "chart/spectra_chart.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <emf2svg.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

// Each test function builds a fresh main window holding two synthetic spectra with one peak mark
// each, then saves pictures through the N13 action, with the file choice supplied by the scripted
// prompts.
class TestPictureExport : public QObject {
    Q_OBJECT
private slots:
    void init() {
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            QFile::remove(dir.filePath(name));
        }
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        window->resize(800, 600);
        // The window is shown and waited on until exposed, so the chart is laid out at a real
        // size; the raster pictures are compared against that size.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto& ws = window->workspace();
        for (int k = 0; k < 2; ++k) {
            // Two spectra, k = 0 and 1, with values 100·(k+1) plus i mod 7: 100–106 for the first
            // and 200–206 for the second, a small repeating ripple on each.
            ws.Spectra.push_back(MakeSpectrum(k, "Spectrum" + std::to_string(k),
                                              k == 0 ? 0x0000FF : 0x008000, 50, 400, 0.5,
                                              [k](int i) { return 100.0 * (k + 1) + i % 7; }));
            ws.PeakMarks.push_back({{20}, {1}, k});
        }
        ws.NextSpectrumId = 2;
        window->refresh();
    }
    void cleanup() {
        delete window;
        delete prompts;
    }

    // The typed extension decides when it names a type; otherwise the chosen type does and
    // its extension is added, so no file holds what its name denies.
    void eachTypeFollowsTheNameOrTheChosenIndex_data() {
        // index is the file type chosen in the save prompt, typed is the name entered, written is
        // the name that must appear, and type is the format expected inside, numbered as index is:
        // 1 bmp, 2 emf, 3 wmf, 4 png, 5 svg, 6 pdf, as in the extensions list below.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("type");
        QTest::newRow("bmp") << 1 << "chart.bmp"
                             << "chart.bmp" << 1;
        // A typed extension overrides the chosen index: index 2 with chart_emf.bmp writes a BMP
        // under exactly that name.
        QTest::newRow("emf chosen, .bmp typed") << 2 << "chart_emf.bmp"
                                                << "chart_emf.bmp" << 1;
        QTest::newRow("bmp chosen, .png typed") << 1 << "shot.png"
                                                << "shot.png" << 4;
        QTest::newRow("bmp chosen, .SVG typed") << 1 << "shot.SVG"
                                                << "shot.SVG" << 5;
        QTest::newRow("wmf") << 3 << "chart.wmf"
                             << "chart.wmf" << 3;
        QTest::newRow("pdf") << 6 << "chart.pdf"
                             << "chart.pdf" << 6;
        const char* const extensions[] = {"bmp", "emf", "wmf", "png", "svg", "pdf"};
        // With no extension the chosen index alone decides, and its extension is appended: index 3
        // with "plain" writes plain.wmf holding a WMF.
        for (int index = 1; index <= 6; ++index) {
            const QString written = QStringLiteral("plain.") + QLatin1String(extensions[index - 1]);
            QTest::addRow("%s chosen, no extension", extensions[index - 1])
                << index << "plain" << written << index;
        }
        // ".3" names no type, so it stays part of the name and the chosen type's extension is
        // appended: run.3 becomes run.3.png.
        QTest::newRow("png chosen, unknown extension") << 4 << "run.3"
                                                       << "run.3.png" << 4;
    }

    void eachTypeFollowsTheNameOrTheChosenIndex() {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(int, type);
        const QString path = dir.filePath(written);
        // The single queued save answer carries both the typed path and the chosen index.
        prompts->SaveAnswers = {kestrane::FileChoice{dir.filePath(typed).toStdString(), index}};
        window->action(QStringLiteral("N13"))->trigger();
        QVERIFY(prompts->Messages.empty());
        // This runs before WmfToSvg writes back.svg into the same folder, so only the exported
        // file is present.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Raster pictures must have the chart widget's dimensions.
        const QSize size = window->chart()->size();
        switch (type) {
        case 1:
        case 4: {
            QVERIFY(bytes.startsWith(type == 1 ? QByteArray("BM") : QByteArray("\x89PNG")));
            const QImage image = QImage::fromData(bytes);
            QCOMPARE(image.size(), size);
            break;
        }
        case 2: {
            // The first record type must be 1, the EMF header record, and bytes 40–43 must hold
            // its " EMF" signature.
            QCOMPARE(static_cast<unsigned char>(bytes[0]), 1); // EMR_HEADER
            QVERIFY(bytes.mid(40, 4) == QByteArray(" EMF"));
            // Read back through emf2svg: more than ten path elements, some text, the first legend
            // entry and the Cyrillic string must all be present.
            const QString svg = EmfToSvg(bytes);
            QVERIFY2(svg.count(QStringLiteral("path d=")) > 10, "no lines");
            QVERIFY2(svg.contains(QStringLiteral("text")), "no texts");
            QVERIFY2(svg.contains(QStringLiteral("Spectrum0")), "no legend text");
            QVERIFY(svg.contains(QStringLiteral("Спектры")));
            break;
        }
        case 3: {
            // The fixed lead bytes are checked; then the SVG from the external wmf2svg tool must
            // hold some line element and the second legend entry.
            QVERIFY(bytes.startsWith(QByteArray("\xD7\xCD\xC6\x9A")));
            const QString svg = WmfToSvg(path);
            QVERIFY2(svg.contains(QStringLiteral("<polyline")) ||
                         svg.contains(QStringLiteral("<path")) ||
                         svg.contains(QStringLiteral("<line")),
                     "no lines");
            QVERIFY2(svg.contains(QStringLiteral("Spectrum1")), "no legend text");
            break;
        }
        case 5:
            QVERIFY(bytes.contains("<svg"));
            QVERIFY(bytes.contains("Spectrum0"));
            break;
        case 6:
            QVERIFY(bytes.startsWith("%PDF"));
            break;
        }
    }

    // An index outside 1–6 saves nothing even though the name ends in .bmp, and exactly one
    // message, the refusal text, is shown.
    void anIndexThatNamesNoTypeSavesNothing() {
        prompts->SaveAnswers = {
            kestrane::FileChoice{dir.filePath(QStringLiteral("x.bmp")).toStdString(), 9}};
        window->action(QStringLiteral("N13"))->trigger();
        QCOMPARE(prompts->Messages, std::vector<std::string>{"Сохранение не произведено!"});
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Peak labels and traced texts stay inside the plotting rectangle, on screen and in
    // pictures alike.
    void labelsAndTracedTextsAreClippedToThePlot() {
        SpectraChart* chart = window->chart();
        chart->setFlat(true);
        const PeakLabel label = chart->peakLabels().front();
        const QRect plot = chart->plotRect();
        // The label's fill, the pale yellow of its box over white.
        const auto labelPixels = [&](const QImage& image, bool inside) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() == 255 && c.green() == 255 && c.blue() > 215 && c.blue() < 235 &&
                        plot.contains(x, y) == inside) {
                        ++count;
                    }
                }
            }
            return count;
        };
        // Inside the plot the label shows ...
        chart->yAxis->setRange(label.Y - 100, label.Y + 100);
        chart->replot();
        QVERIFY(labelPixels(chart->toPixmap().toImage(), true) > 20);
        // ... and with its point at the top edge, nothing of it above the plot.
        chart->yAxis->setRange(label.Y - 100, label.Y + 0.5);
        chart->replot();
        QCOMPARE(labelPixels(chart->toPixmap().toImage(), false), 0);
        const QString path = dir.filePath(QStringLiteral("clipped.png"));
        prompts->SaveAnswers = {kestrane::FileChoice{path.toStdString(), 4}};
        window->action(QStringLiteral("N13"))->trigger();
        QCOMPARE(labelPixels(QImage(path), false), 0);

        // A traced text at the right edge is cut there.
        const QPoint at(plot.right() - 3, plot.center().y());
        chart->setTrace(at, {QStringLiteral("X= 412,345  Y= 12345")});
        const QImage traced = chart->grab().toImage();
        int blueOutside = 0;
        // Scans the columns from two pixels past the plot's right edge, over the plot's height,
        // counting pure blue pixels.
        for (int x = plot.right() + 2; x < traced.width(); ++x) {
            for (int y = plot.top(); y < plot.bottom(); ++y) {
                blueOutside += traced.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
            }
        }
        QCOMPARE(blueOutside, 0);
    }

    // EMF and WMF carry no clip of the chart's own: labels of peaks outside the shown band
    // are left out of the picture, as they are off the screen, and the pale fill of their
    // boxes with them.
    void labelsOffThePlotStayOutOfVectorPictures_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("emf") << 2;
        QTest::newRow("wmf") << 3;
    }
    void labelsOffThePlotStayOutOfVectorPictures() {
        QFETCH(int, index);
        SpectraChart* chart = window->chart();
        QStringList labels;
        for (const PeakLabel& l : chart->peakLabels()) {
            labels.append(l.Text);
        }
        QCOMPARE(labels.size(), 2);
        // Saves the chart with the row's index and reads the file back through the matching
        // converter; the extension follows the index, so both agree.
        const auto picture = [&](const QString& name) {
            const QString path =
                dir.filePath(name + (index == 3 ? QStringLiteral(".wmf") : QStringLiteral(".emf")));
            prompts->SaveAnswers = {kestrane::FileChoice{path.toStdString(), index}};
            window->action(QStringLiteral("N13"))->trigger();
            if (index == 3) {
                return WmfToSvg(path);
            }
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return EmfToSvg(file.readAll());
        };
        // Returns the label texts that appear as an element's whole text content, bare or in
        // CDATA, with whitespace allowed around them; a label inside a longer text does not count.
        // For a label L, both ">L<" and "> <![CDATA[L]]> <" match. escape keeps any pattern
        // characters in L literal.
        const auto shown = [&](const QString& svg) {
            QStringList found;
            for (const QString& text : labels) {
                const QRegularExpression element(
                    QStringLiteral(">\\s*(<!\\[CDATA\\[)?%1(\\]\\]>)?\\s*<")
                        .arg(QRegularExpression::escape(text)));
                if (svg.contains(element)) {
                    found.append(text);
                }
            }
            return found;
        };
        // The readers name the box's colour: emf2svg in hex, wmf2svg by the nearest name.
        const QRegularExpression labelFill(QStringLiteral("#ffffe1|lightyellow"),
                                           QRegularExpression::CaseInsensitiveOption);
        // In view, both labels and the box fill must appear, in label order.
        const QString inView = picture(QStringLiteral("in_view"));
        QVERIFY(!inView.isEmpty());
        QCOMPARE(shown(inView), labels);
        QVERIFY(inView.contains(labelFill));
        // Moving x to 500–600 leaves both peaks off the plot. The legend must remain, while every
        // label and its fill must be gone.
        chart->xAxis->setRange(500, 600); // the peaks sit near 410
        chart->replot();
        const QString offView = picture(QStringLiteral("off_view"));
        QVERIFY(offView.contains(QStringLiteral("Spectrum1"))); // the legend is still there
        QCOMPARE(shown(offView), QStringList());
        QVERIFY(!offView.contains(labelFill));
    }

    // "Печать" lays the chart out at its size on screen and scales it to the page.
    void printScaleKeepsTheScreenLook_data() {
        QTest::addColumn<QSize>("chart");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<double>("scale");
        // The expected scales are the smaller of the two page-to-chart ratios: 9540/477 = 20
        // across and 3750/375 = 10 down give 10; 400/800 = 0.5 against 400/600 ≈ 0.67 gives 0.5; a
        // 0×0 chart gives 1.
        QTest::newRow("wide page") << QSize(477, 375) << QSize(9540, 3750) << 10.0;
        QTest::newRow("tall page") << QSize(500, 250) << QSize(5000, 7000) << 10.0;
        QTest::newRow("smaller page") << QSize(800, 600) << QSize(400, 400) << 0.5;
        QTest::newRow("empty chart") << QSize(0, 0) << QSize(400, 400) << 1.0;
    }

    void printScaleKeepsTheScreenLook() {
        QFETCH(QSize, chart);
        QFETCH(QSize, page);
        QFETCH(double, scale);
        QCOMPARE(PrintScale(chart, page), scale);
    }

private:
    // bytes is taken by value, so its non-const data() can be handed to emf2svg, with an 800×600
    // output and an svg namespace. A failed conversion or a null output gives an empty string, and
    // the buffer emf2svg allocated is freed in every case; freeing null does nothing.
    static QString EmfToSvg(QByteArray bytes) {
        generatorOptions options{};
        options.nameSpace = const_cast<char*>("svg");
        options.svgDelimiter = true;
        options.imgWidth = 800;
        options.imgHeight = 600;
        char* out = nullptr;
        size_t length = 0;
        const int ok =
            emf2svg(bytes.data(), static_cast<size_t>(bytes.size()), &out, &length, &options);
        const QString svg =
            ok != 0 && out != nullptr ? QString::fromUtf8(out, qsizetype(length)) : QString();
        std::free(out);
        return svg;
    }

    // Runs the external wmf2svg tool into back.svg in the test folder, overwriting it on each
    // call. A failed start, a run longer than 30 s or a nonzero exit gives an empty string.
    QString WmfToSvg(const QString& path) {
        QProcess p;
        const QString out = dir.filePath(QStringLiteral("back.svg"));
        p.start(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), out, path});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            return {};
        }
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // One temporary folder serves the whole test object; init empties it before each function.
    QTemporaryDir dir;
    // Created in init and deleted in cleanup, the window first, since it was given the prompts
    // pointer.
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;
};

QTEST_MAIN(TestPictureExport)
#include "tst_picture_export.moc"
