// The smoothing and probe option dialogs.
#include "probe_dialogs.h"

#include "typed_number_box.h"
#include "workspace/command_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// The OK and Cancel buttons wired to accept and reject, so exec() reports Accepted only through
// OK.
QDialogButtonBox* Buttons(QDialog& dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->setObjectName(QStringLiteral("ButtonBox"));
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return box;
}

// The value is set after the range, so it is clamped to ±1000 and not to the spin box's default
// range.
QDoubleSpinBox* VoltageBox(QWidget* parent, const char* name, double value) {
    auto* box = new TypedNumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(-1000, 1000);
    box->setDecimals(3);
    box->setSuffix(QStringLiteral(" В"));
    box->setValue(value);
    return box;
}

// The command table's argument `arg` of row `id`: the label and unit the dialog asks with.
const kestrane::CommandArg& Argument(const char* id, std::size_t arg) {
    // at() throws std::out_of_range when `arg` is past the row's argument list.
    return kestrane::FindCommand(id)->Args.at(arg);
}

// Asks text X becomes the form label "X:".
QString Label(const char* id, std::size_t arg) {
    const std::string_view asks = Argument(id, arg).Asks;
    return QString::fromUtf8(asks.data(), static_cast<qsizetype>(asks.size())) + QLatin1Char(':');
}

} // namespace

SmoothingDialog::SmoothingDialog(const kestrane::iv::SmoothingSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SmoothingDialog"));
    setWindowTitle(QStringLiteral("Параметры сглаживания"));
    auto* form = new QFormLayout(this);
    mWindow = new QSpinBox(this);
    mWindow->setObjectName(QStringLiteral("SmoothingWindowSpin"));
    // The window is at least 2 points and the polynomial order is 1 to 5; values out of those
    // ranges are clamped on display.
    mWindow->setRange(2, 1000000);
    mWindow->setValue(settings.Window);
    mOrder = new QSpinBox(this);
    mOrder->setObjectName(QStringLiteral("SmoothingOrderSpin"));
    mOrder->setRange(1, 5);
    mOrder->setValue(settings.PolynomialOrder);
    // The labels come from the command table rows, so the dialog asks in the same words as the
    // commands.
    form->addRow(Label("iv-window", 0), mWindow);
    form->addRow(Label("iv-window", 1), mOrder);
    form->addRow(Buttons(*this));
}

kestrane::iv::SmoothingSettings SmoothingDialog::settings() const {
    return {mWindow->value(), mOrder->value()};
}

