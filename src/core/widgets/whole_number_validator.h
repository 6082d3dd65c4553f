// The keys a whole-number edit takes: digits (Western or Arabic-Indic) and a leading minus.
// The range is not checked while typing, so a number too large for its column is typed in
// full and refused whole when it is stored, never cut short by a refused keystroke.
#pragma once
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace core {

inline QValidator* wholeNumberValidator(QObject* parent)
{
    static const QRegularExpression digits(QStringLiteral("-?[0-9\u0660-\u0669\u06F0-\u06F9]*"));
    return new QRegularExpressionValidator(digits, parent);
}

}  // namespace core
