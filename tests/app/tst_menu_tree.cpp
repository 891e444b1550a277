// Every window's menu tree, item by item (object name, caption, shortcut, picture, separators,
// check marks, enabled state), against the tree kept in tests/data/menu_trees.txt, in three
// states of the session: empty, spectra searched, curves made.
#include "band_fit_window.h"
#include "curves_window.h"
#include "iv_window.h"
#include "main_window.h"
#include "support/scripted_prompts.h"
#include "support/work_folder.h"
#include "temperature_views.h"
#include "window_rows.h"
#include "workspace/command_table.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <memory>

namespace {

// Builds one line per menu item: the object name, then " -" for a separator or the quoted caption,
// then each shortcut in portable text, an icon tag, and the flags checked or unchecked, disabled
// and hidden. An enabled, visible item that cannot be checked gets no flag words. For example, a
// checked, checkable action Foo with caption "Open" and shortcut Ctrl+O gives: Foo "Open"
// key=Ctrl+O checked.
QString ItemLine(const QAction* a) {
    QString line = a->objectName();
    if (a->isSeparator()) {
        line += QStringLiteral(" -");
    } else {
        line += QStringLiteral(" \"") + a->text() + QLatin1Char('"');
    }
    const QList<QKeySequence> keys = a->shortcuts();
    for (const QKeySequence& key : keys) {
        line += QStringLiteral(" key=") + key.toString(QKeySequence::PortableText);
    }
    if (!a->icon().isNull()) {
        // Theme icons and the bundled pictures alike: told apart by their pixels.
        const QImage image = a->icon().pixmap(16, 16).toImage();
        // The raw pixels of the 16×16 rendering are hashed, so any change in the picture changes
        // the tag; only the first 8 hex digits of the MD5 are written.
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()),
                              static_cast<qsizetype>(image.sizeInBytes()));
        line += QStringLiteral(" icon=") +
                QString::fromLatin1(
                    QCryptographicHash::hash(bits, QCryptographicHash::Md5).toHex().left(8));
    }
    if (a->isCheckable()) {
        line += a->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
    }
    if (!a->isEnabled()) {
        line += QStringLiteral(" disabled");
    }
    if (!a->isVisible()) {
        line += QStringLiteral(" hidden");
    }
    return line;
}

// Walks the menu depth first, in action order. An item with a submenu is written as "menu …" and
// its children follow two spaces deeper, so the indentation records the nesting.
void DumpMenu(const QMenu& menu, const QString& indent, QStringList& lines) {
    for (const QAction* a : menu.actions()) {
        if (a->menu() != nullptr) {
            lines.append(indent + QStringLiteral("menu ") + ItemLine(a));
            DumpMenu(*a->menu(), indent + QStringLiteral("  "), lines);
        } else {
            lines.append(indent + ItemLine(a));
        }
    }
}

// The menu bar of `window`, or its popup menu named `popup`.
QStringList Dump(const QMainWindow& window, const char* popup = nullptr) {
    QStringList lines;
    // When no popup of that name exists, only its heading line is written, so its absence shows up
    // as missing child lines in the comparison rather than as a crash.
    if (popup != nullptr) {
        const auto* menu = window.findChild<QMenu*>(QString::fromLatin1(popup));
        lines.append(QStringLiteral("popup ") + QString::fromLatin1(popup));
        if (menu != nullptr) {
            DumpMenu(*menu, QStringLiteral("  "), lines);
        }
        return lines;
    }
    // menuBar() creates an empty bar when the window has none, so bar is not null here.
    const QMenuBar* bar = window.menuBar();
    lines.append(QStringLiteral("window ") + window.objectName() + QStringLiteral(" bar ") +
                 bar->objectName());
    // Each top-level bar entry gets a "menu" line even without a submenu; the contents of its
    // submenu start four spaces in.
    for (const QAction* a : bar->actions()) {
        lines.append(QStringLiteral("  menu ") + ItemLine(a));
        if (a->menu() != nullptr) {
            DumpMenu(*a->menu(), QStringLiteral("    "), lines);
        }
    }
    return lines;
}

} // namespace

