// Name and telephone normalising for duplicate look-ups.
#include "core/name_normal.h"

namespace core {

namespace {

bool isArabicMark(char16_t c)
{
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640;  // harakat, superscript alef, tatweel
}

}  // namespace

QString normalisedName(const QString& name)
{
    // Decomposed first, so that Latin accents fall away with the other marks.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    bool blank = false;
    for (QChar ch : decomposed) {
        char16_t c = ch.unicode();
        if (isArabicMark(c) || ch.category() == QChar::Mark_NonSpacing)
            continue;
        if (ch.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        switch (c) {
        case 0x0623: case 0x0625: case 0x0622: case 0x0671: c = 0x0627; break;  // أ إ آ ٱ -> ا
        case 0x0629: c = 0x0647; break;  // ة -> ه
        case 0x0649: c = 0x064A; break;  // ى -> ي
        default: break;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += QChar(c).toLower();
    }
    return out;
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

}  // namespace core
