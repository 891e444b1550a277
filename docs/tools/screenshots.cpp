// kestrane-screenshots: runs one session with the example data through the real windows,
// offscreen, and saves a picture of every window into the guide's image folder.
// Usage: kestrane-screenshots <examples folder> <image folder>
// Windows are found by object name, so a window this build lacks is skipped with a note.
#include "main_window.h"
#include "session_prompts.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString gImages;
int gSaved = 0;

void Note(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

void Shoot(QWidget* widget, const QString& name) {
    if (widget == nullptr) {
        Note(QStringLiteral("skipped %1: nothing to show").arg(name));
        return;
    }
    Settle();
    for (QCustomPlot* plot : widget->findChildren<QCustomPlot*>()) {
        plot->replot();
    }
    Settle();
    const QString path = QDir(gImages).filePath(name + QStringLiteral(".png"));
    if (widget->grab().save(path)) {
        ++gSaved;
        Note(QStringLiteral("saved %1").arg(path));
    } else {
        Note(QStringLiteral("could not save %1").arg(path));
    }
}

// The windows made by the main window are its children; a dialog made on demand is a top level.
QWidget* FindWindow(const QWidget& main, const QString& name) {
    if (auto* w = main.findChild<QWidget*>(name)) {
        return w;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name) {
            return w;
        }
    }
    Note(QStringLiteral("skipped %1: this build has no such window").arg(name));
    return nullptr;
}

// A menu is a window of its own; an action in it belongs to the window the menu sits in.
const QWidget* OwningWindow(const QAction* action) {
    const QObject* owner = action->parent();
    while (owner != nullptr &&
           (!owner->isWidgetType() || qobject_cast<const QMenu*>(owner) != nullptr)) {
        owner = owner->parent();
    }
    return owner != nullptr ? static_cast<const QWidget*>(owner)->window() : nullptr;
}

bool Trigger(const QWidget* window, const char* actionName) {
    if (window == nullptr) {
        return false;
    }
    const QString name = QString::fromLatin1(actionName);
    // The windows reuse item names; take the one whose menu belongs to this window.
    for (QAction* action : window->findChildren<QAction*>(name)) {
        if (OwningWindow(action) == window) {
            Note(QStringLiteral("%1: %2").arg(window->objectName(), action->text()));
            action->trigger();
            Settle();
            return true;
        }
    }
    Note(QStringLiteral("skipped %1 in %2: no such command").arg(name, window->objectName()));
    return false;
}

// A modal dialog runs its own event loop; this answers it from inside once it shows.
void WhenModalShows(const QString& name, std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, name, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (++*tries > 100) {
            Note(QStringLiteral("%1 did not show").arg(name));
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

void ClickButton(QWidget* dialog, const char* name) {
    if (auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name))) {
        button->click();
    } else if (auto* d = qobject_cast<QDialog*>(dialog)) {
        d->reject();
    }
}

void ShowAt(QWidget* window, int width, int height) {
    if (window != nullptr) {
        window->resize(width, height);
        window->show();
        Settle();
    }
}

// Picks a line in the statistics grid's input row the way a user does: select the cell, choose
// the line in the box that appears.
void PickStatsLine(QWidget& main, const QString& line) {
    auto* grid = main.findChild<QTableWidget*>(QStringLiteral("SGStats"));
    auto* combo = main.findChild<QComboBox*>(QStringLiteral("StatsCombo"));
    if (grid == nullptr || combo == nullptr) {
        Note(QStringLiteral("skipped line %1: no statistics grid with a line box").arg(line));
        return;
    }
    grid->setCurrentCell(grid->rowCount() - 1, 0);
    Settle();
    const int index = combo->findText(line);
    if (index < 0) {
        Note(QStringLiteral("skipped line %1: not in the active range").arg(line));
        return;
    }
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    Settle();
}

// A click on the " +" cell opens the chooser; its picture is taken before OK adds the column.
void AddRatioColumn(QWidget& main) {
    auto* grid = main.findChild<QTableWidget*>(QStringLiteral("SGStats"));
    if (grid == nullptr) {
        return;
    }
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QTableWidgetItem* item = grid->item(0, column);
        if (item == nullptr || item->text().trimmed() != QStringLiteral("+")) {
            continue;
        }
        WhenModalShows(QStringLiteral("FrmChooser"), [](QWidget* chooser) {
            // The first two spectra, as the tour does.
            if (auto* second = chooser->findChild<QComboBox*>(QStringLiteral("cbTwo"))) {
                second->setCurrentIndex(1);
            }
            Shoot(chooser, QStringLiteral("chooser"));
            ClickButton(chooser, "bbOK");
        });
        grid->scrollToItem(item);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(item).center());
        Settle();
        return;
    }
    Note(QStringLiteral("skipped the chooser: the grid has no \" +\" cell"));
}

