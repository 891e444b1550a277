// A spin box for typed real numbers that takes a comma and a point alike as the decimal
// separator: a Russian user types "2,5", which a locale-bound box would read as 25.
#pragma once

#include <QDoubleSpinBox>

class TypedNumberBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;

private:
    // The text without the box's prefix and suffix.
    QString bare(const QString& text) const;
};
