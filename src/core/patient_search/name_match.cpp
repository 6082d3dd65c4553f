// The compared forms of names, typed texts and telephone numbers.
#include "core/patient_search/name_match.h"

#include "data/filter_expression.h"

namespace core {

namespace {

bool dropped(char16_t c)
{
    if (c < 0x0300)  // below the combining marks nothing is dropped
        return false;
    // Fathatan to the Arabic wavy hamza below, the superscript alef, tatweel, and every
    // other combining mark.
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640 || QChar::category(c) == QChar::Mark_NonSpacing;
}

char16_t folded(char16_t c)
{
    switch (c) {
    case 0x0622:  // alef with madda
    case 0x0623:  // alef with hamza above
    case 0x0625:  // alef with hamza below
    case 0x0671:  // alef wasla
        return 0x0627;
    case 0x0629:  // teh marbuta
        return 0x0647;
    case 0x0649:  // alef maksura
        return 0x064A;
    default:
        break;
    }
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? char16_t(c + ('a' - 'A')) : c;
    return char16_t(QChar(c).toCaseFolded().unicode());
}

}  // namespace

QString matchForm(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!dropped(c))
            out.append(QChar(folded(c)));
    }
    return out;
}

QString normalisedName(const QString& name)
{
    const QString form = matchForm(name.normalized(QString::NormalizationForm_KD));
    QString out;
    out.reserve(form.size());
    bool blank = false;
    for (const QChar ch : form) {
        if (ch.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += ch;
    }
    return out;
}

QString sqlMatchForm(const QString& column)
{
    // The letters made one and the marks dropped, each one REPLACE around the column.
    static const struct { char16_t from; char16_t to; } rules[] = {
        {0x0622, 0x0627}, {0x0623, 0x0627}, {0x0625, 0x0627}, {0x0629, 0x0647}, {0x0649, 0x064A},
        {0x0640, 0}, {0x064B, 0}, {0x064C, 0}, {0x064D, 0}, {0x064E, 0}, {0x064F, 0}, {0x0650, 0}, {0x0651, 0}, {0x0652, 0},
    };
    QString sql = QStringLiteral("lower(") + column + QLatin1Char(')');
    for (const auto& r : rules)
        sql = QStringLiteral("replace(%1, '%2', '%3')").arg(sql, QString(QChar(r.from)), r.to ? QString(QChar(r.to)) : QString());
    return sql;
}

QString telephoneDigits(const QString& tel)
{
    QString out;
    for (QChar ch : tel) {
        const int d = ch.digitValue();
        if (d >= 0)
            out += QChar(u'0' + d);
    }
    return out;
}

namespace {
// Filters that look for a part of a value (a filter bar's cells) compare in these forms too.
const bool kFormHandedIn = (data::setContainingForm(&matchForm), true);
}  // namespace

}  // namespace core
