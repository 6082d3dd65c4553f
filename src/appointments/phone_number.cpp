// Telephone number normalisation for reminders.
#include "appointments/phone_number.h"

#include <QRegularExpression>

namespace appointments {

namespace {

// Arabic-Indic (U+0660..) and Eastern Arabic-Indic (U+06F0..) digits as ASCII.
QString foldDigits(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            out += QChar(u'0' + (u - 0x06F0));
        else
            out += c;
    }
    return out;
}

PhoneNumber noNumber(const char* english)
{
    return {QString(), QString::fromLatin1(english)};
}

}  // namespace

PhoneNumber normalisePhone(const QString& typed, const QString& countryCode)
{
    QString s = foldDigits(typed).section(QRegularExpression(QStringLiteral("[/,;]")), 0, 0).trimmed();
    if (s.isEmpty())
        return noNumber("no telephone number");
    // Blanks, dashes, dots and brackets group digits; anything else is not a telephone.
    s.remove(QRegularExpression(QStringLiteral("[\\s\\-.()\\x{200E}\\x{200F}]")));
    static const QRegularExpression shape(QStringLiteral("^\\+?[0-9]+$"));
    if (!shape.match(s).hasMatch())
        return noNumber("not a telephone number");
    QString number;
    if (s.startsWith(QLatin1Char('+')))
        number = s;
    else if (s.startsWith(QLatin1String("00")))
        number = QLatin1Char('+') + s.mid(2);
    else if (s.startsWith(QLatin1Char('0')) && !countryCode.isEmpty())
        number = QLatin1Char('+') + countryCode + s.mid(1);
    else
        number = s;
    // E.164 allows at most 15 digits; fewer than 7 is no subscriber's number anywhere.
    const qsizetype digits = number.size() - (number.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (digits < 7 || digits > 15 || number.startsWith(QLatin1String("+0")))
        return noNumber("not a telephone number");
    return {number, QString()};
}

}  // namespace appointments
