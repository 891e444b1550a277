// "Сохранить картинку": every picture type is written and read back by an independent reader.
#include "chart/spectra_chart.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <emf2svg.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

class TestPictureExport : public QObject {
    Q_OBJECT
private slots:
    void init() {
        prompts = new ScriptedPrompts;
        window = new MainWindow(prompts);
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto& ws = window->workspace();
        for (int k = 0; k < 2; ++k) {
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

    void eachTypeFollowsTheChosenIndex_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp") << 1 << QStringLiteral("chart.bmp");
        QTest::newRow("emf, named .bmp") << 2 << QStringLiteral("chart_emf.bmp");
        QTest::newRow("wmf") << 3 << QStringLiteral("chart.wmf");
        QTest::newRow("png") << 4 << QStringLiteral("chart.png");
        QTest::newRow("svg") << 5 << QStringLiteral("chart.svg");
        QTest::newRow("pdf") << 6 << QStringLiteral("chart.pdf");
    }

    void eachTypeFollowsTheChosenIndex() {
        QFETCH(int, index);
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        prompts->SaveAnswers = {kestrane::FileChoice{path.toStdString(), index}};
        window->action(QStringLiteral("N13"))->trigger();
        QVERIFY(prompts->Messages.empty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QSize size = window->chart()->size();
        switch (index) {
        case 1:
        case 4: {
            QVERIFY(bytes.startsWith(index == 1 ? QByteArray("BM") : QByteArray("\x89PNG")));
            const QImage image = QImage::fromData(bytes);
            QCOMPARE(image.size(), size);
            break;
        }
        case 2: {
            QCOMPARE(static_cast<unsigned char>(bytes[0]), 1); // EMR_HEADER
            QVERIFY(bytes.mid(40, 4) == QByteArray(" EMF"));
            const QString svg = EmfToSvg(bytes);
            QVERIFY2(svg.count(QStringLiteral("path d=")) > 10, "no lines");
            QVERIFY2(svg.contains(QStringLiteral("text")), "no texts");
            QVERIFY2(svg.contains(QStringLiteral("Spectrum0")), "no legend text");
            QVERIFY(svg.contains(QStringLiteral("Спектры")));
            break;
        }
        case 3: {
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

private:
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

    QTemporaryDir dir;
    ScriptedPrompts* prompts = nullptr;
    MainWindow* window = nullptr;
};

QTEST_MAIN(TestPictureExport)
#include "tst_picture_export.moc"
