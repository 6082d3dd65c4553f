// The compared form of names and typed texts.
#include "core/name_match.h"

namespace core {

namespace {

bool dropped(char16_t c)
{
    // Fathatan to sukun, the superscript alef, and tatweel.
    return (c >= 0x064B && c <= 0x0652) || c == 0x0670 || c == 0x0640;
}

char16_t folded(char16_t c)
{
    switch (c) {
    case 0x0622:  // alef with madda
    case 0x0623:  // alef with hamza above
    case 0x0625:  // alef with hamza below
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

}  // namespace core