ProbeDialog::ProbeDialog(const kestrane::iv::ProbeSettings& settings, QWidget* parent)
    : QDialog(parent), mSettings(settings) {
    setObjectName(QStringLiteral("ProbeDialog"));
    setWindowTitle(QStringLiteral("Параметры зонда"));
    auto* form = new QFormLayout(this);
    mArea = new TypedNumberBox(this);
    mArea->setObjectName(QStringLiteral("ProbeAreaSpin"));
    // In mm², the size a probe tip is spoken of in.
    mArea->setRange(1e-4, 1e6);
    mArea->setDecimals(4);
    // The stored area is shown in asked units. For example, with PerAsked 0.5 a stored area of 3
    // shows as 6.
    mArea->setValue(settings.ProbeArea / Argument("probe-area", 0).PerAsked);
    mGas = new QLineEdit(QString::fromStdString(settings.Gas), this);
    mGas->setObjectName(QStringLiteral("GasEdit"));
    mMass = new TypedNumberBox(this);
    mMass->setObjectName(QStringLiteral("IonMassSpin"));
    mMass->setRange(1e-3, 1000);
    mMass->setDecimals(4);
    mMass->setValue(settings.IonMass);
    mFixedRange = new QCheckBox(QStringLiteral("Задать диапазон подгонки Te"), this);
    mFixedRange->setObjectName(QStringLiteral("FixedTeRangeCheck"));
    // With no Te range set, the box is unchecked and the two voltage boxes show 0 to 1.
    mFixedRange->setChecked(settings.TeFitRange.has_value());
    const kestrane::iv::VoltageRange range =
        settings.TeFitRange.value_or(kestrane::iv::VoltageRange{0, 1});
    mFrom = VoltageBox(this, "TeRangeFromSpin", range.Low);
    mTo = VoltageBox(this, "TeRangeToSpin", range.High);
    form->addRow(Label("probe-area", 0), mArea);
    form->addRow(Label("gas", 0), mGas);
    form->addRow(Label("gas", 1), mMass);
    form->addRow(mFixedRange);
    form->addRow(Label("iv-te-range", 0), mFrom);
    form->addRow(Label("iv-te-range", 1), mTo);
    mIonModel = new QComboBox(this);
    mIonModel->setObjectName(QStringLiteral("IonModelCombo"));
    using kestrane::iv::IonModel;
    // Each entry's data is the model's name, which settings() turns back into the model.
    const std::pair<IonModel, const char*> models[] = {
        {IonModel::Line, "прямая"},           {IonModel::OmlCylinder, "OML, цилиндр"},
        {IonModel::OmlSphere, "OML, сфера"},  {IonModel::ThinSheath, "тонкий слой, степень 4/3"},
        {IonModel::None, "без ионного тока"},
    };
    for (const auto& [model, caption] : models) {
        mIonModel->addItem(QString::fromUtf8(caption),
                           QString::fromLatin1(kestrane::iv::IonModelName(model)));
        // This selects the entry for the current model; if none matches, the combo stays on its
        // first item, "прямая".
        if (model == settings.Ion) {
            mIonModel->setCurrentIndex(mIonModel->count() - 1);
        }
    }
    // With 12 significant digits in 'g' form, a scale such as 0.001 shows as "0.001", not rounded
    // to a fixed number of decimals.
    mCurrentScale = new QLineEdit(QString::number(settings.CurrentPerUnit, 'g', 12), this);
    mCurrentScale->setObjectName(QStringLiteral("CurrentScaleEdit"));
    mCurrentScale->setToolTip(QStringLiteral("0.001 — ток в мА, 1 — в А"));
    form->addRow(Label("iv-ion-model", 0), mIonModel);
    form->addRow(Label("iv-current-scale", 0), mCurrentScale);
    form->addRow(Buttons(*this));
}

double ProbeDialog::currentScale() const {
    QString text = mCurrentScale->text().trimmed();
    // "0,001" and "0.001" both read as 0.001.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that does not parse, zero, negative values and non-finite values all give 0.
    return ok && value > 0 && std::isfinite(value) ? value : 0.0;
}

kestrane::iv::ProbeSettings ProbeDialog::settings() const {
    kestrane::iv::ProbeSettings s = mSettings;
    // This multiplies by PerAsked, the inverse of the division in the constructor.
    s.ProbeArea = mArea->value() * Argument("probe-area", 0).PerAsked;
    s.Gas = mGas->text().trimmed().toStdString();
    s.IonMass = mMass->value();
    // The range is cleared first and set again only when the box is checked and the ends differ.
    // From 5 to −2 gives {−2, 5}; equal ends leave no range.
    s.TeFitRange.reset();
    if (mFixedRange->isChecked() && mFrom->value() != mTo->value()) {
        s.TeFitRange = kestrane::iv::VoltageRange{std::min(mFrom->value(), mTo->value()),
                                                  std::max(mFrom->value(), mTo->value())};
    }
    // A name that does not parse keeps the previous ion model.
    s.Ion = kestrane::iv::IonModelFromName(mIonModel->currentData().toString().toStdString())
                .value_or(s.Ion);
    // A scale of 0, meaning invalid text, keeps the old CurrentPerUnit.
    if (currentScale() > 0) {
        s.CurrentPerUnit = currentScale();
    }
    return s;
}
