// FrmIntervals: the modal dialog that edits the cold and the hot group of the standard
// least-squares processing.
#pragma once

#include "curves/curves_chart_operations.h"

#include <QDialog>

#include <functional>

class QLabel;
class QSpinBox;
class QPushButton;

class GroupRangesDialog : public QDialog {
    Q_OBJECT
public:
    // Decides on OK whether the groups are taken (and acts on them); the dialog then closes
    // with OK or Cancel accordingly.
    using Acceptor = std::function<bool(kestrane::GroupRange cold, kestrane::GroupRange hot)>;

    explicit GroupRangesDialog(QWidget* parent = nullptr);

    // showRanges: the spin edits take the groups in force.
    void showRanges(kestrane::GroupRange cold, kestrane::GroupRange hot);
    void setAcceptor(Acceptor acceptor) { mAcceptor = std::move(acceptor); }
    // The suggested split beside the user's values; empty hides it.
    void setHint(const QString& text);
    QLabel* hint() const { return mHint; }

public slots:
    void takeRanges();

private:
    QSpinBox* makeSpin(const char* name);

    QSpinBox* mSe1From = nullptr;
    QSpinBox* mSe1To = nullptr;
    QSpinBox* mSe2From = nullptr;
    QSpinBox* mSe2To = nullptr;
    QLabel* mHint = nullptr;
    Acceptor mAcceptor;
};
