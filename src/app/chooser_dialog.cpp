// The statistics chooser, laid out at its designed positions.
#include "chooser_dialog.h"

#include "peaks/stats_table.h"
#include "typed_number_box.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A pointSize of 0 or less keeps the inherited font. adjustSize runs after the text and font are
// set, so the label fits them at its fixed position.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at,
                  int pointSize) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        label->setFont(font);
    }
    label->move(at);
    label->adjustSize();
    return label;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, QRect geometry) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

} // namespace

ChooserDialog::ChooserDialog(kestrane::ChooserControls& controls, char separator, QWidget* parent)
    : QDialog(parent), mControls(controls), mSeparator(separator) {
    setObjectName(QStringLiteral("FrmChooser"));
    setWindowTitle(QStringLiteral("Выберите вид статистики"));
    // The flags leave only a close button, and the fixed-size hint matches the absolute geometries
    // below.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(283, 200);
    setModal(true);

    mGroup = new QGroupBox(QStringLiteral("Между столбцами"), this);
    mGroup->setObjectName(QStringLiteral("GroupBox1"));
    mGroup->setGeometry(48, 16, 217, 73);
    MakeLabel(mGroup, "Label1", QStringLiteral("№1"), {24, 17}, 10);
    MakeLabel(mGroup, "Label2", QStringLiteral("№2"), {92, 17}, 10);
    MakeLabel(mGroup, "Label3", QStringLiteral("/"), {65, 38}, 10);
    MakeLabel(mGroup, "Label4", QStringLiteral("*"), {130, 39}, 0);
    MakeLabel(mGroup, "Label5", QStringLiteral("K"), {148, 17}, 10);
    // The group is taller than designed by its title; the controls keep their places.
    mOne = MakeCombo(mGroup, "cbOne", {16, 36, 41, 21});
    mTwo = MakeCombo(mGroup, "cbTwo", {80, 36, 41, 21});
    mCoeff = new TypedNumberBox(mGroup);
    mCoeff->setObjectName(QStringLiteral("fseCoeff"));
    mCoeff->setGeometry(144, 35, 49, 22);
    mCoeff->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    mCoeff->setDecimals(3);
    mCoeff->setRange(-1e9, 1e9);
    mCoeff->setSingleStep(kestrane::kChooserCoeffIncrement);
    // A comma separator gives the Russian locale, so the coefficient shows and parses as "1,500";
    // any other separator uses the C locale and "1.500".
    mCoeff->setLocale(mSeparator == ',' ? QLocale(QLocale::Russian) : QLocale::c());

    // The radio buttons are children of the dialog, not of the group, so enableRatioGroup never
    // disables them. As siblings they stay mutually exclusive.
    mRatio = new QRadioButton(this);
    mRatio->setObjectName(QStringLiteral("rbST"));
    mRatio->setGeometry(16, 56, 17, 17);
    mFunction = new QRadioButton(this);
    mFunction->setObjectName(QStringLiteral("rbF"));
    mFunction->setGeometry(16, 112, 17, 17);
    mFunctionBox = MakeCombo(this, "cbFunction", {48, 112, 97, 21});
    // Editable, so any function text can be typed; the list only offers kAverageFunction.
    mFunctionBox->setEditable(true);
    mFunctionBox->addItem(QString::fromUtf8(kestrane::kAverageFunction));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setGeometry(80, 160, 57, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    cancel->setGeometry(152, 160, 73, 25);

    connect(mRatio, &QRadioButton::clicked, this, &ChooserDialog::enableRatioGroup);
    connect(mFunction, &QRadioButton::clicked, this, &ChooserDialog::enableRatioGroup);
    // OK goes through acceptIfValid, so a definition ChooserDefinition refuses keeps the dialog
    // open.
    connect(ok, &QPushButton::clicked, this, &ChooserDialog::acceptIfValid);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The controls restore the previous showing's values. The number lists stay empty until
    // prepare fills them.
    mCoeff->setValue(mControls.Coeff);
    (mControls.FunctionChecked ? mFunction : mRatio)->setChecked(true);
    mFunctionBox->setCurrentText(QString::fromStdString(mControls.FunctionText));
    // Run once here so the group's enabled state matches the restored radio choice.
    enableRatioGroup();
}

void ChooserDialog::prepare(int spectrumCount) {
    // ChooserShow fills the item lists from spectrumCount. Each box is cleared first, so calling
    // prepare again does not duplicate items.
    kestrane::ChooserShow(mControls, spectrumCount);
    for (QComboBox* box : {mOne, mTwo}) {
        box->clear();
        for (const std::string& item : mControls.OneItems) {
            box->addItem(QString::fromStdString(item));
        }
        box->setCurrentIndex(mControls.OneIndex);
    }
}

void ChooserDialog::enableRatioGroup() {
    // FunctionChecked is written first because ChooserGroupEnabled reads it from mControls.
    mControls.FunctionChecked = mFunction->isChecked();
    const bool enabled = kestrane::ChooserGroupEnabled(mControls);
    // Only the group's direct children change: the labels, the two number boxes and the
    // coefficient.
    for (QWidget* child : mGroup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setEnabled(enabled);
    }
}

void ChooserDialog::storeControls() {
    mControls.OneIndex = mOne->currentIndex();
    mControls.TwoIndex = mTwo->currentIndex();
    mControls.Coeff = mCoeff->value();
    mControls.FunctionChecked = mFunction->isChecked();
    mControls.FunctionText = mFunctionBox->currentText().toStdString();
}

void ChooserDialog::acceptIfValid() {
    // The controls are stored first so that ChooserDefinition sees the current widget values. On
    // refusal nothing is set and the dialog stays open.
    storeControls();
    if (auto definition = kestrane::ChooserDefinition(mControls, mSeparator)) {
        mDefinition = std::move(*definition);
        accept();
    }
}

// accept, reject, Escape and the close box all end here, so every closing stores the controls for
// the next showing. On OK they are stored a second time, with the same values.
void ChooserDialog::done(int result) {
    storeControls();
    QDialog::done(result);
}

std::optional<std::string> ChooserDialog::Ask(kestrane::ChooserControls& controls, char separator,
                                              int spectrumCount, QWidget* parent) {
    // The dialog lives only for this call. prepare must run before exec so the lists are filled.
    ChooserDialog dialog(controls, separator, parent);
    dialog.prepare(spectrumCount);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.definition();
}
