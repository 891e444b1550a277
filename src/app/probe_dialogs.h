// The I-V window's small option dialogs: the smoothing of the derivatives and the probe (area,
// gas, Te range). Each edits a copy of the settings; the caller takes it on OK.
#pragma once

#include "iv/probe_analysis.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

class SmoothingDialog : public QDialog {
    Q_OBJECT
public:
    SmoothingDialog(const kestrane::iv::SmoothingSettings& settings, QWidget* parent);
    kestrane::iv::SmoothingSettings settings() const;

private:
    QSpinBox* mWindow;
    QSpinBox* mOrder;
};

class ProbeDialog : public QDialog {
    Q_OBJECT
public:
    ProbeDialog(const kestrane::iv::ProbeSettings& settings, QWidget* parent);
    // The settings given, with the dialog's area, gas, Te range, ion model and current scale.
    kestrane::iv::ProbeSettings settings() const;
    // The current scale typed (A per unit; "," or "." as the decimal sign), or 0 when it is
    // not a positive number.
    double currentScale() const;

private:
    kestrane::iv::ProbeSettings mSettings;
    QDoubleSpinBox* mArea;
    QLineEdit* mGas;
    QDoubleSpinBox* mMass;
    QCheckBox* mFixedRange;
    QDoubleSpinBox* mFrom;
    QDoubleSpinBox* mTo;
    QComboBox* mIonModel;
    QLineEdit* mCurrentScale;
};
