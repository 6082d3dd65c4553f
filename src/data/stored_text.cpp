// Folding and refusal of text bound for the database.
#include "data/stored_text.h"

#include "data/data_error.h"
#include "data/win1256.h"

namespace data {

namespace {

// The character at `at` (a whole surrogate pair) with its code point.
QString describeCharacter(const QString& text, qsizetype at)
{
    // A lone surrogate, or a character in the basic plane, is one code unit. Only a high surrogate
    // followed by a low one is joined into a single code point.
    char32_t code = text.at(at).unicode();
    qsizetype len = 1;
    if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        len = 2;
    }
    // The code point is written in upper-case hex, padded to at least four digits: U+06CC. A
    // surrogate pair gives five or six digits.
    return QStringLiteral("\"%1\" (U+%2)").arg(text.mid(at, len), QString::number(uint(code), 16).rightJustified(4, QLatin1Char('0')).toUpper());
}

}  // namespace

QString storedText(const QString& text, const QString& field)
{
    // Folding comes first, so the check and the character named in the message both refer to the
    // folded text. The message still quotes the text as the caller passed it.
    QString folded = win1256::fold(text);
    const qsizetype bad = win1256::firstUnencodable(folded);
    // A negative index means every code unit can be encoded. The result is the folded text, which
    // may differ from the input, for example in its digits.
    if (bad < 0)
        return folded;
    const QString ch = describeCharacter(folded, bad);
    const bool english = englishMessages();
    QString message;
    if (field.isEmpty())
        message = english ? QStringLiteral("The text \"%1\" holds the character %2, which the database cannot store.")
                                .arg(text, ch)
                          : QStringLiteral("النص \"%1\" يحتوي على الحرف %2 الذي لا تستطيع قاعدة البيانات حفظه.")
                                .arg(text, ch);
    else
        message = english ? QStringLiteral("The field \"%1\" holds the character %2, which the database cannot store. "
                                           "Nothing was saved.")
                                .arg(field, ch)
                          : QStringLiteral("الحقل \"%1\" يحتوي على الحرف %2 الذي لا تستطيع قاعدة البيانات حفظه. "
                                           "لم يتم الحفظ.")
                                .arg(field, ch);
    // Refusing here means a character the code page lacks never reaches encode, which would turn
    // it into '?'.
    throw DataError(message);
}

void checkLength(const QString& text, int limit, const QString& field)
{
    // The length counts UTF-16 code units of the text as passed. With limit 10, an 11-unit text
    // throws, and a limit of 0 or less never throws.
    if (limit <= 0 || text.size() <= limit)
        return;
    const bool english = englishMessages();
    throw DataError(english ? QStringLiteral("The field \"%1\" holds %2 characters; it can hold at most %3. "
                                             "Nothing was saved.")
                                  .arg(field)
                                  .arg(text.size())
                                  .arg(limit)
                            : QStringLiteral("الحقل \"%1\" يحتوي على %2 حرفاً، والحد الأقصى %3. لم يتم الحفظ.")
                                  .arg(field)
                                  .arg(text.size())
                                  .arg(limit));
}

namespace {

// The text with its digits as 0-9 and its one decimal separator as '.'; empty when it
// is not a number as the rule above reads it.
QString plainNumber(const QString& text, bool whole)
{
    // The text is trimmed and then folded, so digits U+0660 to U+0669 and U+06F0 to U+06F9 are
    // already 0-9 when the loop sees them. "  -12,5 " becomes "-12.5".
    const QString t = win1256::fold(text.trimmed());
    QString out;
    bool digits = false, separator = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
            out += c;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0) {
            out += c;
        } else if (!whole && !separator && (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QChar(0x066B))) {
            separator = true;
            out += QLatin1Char('.');
        } else {
            return {};
        }
    }
    // At least one digit is needed, so "-", "+" and "." on their own give an empty result.
    return digits ? out : QString();
}

}  // namespace

std::optional<double> readDecimal(const QString& text)
{
    const QString plain = plainNumber(text, false);
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (plain.isEmpty() || !ok)
        return std::nullopt;
    return v;
}

std::optional<qint64> readWhole(const QString& text)
{
    const QString plain = plainNumber(text, true);
    bool ok = false;
    // toLongLong fails on values outside 64 bits, such as "9223372036854775808", so readWhole
    // returns nullopt for a number that does not fit.
    const qint64 v = plain.toLongLong(&ok);
    if (plain.isEmpty() || !ok)
        return std::nullopt;
    return v;
}

DataError notADate(const QString& text, const QString& field)
{
    return DataError(englishMessages()
                         ? QStringLiteral("The field \"%1\" takes a date written day/month/year (31/12/2026); \"%2\" is not one.")
                               .arg(field, text)
                         : QStringLiteral("الحقل \"%1\" يقبل تاريخاً يكتب يوم/شهر/سنة (31/12/2026)؛ \"%2\" ليس كذلك.")
                               .arg(field, text));
}

DataError notANumber(const QString& text, const QString& field, bool whole)
{
    const bool english = englishMessages();
    // whole picks which of the two messages is used: the whole-number one speaks of fitting the
    // field, the other of the single decimal point.
    if (whole)
        return DataError(english ? QStringLiteral("The field \"%1\" takes a whole number that fits the field; \"%2\" is not one.")
                                       .arg(field, text)
                                 : QStringLiteral("الحقل \"%1\" يقبل عدداً صحيحاً ضمن حدوده؛ \"%2\" ليس كذلك.")
                                       .arg(field, text));
    return DataError(english ? QStringLiteral("The field \"%1\" takes a number (digits and one decimal point); \"%2\" is not one.")
                                   .arg(field, text)
                             : QStringLiteral("الحقل \"%1\" يقبل رقماً (أرقام وفاصلة عشرية واحدة)؛ \"%2\" ليس كذلك.")
                                   .arg(field, text));
}

}  // namespace data
