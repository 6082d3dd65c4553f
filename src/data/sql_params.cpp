// Parameter parsing of statement texts.
#include "data/sql_params.h"

namespace data {

namespace {
bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
}  // namespace

ParsedSql parseParams(const QString& text)
{
    ParsedSql out;
    out.sql.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Copy a quoted literal as it stands; a doubled quote stays inside it.
            out.sql += c;
            ++i;
            while (i < n) {
                out.sql += text.at(i);
                if (text.at(i) == c) {
                    // For 'it''s', the quote after t is followed by a second one, so both are
                    // copied and the literal goes on. A lone quote ends the literal at the break,
                    // and the outer loop steps past it. An unclosed quote copies everything to the
                    // end of the text.
                    if (i + 1 < n && text.at(i + 1) == c) {
                        out.sql += text.at(++i);
                    } else {
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        // A "--" comment is copied through its newline, so a colon inside it is never read as a
        // parameter.
        if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                out.sql += text.at(i++);
            if (i < n)
                out.sql += text.at(i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.sql += text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // "a::b" comes out as "a:b", and neither colon starts a parameter.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char(':')) {
                out.sql += QLatin1Char(':');
                ++i;
                continue;
            }
            // A name starts with a letter or '_' and goes on over letters, digits, '_' and '$'.
            // ":pid2 " records PID2 and writes '?'. A colon followed by anything else, as in ": "
            // or ":1", is copied as it stands.
            if (i + 1 < n && isNameStart(text.at(i + 1))) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(text.at(j)))
                    ++j;
                out.params << text.mid(i + 1, j - i - 1).toUpper();
                out.sql += QLatin1Char('?');
                i = j - 1;
                continue;
            }
        }
        out.sql += c;
    }
    return out;
}

QString literalText(const QString& text)
{
    QString out = text;
    // Only single quotes are doubled: O'Neil becomes O''Neil. Double quotes are left as they are.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString quotedLiteral(const QString& text) { return QLatin1Char('\'') + literalText(text) + QLatin1Char('\''); }

}  // namespace data
