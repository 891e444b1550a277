// "Полосы → Линии полосы…": the band, its vibrational band and branches, the range and the
// instrument width, gathered into the words of the band-lines row.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

// A wavelength entry of the band windows: nm, three decimals.
QDoubleSpinBox* WavelengthBox(QWidget* parent, const char* name, double value);

class BandLinesDialog : public QDialog {
    Q_OBJECT
public:
    explicit BandLinesDialog(QWidget* parent = nullptr);
    // BAND FROM TO FWHM, as the row takes them: "N2CB(0-0):R", "333.6", "337.2", "0.01".
    std::vector<std::string> words() const;
    // The band word alone; empty vibrational band and branches leave their parts out.
    std::string bandWord() const;

private:
    QComboBox* mSpecies;
    QLineEdit* mVibrational;
    QLineEdit* mBranches;
    QDoubleSpinBox* mFrom;
    QDoubleSpinBox* mTo;
    QDoubleSpinBox* mWidth;
};
