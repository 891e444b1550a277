// FrmChooser on its own: its controls, the enabling rule of the radio buttons, the
// definition its OK button leaves, and the values its controls keep between showings.
#include "chooser_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// One dialog is built per open(), but all of them share the same controls struct. The cancel test
// relies on this: values set in one showing appear in the next.
class TestChooserDialog : public QObject {
    Q_OBJECT
private:
    // controls is reset to its defaults in init, so each test starts from the dialog's initial
    // values.
    kestrane::ChooserControls controls;
    ChooserDialog* dialog = nullptr;

    // A missing control stops the whole run with qFatal, rather than letting the test dereference
    // a null pointer.
    template <typename T> T* child(const char* name) const {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr) {
            qFatal("no control %s", name);
        }
        return w;
    }
    // The previous dialog is deleted before the new one is built. prepare(spectra) sets how many
    // entries the spectrum combos offer: 3 gives the items 1, 2 and 3.
    void open(char separator, int spectra) {
        delete dialog;
        dialog = new ChooserDialog(controls, separator);
        dialog->prepare(spectra);
        dialog->show();
    }
    void clickOk() { QTest::mouseClick(child<QPushButton>("bbOK"), Qt::LeftButton); }

private slots:
    void init() { controls = {}; }
    void cleanup() {
        delete dialog;
        dialog = nullptr;
    }

    // Both separator settings must accept both "2,5" and "2.5" as 2.5. Text that does not parse
    // leaves the default value of 1.0.
    void theCoefficientTakesACommaOrAPoint_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        for (char separator : {'.', ','}) {
            const QByteArray tag(1, separator);
            QTest::newRow(tag + " comma") << separator << QStringLiteral("2,5") << 2.5;
            QTest::newRow(tag + " point") << separator << QStringLiteral("2.5") << 2.5;
            QTest::newRow(tag + " letters") << separator << QStringLiteral("ab") << 1.0;
        }
    }
    void theCoefficientTakesACommaOrAPoint() {
        QFETCH(char, separator);
        QFETCH(QString, typed);
        QFETCH(double, value);
        open(separator, 2);
        auto* box = child<QDoubleSpinBox>("fseCoeff");
        // Ctrl+A selects the existing text so that the typed keys replace it. interpretText then
        // commits the text without waiting for focus to leave the box.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        box->interpretText();
        QCOMPARE(box->value(), value);
    }

    void controlsAndLists() {
        open('.', 3);
        QCOMPARE(dialog->objectName(), QStringLiteral("FrmChooser"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Выберите вид статистики"));
        QCOMPARE(dialog->size(), QSize(283, 200));
        QVERIFY(dialog->isModal());
        QCOMPARE(child<QGroupBox>("GroupBox1")->title(), QStringLiteral("Между столбцами"));
        const std::pair<const char*, const char*> labels[] = {
            {"Label1", "№1"}, {"Label2", "№2"}, {"Label3", "/"}, {"Label4", "*"}, {"Label5", "K"}};
        for (const auto& [name, text] : labels) {
            QCOMPARE(child<QLabel>(name)->text(), QString::fromUtf8(text));
        }
        for (const char* name : {"cbOne", "cbTwo"}) {
            QComboBox* box = child<QComboBox>(name);
            QCOMPARE(box->count(), 3);
            QCOMPARE(box->itemText(0) + box->itemText(1) + box->itemText(2), QStringLiteral("123"));
            QCOMPARE(box->currentIndex(), 0);
        }
        QCOMPARE(child<QDoubleSpinBox>("fseCoeff")->value(), 1.0);
        QCOMPARE(child<QDoubleSpinBox>("fseCoeff")->singleStep(), 0.5);
        QVERIFY(child<QRadioButton>("rbST")->isChecked());
        QCOMPARE(child<QComboBox>("cbFunction")->currentText(), QStringLiteral("Average"));
    }

    // The order true, false, true checks the greying in both directions. The click lands at a
    // fixed point (5, 5) inside the button. Only the children of the group are disabled; the group
    // box and cbFunction stay enabled.
    void theFunctionChoiceGreysTheGroupOut() {
        open('.', 2);
        const char* inGroup[] = {"Label1", "Label2", "Label3", "Label4",
                                 "Label5", "cbOne",  "cbTwo",  "fseCoeff"};
        for (bool function : {true, false, true}) {
            QTest::mouseClick(child<QRadioButton>(function ? "rbF" : "rbST"), Qt::LeftButton, {},
                              QPoint(5, 5));
            for (const char* name : inGroup) {
                QVERIFY2(child<QWidget>(name)->isEnabled() == !function, name);
            }
            QVERIFY(child<QGroupBox>("GroupBox1")->isEnabled());
            QVERIFY(child<QComboBox>("cbFunction")->isEnabled());
        }
    }

    // The ratio definition has the form K*[a+1]/[b+1], since the combo indices start at 0. For
    // example, k 1.5, a 0 and b 1 give "1.5*[1]/[2]". A whole K prints with no decimals, the
    // separator replaces the point, a equal to b is allowed, and the function choice gives the
    // function's name.
    void definitions_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<double>("k");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("function");
        QTest::addColumn<QString>("expected");
        QTest::newRow("K 1") << '.' << 1.0 << 0 << 1 << false << QStringLiteral("1*[1]/[2]");
        QTest::newRow("K 1.5") << '.' << 1.5 << 0 << 1 << false << QStringLiteral("1.5*[1]/[2]");
        QTest::newRow("comma") << ',' << 1.5 << 0 << 1 << false << QStringLiteral("1,5*[1]/[2]");
        QTest::newRow("a equals b") << '.' << 2.0 << 2 << 2 << false << QStringLiteral("2*[3]/[3]");
        QTest::newRow("function") << '.' << 1.0 << 0 << 0 << true << QStringLiteral("Average");
    }

    void definitions() {
        QFETCH(char, separator);
        QFETCH(double, k);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(bool, function);
        QFETCH(QString, expected);
        open(separator, 3);
        child<QComboBox>("cbOne")->setCurrentIndex(a);
        child<QComboBox>("cbTwo")->setCurrentIndex(b);
        child<QDoubleSpinBox>("fseCoeff")->setValue(k);
        child<QRadioButton>(function ? "rbF" : "rbST")->click();
        clickOk();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(dialog->definition()), expected);
    }

    // A cancel leaves result() Rejected and the definition empty.
    void cancelLeavesNoDefinitionAndTheControlsKeepTheirValues() {
        open('.', 2);
        child<QDoubleSpinBox>("fseCoeff")->setValue(2.5);
        child<QRadioButton>("rbF")->click();
        QTest::mouseClick(child<QPushButton>("bbCancel"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(dialog->definition().empty());
        // The next showing offers the current spectra and keeps the coefficient and choice.
        open('.', 4);
        // The new showing offers four spectra from prepare(4), while the coefficient 2.5 and the
        // function choice come back through the shared controls.
        QCOMPARE(child<QComboBox>("cbOne")->count(), 4);
        QCOMPARE(child<QDoubleSpinBox>("fseCoeff")->value(), 2.5);
        QVERIFY(child<QRadioButton>("rbF")->isChecked());
        QVERIFY(!child<QComboBox>("cbOne")->isEnabled());
    }

    // With no spectra there is nothing to divide, so OK leaves the dialog open and the definition
    // empty.
    void withoutSpectraTheRatioCannotBeTaken() {
        open('.', 0);
        clickOk();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->definition().empty());
    }
};

QTEST_MAIN(TestChooserDialog)
#include "tst_chooser_dialog.moc"
