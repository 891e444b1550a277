/*
 * Strips the box's prefix and suffix, then gives the rest to the typed-number parser, so
 * validation and reading the value agree on what counts as a number.
 */
#include "typed_number_box.h"

#include "text/number_parse.h"

#include <QRegularExpression>

QString TypedNumberBox::bare(const QString& text) const {
    QString number = text;
    if (!prefix().isEmpty() && number.startsWith(prefix())) {
        number.remove(0, prefix().size());
    }
    if (!suffix().isEmpty() && number.endsWith(suffix())) {
        number.chop(suffix().size());
    }
    return number.trimmed();
}

QValidator::State TypedNumberBox::validate(QString& text, int&) const {
    const QString number = bare(text);
    if (kestrane::text::TryParseTypedNumber(number.toStdString())) {
        return QValidator::Acceptable;
    }
    // Room for a number being typed: a sign, a separator, an exponent under way.
    static const QRegularExpression partial(
        QStringLiteral("^[-+]?[0-9]*[.,]?[0-9]*([eE][-+]?[0-9]*)?$"));
    // A text the parser rejects but the pattern still matches, such as "1e-" or an empty field,
    // stays Intermediate so typing can go on; any other character makes it Invalid.
    return partial.match(number).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

double TypedNumberBox::valueFromText(const QString& text) const {
    // Text that does not parse leaves the box at its current value instead of zero.
    return kestrane::text::TryParseTypedNumber(bare(text).toStdString()).value_or(value());
}
