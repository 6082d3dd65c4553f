// Windows-1256 table and conversions.
#include "data/win1256.h"

#include <QHash>

namespace data::win1256 {
namespace {

// Entry i is the character for byte 0x80 + i. decode reads this table forward, and reverseTable
// inverts it for encode and encodable.
const char16_t kHigh[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

const QHash<char16_t, char>& reverseTable()
{
    // The reverse map is built once, the first time it is used, by inserting each of the 128
    // entries keyed by its character.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(kHigh[i], char(0x80 + i));
        return t;
    }();
    return table;
}

// Code units below 0x80 are the same in both directions, so they need no lookup.
bool encodable(char16_t c) { return c < 0x80 || reverseTable().contains(c); }

// Letters with a twin in the code page that keyboards type instead of it.
char16_t twin(char16_t c)
{
    switch (c) {
    case 0x06CC: return 0x064A;  // Farsi yeh
    case 0x06D0: return 0x064A;  // yeh with two dots below
    case 0x06AA: return 0x0643;  // swash kaf
    case 0x06D5: return 0x0647;  // ae
    case 0x06C0: return 0x06C1;  // heh with yeh above
    default: return 0;
    }
}

// The two presentation-form blocks: A (U+FB50 to U+FDFF) and B (U+FE70 to U+FEFF).
bool isPresentationForm(char16_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }

// Marks set over or under Arabic letters (the small alef above, Quranic signs, the
// extended harakat); the code page holds the eight common harakat only.
bool isArabicMark(char16_t c)
{
    // The range test is paired with the nonspacing-mark category, so a code point inside these
    // ranges that is not a nonspacing mark does not count.
    return ((c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED) ||
            (c >= 0x08D3 && c <= 0x08FF)) &&
           QChar::category(c) == QChar::Mark_NonSpacing;
}

}  // namespace

bool dropsMarks(const QString& text)
{
    // This is true only when at least one mark would be removed. Marks the code page holds are
    // kept by fold, so they do not count here.
    for (const QChar ch : text)
        if (isArabicMark(ch.unicode()) && !encodable(ch.unicode()))
            return true;
    return false;
}

QString fold(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Digits are handled before the encodability test: U+0663 becomes '3' and U+06F5 becomes
        // '5'.
        if (c >= 0x0660 && c <= 0x0669) {
            out += QChar(char16_t(u'0' + (c - 0x0660)));
        } else if (c >= 0x06F0 && c <= 0x06F9) {
            out += QChar(char16_t(u'0' + (c - 0x06F0)));
        } else if (c < 0x80 || encodable(c)) {
            out += ch;
        } else if (isArabicMark(c)) {
            // A mark the code page lacks goes; the letter under it stays.
            continue;
        } else if (const char16_t t = twin(c)) {
            out += QChar(t);
        } else if (isPresentationForm(c)) {
            // A ligature or contextual form stands for the letters it is drawn from.
            const QString plain = QString(ch).normalized(QString::NormalizationForm_KC);
            bool all = !plain.isEmpty();
            for (const QChar p : plain)
                all = all && encodable(p.unicode());
            out += all ? plain : QString(ch);
        } else {
            // Any other character stays, and storedText refuses it through firstUnencodable.
            out += ch;
        }
    }
    return out;
}

qsizetype firstUnencodable(const QString& text)
{
    const QChar* s = text.constData();
    // The scan goes over UTF-16 code units, so for a character outside the basic plane the index
    // points at its high surrogate.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!encodable(s[i].unicode()))
            return i;
    return -1;
}

QString decode(const char* bytes, qsizetype length)
{
    // The output has one character for each byte. A byte b of 0x80 or more reads kHigh[b - 0x80],
    // so byte 0xC7 reads entry 0x47.
    QString out(length, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 0x80 ? QChar(char16_t(b)) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray encode(const QString& text)
{
    // The output has one byte for each code unit, so a surrogate pair becomes two '?' bytes.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            d[i] = char(c);
        } else {
            const auto& rev = reverseTable();
            auto it = rev.constFind(c);
            d[i] = it == rev.constEnd() ? '?' : *it;
        }
    }
    return out;
}

}  // namespace data::win1256
