// FrmChooser: the modal dialog that defines a derived column of the statistics grid, the
// ratio of two spectrum columns times K or a function over all spectra.
#pragma once

#include "peaks/chooser.h"

#include <QDialog>

#include <optional>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class ChooserDialog : public QDialog {
    Q_OBJECT
public:
    // The controls' values live in `controls`, so they last from one showing to the next.
    ChooserDialog(kestrane::ChooserControls& controls, char separator, QWidget* parent = nullptr);

    // On showing: the spectrum-number lists become 1 … spectrumCount.
    void prepare(int spectrumCount);
    // The definition left by OK (ChooserResult); empty before.
    const std::string& definition() const { return mDefinition; }

    // Shows the dialog modally; the definition on OK, nullopt on Cancel or the close box.
    static std::optional<std::string> Ask(kestrane::ChooserControls& controls, char separator,
                                          int spectrumCount, QWidget* parent);

public slots:
    void enableRatioGroup();
    void acceptIfValid();

protected:
    void done(int result) override;

private:
    void storeControls();

    kestrane::ChooserControls& mControls;
    char mSeparator;
    std::string mDefinition;
    QGroupBox* mGroup;
    QComboBox* mOne;
    QComboBox* mTwo;
    QDoubleSpinBox* mCoeff;
    QRadioButton* mRatio;
    QRadioButton* mFunction;
    QComboBox* mFunctionBox;
};