void MainWindowSession(MainWindow& main, SessionPrompts& prompts, const QDir& work) {
    const auto file = [&](const char* name, int type) {
        prompts.Files.push_back({work.filePath(QString::fromLatin1(name)).toStdString(), type});
    };
    // The band's lines lie closer than twice the start tolerance.
    prompts.Inputs.push_back("0.02");
    Trigger(&main, "N15");
    file("band_1.txt", 1);
    Trigger(&main, "N3");
    file("band_2.txt", 1);
    Trigger(&main, "N11");
    file("band_3.txt", 1);
    Trigger(&main, "N11");
    file("band.spectrs", 2);
    Trigger(&main, "N11");
    Trigger(&main, "N14");
    for (const char* line : {"3", "8", "15", "20"}) {
        PickStatsLine(main, QString::fromLatin1(line));
    }
    AddRatioColumn(main);
    // Room for the statistics rows below the chart.
    for (QSplitter* splitter : main.findChildren<QSplitter*>()) {
        if (splitter->orientation() == Qt::Vertical && splitter->count() == 2) {
            splitter->setSizes({520, 200});
        }
    }
    Shoot(&main, QStringLiteral("main_window"));
    Shoot(main.findChild<QWidget*>(QStringLiteral("ValueListSpectr")),
          QStringLiteral("line_table"));
    Shoot(main.findChild<QWidget*>(QStringLiteral("Panel2")), QStringLiteral("statistics"));
}

void CurvesSession(MainWindow& main) {
    Trigger(&main, "N16");
    QWidget* curves = FindWindow(main, QStringLiteral("FrmCurves"));
    if (curves == nullptr) {
        return;
    }
    ShowAt(curves, 1100, 720);
    Trigger(curves, "N1910231");
    Shoot(curves, QStringLiteral("curves"));
    Shoot(curves->findChild<QWidget*>(QStringLiteral("TemperatureResultsTable")),
          QStringLiteral("temperature_results"));
    Trigger(curves, "ShowResidualsMenuItem");
    Shoot(curves, QStringLiteral("curves_residuals"));
    Trigger(curves, "ShowResidualsMenuItem");
    Trigger(curves, "TemperatureSeriesShow");
    if (QWidget* series = FindWindow(main, QStringLiteral("FrmTemperatureSeries"))) {
        ShowAt(series, 800, 480);
        Shoot(series, QStringLiteral("temperature_series"));
        series->hide();
    }
    WhenModalShows(QStringLiteral("FrmIntervals"), [](QWidget* dialog) {
        Shoot(dialog, QStringLiteral("ranges"));
        ClickButton(dialog, "bbOK");
    });
    Trigger(curves, "N8");
    Trigger(&main, "N17");
    QWidget* settings = FindWindow(main, QStringLiteral("FrmSettings"));
    ShowAt(settings, 520, 640);
    Shoot(settings, QStringLiteral("settings"));
    if (settings != nullptr) {
        settings->hide();
    }
    curves->hide();
}

void VahSession(MainWindow& main, SessionPrompts& prompts, const QDir& work) {
    Trigger(&main, "N26");
    QWidget* vah = FindWindow(main, QStringLiteral("FrmVAH"));
    if (vah == nullptr) {
        return;
    }
    ShowAt(vah, 1100, 720);
    prompts.Files.push_back({work.filePath(QStringLiteral("probe_1.csv")).toStdString(), 1});
    Trigger(vah, "N4");
    Shoot(vah, QStringLiteral("vah_sweep"));
    Trigger(vah, "N6");
    Trigger(vah, "N14");
    Shoot(vah, QStringLiteral("vah_mirror"));
    Trigger(vah, "N21");
    Shoot(vah, QStringLiteral("vah_compare"));

    // The probe analysis: the results table of both example sweeps, then one sweep on the
    // logarithmic axis with Vf, Vp and the fitted Te range marked.
    Trigger(vah, "N19");
    prompts.Files.push_back({work.filePath(QStringLiteral("probe_1.csv")).toStdString(), 1});
    Trigger(vah, "N4");
    prompts.Files.push_back({work.filePath(QStringLiteral("probe_2.csv")).toStdString(), 1});
    Trigger(vah, "N7");
    Trigger(vah, "PlasmaParametersAction");
    Shoot(vah, QStringLiteral("vah_parameters"));
    prompts.Files.push_back({work.filePath(QStringLiteral("probe_1.csv")).toStdString(), 1});
    Trigger(vah, "N4");
    Trigger(vah, "LogScaleYAction");
    Trigger(vah, "PlasmaParametersAction");
    Shoot(vah, QStringLiteral("vah_parameter_marks"));
}

bool CopyFolder(const QDir& from, const QDir& to) {
    for (const QString& name : from.entryList(QDir::Files)) {
        if (!QFile::copy(from.filePath(name), to.filePath(name))) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrane-screenshots <examples folder> <image folder>\n");
        return 2;
    }
    const QDir examples(QString::fromLocal8Bit(argv[1]));
    gImages = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QTemporaryDir temp;
    if (!examples.exists() || !temp.isValid() || !QDir().mkpath(gImages) ||
        !CopyFolder(examples, QDir(temp.path()))) {
        std::fprintf(stderr, "cannot prepare a copy of %s\n", argv[1]);
        return 1;
    }
    // The working files are read from the current folder; the copy keeps examples/ untouched.
    QDir::setCurrent(temp.path());
    // A stuck dialog must not hang a script.
    QTimer::singleShot(180000, [] {
        std::fprintf(stderr, "the session did not finish in time\n");
        std::_Exit(1);
    });

    SessionPrompts prompts;
    const QDir work(temp.path());
    {
        MainWindow main(&prompts);
        ShowAt(&main, 1280, 800);
        MainWindowSession(main, prompts, work);
        CurvesSession(main);
        VahSession(main, prompts, work);
        main.hide();
    }
    Note(QStringLiteral("%1 pictures in %2").arg(gSaved).arg(gImages));
    return gSaved > 0 ? 0 : 1;
}