class TestMenuTree : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkFolder> folder;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> window;

    // Wraps the copy of an example file in the work folder as a file choice with index 1, ready to
    // be queued as a prompt answer.
    kestrane::FileChoice in(const char* name) const {
        return {folder->path(QString::fromLatin1(name)).toStdString(), 1};
    }

    // Every window's tree as it stands, under a heading naming the state.
    QStringList dumpAll(const char* state) {
        // The heading line separates the states inside the single list that is compared with the
        // kept file.
        QStringList lines = {QStringLiteral("== ") + QString::fromLatin1(state)};
        lines += Dump(*window);
        lines += Dump(*window, "PopupMenuStats");
        lines += Dump(*window->curvesWindow());
        lines += Dump(*window->vahWindow());
        // The series and band-fit windows are dumped only when they exist, so a state before they
        // are created has no lines for them.
        if (TemperatureSeriesWindow* series = window->curvesWindow()->seriesWindow()) {
            lines += Dump(*series);
        }
        if (auto* fits = window->findChild<BandFitWindow*>(QStringLiteral("FrmBandFit"))) {
            lines += Dump(*fits);
        }
        return lines;
    }

    static QStringList Kept() {
        QFile file(QStringLiteral(KESTRANE_TEST_DATA "/menu_trees.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void init() {
        // Each test function gets a fresh folder, prompts and main window, so nothing from one
        // function carries into the next.
        folder = std::make_unique<WorkFolder>();
        QVERIFY(folder->copyExamples(
            {"TableValues.txt", "Coeffs.txt", "band_1.txt", "band_2.txt", "probe_1.csv"}));
        prompts = std::make_unique<ScriptedPrompts>();
        window = std::make_unique<MainWindow>(prompts.get());
    }
    void cleanup() {
        // Teardown runs in reverse order of creation: the window, which was handed the raw prompts
        // pointer, goes before the prompts, and both go before the folder.
        window.reset();
        prompts.reset();
        folder.reset();
    }

    void everyWindowsMenusStayAsKept() {
        QStringList seen = dumpAll("empty session");
        // The open answer is queued before the trigger that asks for a file, so it is there when
        // the prompt is made.
        prompts->OpenAnswers.push_back(in("band_1.txt"));
        window->action(QStringLiteral("N3"))->trigger();
        window->action(QStringLiteral("N14"))->trigger();
        seen += dumpAll("spectra searched");
        window->action(QStringLiteral("N16"))->trigger();
        window->curvesWindow()->action(QStringLiteral("N1910231"))->trigger();
        window->curvesWindow()->action(QStringLiteral("TemperatureSeriesShow"))->trigger();
        prompts->OpenAnswers.push_back(in("probe_1.csv"));
        window->vahWindow()->action(QStringLiteral("N4"))->trigger();
        window->findChild<QAction*>(QStringLiteral("BandFitAction"))->trigger();
        seen += dumpAll("curves made, probe sweep processed, band fit window open");
        // Kinds and Messages are read as parallel lists: any error-kind message raised by the
        // steps above fails the test, with its text as the failure message.
        for (std::size_t i = 0; i < prompts->Kinds.size(); ++i) {
            QVERIFY2(prompts->Kinds[i] != kestrane::MessageKind::Error,
                     prompts->Messages[i].c_str());
        }

        // When the environment variable names a file, the trees just seen are written there before
        // any comparison, so the file is written even when the comparison then fails; its format
        // is the one Kept reads back.
        const QString out = qEnvironmentVariable("KESTRANE_MENU_TREES");
        if (!out.isEmpty()) {
            QFile file(out);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(seen.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        const QStringList kept = Kept();
        // Comparing line by line over the common length reports the first line that differs. The
        // size check comes last, so extra or missing trailing lines still fail.
        for (qsizetype i = 0; i < std::min(kept.size(), seen.size()); ++i) {
            QCOMPARE(seen[i], kept[i]);
        }
        QCOMPARE(seen.size(), kept.size());
    }

    // The windows whose menus the table holds carry the table's object names.
    void windowsAreNamedAsTheTableSays() {
        // Each window is paired with its command-table id. All six must already exist right after
        // init, and a null one fails with its id as the message.
        const std::pair<const char*, QWidget*> windows[] = {
            {"main", window.get()},
            {"curves", window->curvesWindow()},
            {"vah", window->vahWindow()},
            {"series", window->curvesWindow()->seriesWindow()},
            {"bandfit", window->findChild<BandFitWindow*>()},
            {"settings", window->findChild<QWidget*>(QStringLiteral("FrmSettings"))},
        };
        for (const auto& [id, shown] : windows) {
            QVERIFY2(shown != nullptr, id);
            QCOMPARE(shown->objectName(), Q(std::string(kestrane::FindWindow(id)->ObjectName)));
        }
    }

    // An item whose row needs curves on a chart does nothing without them, as it always did:
    // no script line, no box. With them it runs its row.
    void itemsDoNothingWithoutWhatTheyNeed() {
        std::vector<std::pair<QAction*, std::string_view>> needy;
        for (const kestrane::CommandDef& row : kestrane::Commands()) {
            // Only rows that need something are gathered; rows marked Need::Nothing are skipped.
            if (row.Place.Needs == kestrane::Need::Nothing) {
                continue;
            }
            // Rows whose window is "curves" are looked up in the curves window; every other row is
            // looked up in vahWindow.
            QMainWindow* owner = row.Window == "curves"
                                     ? static_cast<QMainWindow*>(window->curvesWindow())
                                     : static_cast<QMainWindow*>(window->vahWindow());
            QAction* item = owner->findChild<QAction*>(Q(std::string(row.ObjectName)));
            QVERIFY2(item != nullptr, row.Id.data());
            needy.emplace_back(item, row.Id);
        }
        // Exactly nine rows need something, so adding or removing such a row in the table changes
        // this count.
        QCOMPARE(needy.size(), std::size_t(9));
        // Script text taken before the triggers. Run without curves, every trigger must leave it
        // unchanged and raise no message.
        const std::string before = window->session().runner().ScriptText();
        for (const auto& [item, id] : needy) {
            item->trigger();
        }
        QCOMPARE(window->session().runner().ScriptText(), before);
        QVERIFY(prompts->Messages.empty());

        // Loading probe_1.csv through N4 gives the vah window its curves, so N12 then runs its row
        // and iv-fit becomes the script's last line.
        prompts->OpenAnswers.push_back(in("probe_1.csv"));
        window->vahWindow()->action(QStringLiteral("N4"))->trigger();
        window->vahWindow()->action(QStringLiteral("N12"))->trigger();
        const std::string script = window->session().runner().ScriptText();
        QVERIFY2(script.ends_with("iv-fit\n"), script.c_str());
    }
};

QTEST_MAIN(TestMenuTree)
#include "tst_menu_tree.moc"
