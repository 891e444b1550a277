// The dialog of band-lines: it only gathers words; the row checks them.
#include "band_lines_dialog.h"

#include "bands/band_catalog.h"
#include "text/number_format.h"
#include "window_rows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

QDoubleSpinBox* WavelengthBox(QWidget* parent, const char* name, double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(100, 2000);
    box->setDecimals(3);
    box->setSuffix(QStringLiteral(" нм"));
    box->setValue(value);
    return box;
}

BandLinesDialog::BandLinesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmBandLines"));
    setWindowTitle(QStringLiteral("Линии полосы"));
    auto* form = new QFormLayout(this);
    mSpecies = new QComboBox(this);
    mSpecies->setObjectName(QStringLiteral("BandSpeciesCombo"));
    // Each item shows "Id — Name" but carries the bare Id as its data, and bandWord reads that
    // data, so only the Id reaches the row.
    for (const kestrane::bands::SpeciesInfo& s : kestrane::bands::KnownSpecies()) {
        mSpecies->addItem(Q(s.Id + " — " + s.Name), Q(s.Id));
    }
    form->addRow(QStringLiteral("Полоса:"), mSpecies);
    mVibrational = new QLineEdit(QStringLiteral("0-0"), this);
    mVibrational->setObjectName(QStringLiteral("BandVibrationalEdit"));
    mVibrational->setPlaceholderText(QStringLiteral("все"));
    // Accepts an empty text, which the placeholder shows as all bands, or two numbers of one or
    // two digits joined by a hyphen, such as "0-0" or "12-3".
    mVibrational->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(\\d{1,2}-\\d{1,2})?")), mVibrational));
    form->addRow(QStringLiteral("Колебательная полоса (v′-v″):"), mVibrational);
    mBranches = new QLineEdit(this);
    mBranches->setObjectName(QStringLiteral("BandBranchesEdit"));
    mBranches->setPlaceholderText(QStringLiteral("все, или P,R"));
    form->addRow(QStringLiteral("Ветви:"), mBranches);
    mFrom = WavelengthBox(this, "BandFromSpin", 333.6);
    mTo = WavelengthBox(this, "BandToSpin", 337.2);
    form->addRow(QStringLiteral("От:"), mFrom);
    form->addRow(QStringLiteral("До:"), mTo);
    mWidth = new QDoubleSpinBox(this);
    mWidth->setObjectName(QStringLiteral("BandWidthSpin"));
    // The width spans 0.001 to 5 nm in steps of 0.005; the default 0.01 becomes the fourth word,
    // "0.01".
    mWidth->setRange(0.001, 5);
    mWidth->setDecimals(3);
    mWidth->setSingleStep(0.005);
    mWidth->setSuffix(QStringLiteral(" нм"));
    mWidth->setValue(0.01);
    form->addRow(QStringLiteral("Ширина аппаратной функции:"), mWidth);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// For example, species N2CB, vibrational band "0-0" and branches "P, R" give "N2CB(0-0):P,R"; with
// both edits empty the word is just "N2CB".
std::string BandLinesDialog::bandWord() const {
    std::string word = mSpecies->currentData().toString().toStdString();
    const std::string vib = mVibrational->text().trimmed().toStdString();
    if (!vib.empty()) {
        word += "(" + vib + ")";
    }
    // Only spaces are removed, so "P, R" becomes "P,R"; any other separator goes to the row as
    // typed.
    const std::string branches = mBranches->text().remove(QLatin1Char(' ')).toStdString();
    if (!branches.empty()) {
        word += ":" + branches;
    }
    return word;
}

std::vector<std::string> BandLinesDialog::words() const {
    // The decimal point is always '.', whatever the locale, so that the row can read the numbers
    // back.
    const auto number = [](double v) { return kestrane::text::FormatShortest(v, '.'); };
    return {bandWord(), number(mFrom->value()), number(mTo->value()), number(mWidth->value())};
}
